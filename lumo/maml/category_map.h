// The documented descriptions by category, and within a category by function
// text (the empty value for a stand-alone topic), both in the case-insensitive
// order of Excel values.
#pragma once

#include <map>

#include "lumo/args.h"

namespace lumo {

using CategoryMap = std::map<OPER, std::map<OPER, const XArgs<XLOPER>*>>;

// Descriptions with a topic id, except macro commands, get a topic.
bool documented(const XArgs<XLOPER>& args);

// A worksheet function, as opposed to a stand-alone topic.
bool is_function(const XArgs<XLOPER>& args);

// Enters a description under its category and function text; it replaces an
// earlier one entered under the same two keys.
void enter(CategoryMap& cf_map, const XArgs<XLOPER>& args);

}  // namespace lumo
