// The add-in's documentation content: the bodies of its two stand-alone
// topics, the related-topics texts of its functions, and the text that every
// flag constant carries. All are MAML fragments, serialised once while the
// descriptions are built.
#pragma once

#include <string>

namespace regex {

// The "Regex Format" topic: format strings, the paragraph with the links first.
std::string format_text();

// The "Regex" topic: an overview of the three functions.
std::string overview_text();

// The related topic of "Regex": the reference of the standard library's
// regular expressions.
std::string reference_link();

// Links to two functions, as one related-topics text.
std::string see_also(const char* first, const char* second);

inline constexpr const char* bitmask_text =
    "The type is a bitmask type that describes options to be used when matching a text sequence against a regular "
    "expression and format flags to be used when replacing text. Options can be combined with +.";

}  // namespace regex
