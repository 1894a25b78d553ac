/*
 * Serialises from the inside out, document into body and body into topic, then uses a nameless
 * root to put the declaration in front without adding tags.
 */
#include "lumo/maml/topic.h"

namespace xml {

// The document is taken by value because str is not const; the caller's document stays as it was.
std::string topic_text(Document document, std::string_view identifier)
{
    Element body(document.type_name());
    body.attribute("xmlns", maml_namespace).attribute("xmlns:xlink", xlink_namespace).add(document.str());
    Element topic("topic");
    topic.attribute("id", identifier).attribute("revisionNumber", "1").add(body.str());
    Element root;
    return root.add(declaration).add(topic.str()).str();
}

}  // namespace xml
