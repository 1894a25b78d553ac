/*
 * Keeps the name, attributes and content as copies in the order given and builds the text only
 * when str is called. attribute and add return the element itself, so calls chain and can end in
 * str.
 */
#include "lumo/maml/element.h"

namespace xml {

Element::Element(std::string_view name) : name_(name) {}

Element& Element::attribute(std::string_view name, std::string_view value)
{
    attributes_.emplace_back(name, value);
    return *this;
}

Element& Element::add(std::string_view text)
{
    content_.emplace_back(text);
    return *this;
}

const std::string& Element::str()
{
    // The buffer is reused, so without clearing it a second call would repeat the first text.
    output_.clear();
    if (!name_.empty()) {
        output_ += '<';
        output_ += name_;
        for (const auto& [name, value] : attributes_) {
            output_ += ' ';
            output_ += name;
            output_ += "=\"";
            output_ += value;
            output_ += '"';
        }
    }
    // An empty string counts as content: after add("") the element gets a start and an end tag,
    // not the empty-element tag.
    bool has_content = !content_.empty();
    if (has_content && !name_.empty())
        output_ += '>';
    for (const std::string& text : content_)
        output_ += text;
    if (name_.empty())
        return output_;
    if (has_content) {
        output_ += "</";
        output_ += name_;
        output_ += ">\n";
    }
    else {
        output_ += " />\n";
    }
    return output_;
}

std::string enclose(std::string_view name, std::string_view text)
{
    // str refers to a buffer inside the temporary element; returning by value copies it before the
    // temporary is destroyed.
    return Element(name).add(text).str();
}

}  // namespace xml
