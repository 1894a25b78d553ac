// A complete topic file: the XML declaration, then the topic element carrying
// the topic identifier around the document element around the body.
#pragma once

#include <string>
#include <string_view>

#include "lumo/maml/document.h"

namespace xml {

// The MAML authoring and XLink namespaces that the help tools expect.
inline constexpr std::string_view maml_namespace = "http://ddue.schemas.microsoft.com/authoring/2003/5";
inline constexpr std::string_view xlink_namespace = "http://www.w3.org/1999/xlink";

// The text of the topic file for a document body and its topic identifier.
std::string topic_text(Document document, std::string_view identifier);

// Constructing a Topic writes its file, "dduexml\\" + identifier + ".xml",
// relative to the current directory.
class Topic {
public:
    Topic(const Document& document, std::string_view identifier);

    const std::string& str();

    // Creates or replaces the file at path and writes the topic text into it.
    void to_file(const char* path);

private:
    Document document_;
    std::string identifier_;
    std::string output_;
};

}  // namespace xml
