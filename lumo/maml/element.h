// The element of the documentation XML: a name, attributes and content, with
// one fixed serialisation. Children are serialised first and added to their
// parent as text, so a parent never sees later changes to a child.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xml {

// The first line of every XML file the generator writes.
inline constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

class Element {
public:
    // An element with an empty name is a fragment: it writes only its content.
    explicit Element(std::string_view name = {});

    // Names and values are written verbatim; repeated names are all written.
    Element& attribute(std::string_view name, std::string_view value);

    // Content strings are written verbatim, one after the other.
    Element& add(std::string_view text);

    // The element as text: its start tag, content and end tag, or its
    // empty-element tag when it has no content; a line feed after either tag.
    // Valid until the element is serialised again or destroyed.
    const std::string& str();

private:
    std::string name_;
    std::vector<std::pair<std::string, std::string>> attributes_;
    std::vector<std::string> content_;
    std::string output_;
};

// The text of an element named name that holds the one content string text.
std::string enclose(std::string_view name, std::string_view text);

}  // namespace xml
