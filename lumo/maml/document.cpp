/*
 * Assembles a topic's body in call order: the constructor writes the summary and introduction,
 * then each later call appends its element and returns the document, so calls can be chained.
 */
#include "lumo/maml/document.h"

namespace xml {

namespace {

bool present(const char* text)
{
    // Null and empty texts both count as absent.
    return text && *text;
}

}  // namespace

Document::Document(std::string_view introduction, const char* summary)
{
    if (present(summary))
        add(enclose("summary", enclose("para", summary)));
    add(enclose("introduction", enclose("para", introduction)));
}

Document& Document::section(const char* title, std::string_view text)
{
    Element section("section");
    if (present(title))
        section.add(enclose("title", title));
    section.add(enclose("content", enclose("para", text)));
    return add(section.str());
}

Document& Document::related_topics(const char* text)
{
    if (present(text))
        add(enclose("relatedTopics", text));
    return *this;
}

Document& Document::add(std::string_view text)
{
    // Qualified, because a plain add would call this method again without end.
    Element::add(text);
    return *this;
}

}  // namespace xml
