// Links in help topics: to another topic of the same help project, or to a
// web address.
#pragma once

#include "lumo/maml/element.h"

namespace xml {

// A link to the topic of a function (by its Excel name) or of a stand-alone
// topic (by its name); the name is hashed exactly as spelled. The link shows
// the name unless no_text is set.
class Link : public Element {
public:
    explicit Link(const char* topic_name, bool no_text = false);
};

// A link to a web address; without alternate text the link text serves as
// one. Only the address is escaped.
class ExternalLink : public Element {
public:
    ExternalLink(const char* link_text, const char* uri, const char* alternate_text = nullptr,
                 bool self_target = false);
};

}  // namespace xml
