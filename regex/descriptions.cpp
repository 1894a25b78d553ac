// The add-in's eighteen descriptions, in the order Excel registers them and the
// help file lists them: the "Regex Format" topic and the thirteen constants,
// then the "Regex" topic and the three functions. Being one translation unit,
// they enter the add-in list in exactly this order.
#include <string>

#include "lumo/maml/document.h"
#include "lumo/maml/element.h"
#include "lumo/maml/link.h"
#include "lumo/register.h"

namespace {

using Args = lumo::XArgs<XLOPER>;

// Takes the name a function is registered under, such as REGEX.MATCH, and returns the link's
// markup as text, so that the builders below can set it inside a running sentence with add().
std::string link(const char* function)
{
    return xml::Link(function).str();
}

// Links to two functions, as one related-topics text.
std::string see_also(const char* first, const char* second)
{
    // The links keep the order of the arguments. Each function below passes the names of the other
    // two and leaves out its own, so a fourth function would touch every caller.
    return xml::Element().add(link(first)).add(link(second)).str();
}

// The body of the "Regex Format" topic: the paragraph with the links first.
std::string format_text()
{
    xml::Element sed("para");
    // This text is markup already: a literal ampersand has to be written &amp;, while a backslash
    // is doubled only for C++, so \\0 stands for \0 in the help.
    sed.add("There are two kinds of format strings: sed and default. ")
        .add("Sed format strings use only the characters \\ and &amp; as special characters. ")
        .add("The string \\<replaceable>n</replaceable>, where <replaceable>n</replaceable> ")
        .add("is a digit, expands to the <replaceable>n</replaceable>-th sub-expression, while ")
        .add("&amp; expands to the entire match. This is equivalent to \\0 in the default syntax. ");
    xml::Element users("para");
    users.add("Format strings are used by ")
        .add(link("REGEX.MATCH"))
        .add(", ")
        .add(link("REGEX.REPLACE"))
        .add(", and ")
        .add(link("REGEX.SEARCH"))
        .add(" to control the behavior of regular expression patterns. ");
    return xml::Element().add(users.str()).add(sed.str()).str();
}

// The body of the "Regex" topic.
std::string overview_text()
{
    xml::Element overview;
    overview.add("This add-in does three things: detect exact regular expresion matches (")
        .add(link("REGEX.MATCH"))
        .add("), replace text that matches a pattern with new text (")
        .add(link("REGEX.REPLACE"))
        .add("), and break up text based on regular expression patterns (")
        .add(link("REGEX.SEARCH"))
        .add(").");
    return xml::Document("Regular Expressions").section("Overview", overview.str()).str();
}

std::string reference_link()
{
    return xml::ExternalLink("Regular Expressions", "https://en.cppreference.com/w/cpp/regex").str();
}

// Adding flags equals or-ing them only while each is given once: 4 + 4 makes 8, which is a
// different bit.
const char* const bitmask_text =
    "The type is a bitmask type that describes options to be used when matching a text sequence against a regular "
    "expression and format flags to be used when replacing text. Options can be combined with +.";

// R is Excel's type code for an XLOPER, and no AddArg follows because a constant takes no
// arguments. The category has the same name as the "Regex Format" topic; keep the two alike.
Args constant(const char* procedure, const char* function_text, const char* help)
{
    return Args("R", procedure, function_text).Category("Regex Format").FunctionHelp(help).Documentation(bitmask_text, "");
}

// Pointers to literals are set before any object of this file is constructed, so the descriptions
// can use them while they are being built.
const char* const flags_help = "are optional flags describing the type of match to perform ";

// The string format_text() returns lives until this declaration is complete, so the pointer from
// c_str() holds only while the description is being constructed.
AddIn regex_format_topic(Args("Regex Format").Documentation(format_text().c_str(), ""));

// The procedure name has the 32-bit __stdcall form: a leading underscore, and after the @ the
// bytes of arguments, 0 for a constant.
AddIn format_default(constant("_lumo_REGEX_FORMAT_DEFAULT@0", "REGEX_FORMAT_DEFAULT",
                              "Use ECMAScript format rules. "));
// Matters to replacement only: putting x for b in "abab" gives "axab" with this flag and "axax"
// without it.
AddIn format_first_only(constant("_lumo_REGEX_FORMAT_FIRST_ONLY@0", "REGEX_FORMAT_FIRST_ONLY",
                                 "Do not search for matches after the first one. "));
// With this flag, putting x for b in "abab" gives "xx", as the unmatched a's are dropped.
AddIn format_no_copy(constant("_lumo_REGEX_FORMAT_NO_COPY@0", "REGEX_FORMAT_NO_COPY",
                              "Do not copy text that does not match the regular expression. "));
// Changes how REGEX.REPLACE reads its replacement text: the entire match is & here and $& under
// the default rules.
AddIn format_sed(constant("_lumo_REGEX_FORMAT_SED@0", "REGEX_FORMAT_SED", "Use sed format rules. "));
AddIn match_any(constant("_lumo_REGEX_MATCH_ANY@0", "REGEX_MATCH_ANY",
                         "If more than one match is possible any match is acceptable. "));
// The search in regex/facility_hooks.cpp gives up after a failed attempt at the first position
// when this is set.
AddIn match_continuous(constant("_lumo_REGEX_MATCH_CONTINUOUS@0", "REGEX_MATCH_CONTINUOUS",
                                "Do not search for matches other than at the beginning of the target sequence. "));
// In the standard library this and format_default are both the empty set of flags, so adding
// either to others changes nothing.
AddIn match_default(constant("_lumo_REGEX_MATCH_DEFAULT@0", "REGEX_MATCH_DEFAULT", "Use default matching rules. "));
AddIn match_not_bol(constant("_lumo_REGEX_MATCH_NOT_BOL@0", "REGEX_MATCH_NOT_BOL",
                             "Do not treat the first position in the target sequence as the beginning of a line. "));
AddIn match_not_bow(constant("_lumo_REGEX_MATCH_NOT_BOW@0", "REGEX_MATCH_NOT_BOW",
                             "Do not treat the first position in the target sequence as the beginning of a word. "));
AddIn match_not_eol(constant("_lumo_REGEX_MATCH_NOT_EOL@0", "REGEX_MATCH_NOT_EOL",
                             "Do not treat the past-the-end position in the target sequence as the end of a line. "));
AddIn match_not_eow(constant("_lumo_REGEX_MATCH_NOT_EOW@0", "REGEX_MATCH_NOT_EOW",
                             "Do not treat the past-the-end position in the target sequence as the end of a word. "));
// The pattern a* finds an empty match at the start of "baa"; with this flag it finds "aa" instead.
AddIn match_not_null(constant("_lumo_REGEX_MATCH_NOT_NULL@0", "REGEX_MATCH_NOT_NULL",
                              "Do not treat an empty subsequence as a match. "));
// The search sets this flag itself once it has moved past the first position, because a character
// then stands before the one it starts at.
AddIn match_prev_avail(constant("_lumo_REGEX_MATCH_PREV_AVAIL@0", "REGEX_MATCH_PREV_AVAIL",
                                "First is a valid iterator; ignore match_not_bol and match_not_bow if set. "));

AddIn regex_topic(Args("Regex").Documentation(overview_text().c_str(), reference_link().c_str()));

// In Excel's type codes A is a logical value, C a null-terminated byte string and J a signed
// 32-bit integer. The AddArg calls must follow the order of the procedure's parameters. The match
// has to cover the whole Subject: the pattern b does not match "abc".
AddIn regex_match(Args("A", "?lumo_regex_match", "REGEX.MATCH")
                      .AddArg("C", "Subject", "is the text to be matched")
                      .AddArg("C", "Pattern", "is the regular expression")
                      .AddArg("J", "Flags", flags_help)
                      .Category("Regex")
                      .FunctionHelp("Returns TRUE if Subject exactly matches Pattern and FALSE if not.")
                      .Documentation("This function calls <codeInline>regex_match</codeInline> from the C++ standard "
                                     "library &lt;regex&gt;. ",
                                     see_also("REGEX.REPLACE", "REGEX.SEARCH").c_str()));

// Replace comes third and moves Flags to fourth place, unlike in the other two functions. Flags
// governs both the matching and the reading of Replace.
AddIn regex_replace(Args("C", "?lumo_regex_replace", "REGEX.REPLACE")
                        .AddArg("C", "Subject", "is the text to be searched")
                        .AddArg("C", "Pattern", "is the regular expression")
                        .AddArg("C", "Replace", "is the replacement text ")
                        .AddArg("J", "Flags", flags_help)
                        .Category("Regex")
                        .FunctionHelp("Replace text in Subject matching Pattern.")
                        .Documentation("This function calls <codeInline>regex_replace</codeInline> from the C++ "
                                       "standard library &lt;regex&gt;. ",
                                       see_also("REGEX.MATCH", "REGEX.SEARCH").c_str()));

// The return code is P, an XLOPER holding a value or an array, because the answer may have several
// rows; A or C could carry one value only.
AddIn regex_search(Args("P", "?lumo_regex_search", "REGEX.SEARCH")
                       .AddArg("C", "Subject", "is the text to be searched")
                       .AddArg("C", "Pattern", "is the regular expression")
                       .AddArg("J", "Flags", flags_help)
                       .Category("Regex")
                       .FunctionHelp("Return a one column array of results from Subject that match Pattern.")
                       .Documentation("This function calls <codeInline>regex_search</codeInline> from the C++ "
                                      "standard library &lt;regex&gt;. If there are no subpatterns it returns the "
                                      "entire match. If there are submatches, it returns only the submatches. ",
                                      see_also("REGEX.REPLACE", "REGEX.MATCH").c_str()));

}  // namespace
