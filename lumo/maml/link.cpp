/*
 * Both constructors fill the Element base with attributes and content, so calling str on the new
 * object gives the finished link.
 */
#include "lumo/maml/link.h"

#include "lumo/args.h"
#include "lumo/maml/escape.h"
#include "lumo/maml/topic_identifier.h"

namespace xml {

Link::Link(const char* topic_name, bool no_text) : Element("link")
{
    attribute("xlink:href", topic_identifier(lumo::topic_hash(topic_name)));
    // Without the text the link has no content and is written as an empty-element tag.
    if (!no_text)
        add(topic_name);
}

ExternalLink::ExternalLink(const char* link_text, const char* uri, const char* alternate_text, bool self_target)
    : Element("externalLink")
{
    add(enclose("linkText", link_text));
    add(enclose("linkUri", escape(uri)));
    // Only a null pointer falls back to the link text; an empty string gives an empty alternate
    // text.
    add(enclose("linkAlternateText", alternate_text ? alternate_text : link_text));
    if (self_target)
        add(enclose("linkTarget", "_self"));
}

}  // namespace xml
