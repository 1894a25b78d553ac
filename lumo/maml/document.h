// The body of one conceptual help topic: an optional summary, the
// introduction, then sections and related topics in the order they are added.
#pragma once

#include <string>
#include <string_view>

#include "lumo/maml/element.h"

namespace xml {

class Document : public Element {
public:
    // The summary may be absent (a null pointer) or empty: then there is none.
    explicit Document(std::string_view introduction, const char* summary = nullptr);

    // A section with a title element unless the title is absent or empty, and
    // a content element holding one paragraph with the text verbatim.
    Document& section(const char* title, std::string_view text);

    // A related-topics element with the text verbatim, unless the text is
    // absent or empty.
    Document& related_topics(const char* text);

    Document& add(std::string_view text);

    // The name of the element that wraps the body in a topic file.
    const std::string& type_name() const { return type_name_; }

private:
    std::string type_name_ = "developerConceptualDocument";
};

}  // namespace xml
