/*
 * Builds the help texts as markup and returns each as a finished string. Function names become
 * links through one local helper, and chained add() calls set the links into sentences, paragraphs
 * and a titled document. Nothing is kept between calls, so they can come in any order, and a
 * caller that takes a C string from a result must keep that result for as long as it uses the
 * pointer.
 */
#include "regex/documentation.h"

#include "lumo/maml/document.h"
#include "lumo/maml/element.h"
#include "lumo/maml/link.h"

namespace regex {

namespace {

std::string link(const char* function)
{
    return xml::Link(function).str();
}

}  // namespace

std::string see_also(const char* first, const char* second)
{
    return xml::Element().add(link(first)).add(link(second)).str();
}

std::string format_text()
{
    // Built first but placed second: the return statement puts the users paragraph ahead of this
    // one.
    xml::Element sed("para");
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

}  // namespace regex
