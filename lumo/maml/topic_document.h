// The help topic of one documented description: a stand-alone topic's body is
// its documentation text; a function's topic is built from its registration
// elements and argument records.
#pragma once

#include "lumo/args.h"
#include "lumo/maml/document.h"

namespace lumo {

// The body of the description's topic. Fails when an element it reads is
// missing, an argument type is not a text, or a host call fails.
xml::Document topic_document(const XArgs<XLOPER>& args);

// Writes "dduexml\\<topic identifier>.xml" in the current directory. A failure
// is shown with the error alert and no file is written; nothing is passed on.
void write_topic(const XArgs<XLOPER>& args);

}  // namespace lumo
