// The add-in's eighteen descriptions as they stand in the add-in list after
// load: their order, kinds, topic identifiers and documentation texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumo/maml/topic_identifier.h"
#include "lumo/register.h"

namespace {

using Args = lumo::XArgs<XLOPER>;

std::string text(const OPER& x)
{
    return std::string(lumo::text_view(x));
}

// The list's descriptions of the add-in: its functions, commands aside.
std::vector<const Args*> addin_descriptions()
{
    std::vector<const Args*> found;
    for (const Args* args : AddIn::List()) {
        if (text((*args)[1]).rfind("_lumo_alert", 0) != 0)
            found.push_back(args);
    }
    return found;
}

// A topic's name or a function's text.
std::string name(const Args& args)
{
    return args.size() == 7 ? text(args[6]) : text(args[3]);
}

std::size_t count(const std::string& s, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1))
        ++n;
    return n;
}

TEST(RegexDescriptions, EighteenInTheirFixedOrderBeforeTheFrameworksCommands)
{
    const std::vector<std::string> expected = {
        "Regex Format",         "REGEX_FORMAT_DEFAULT", "REGEX_FORMAT_FIRST_ONLY", "REGEX_FORMAT_NO_COPY",
        "REGEX_FORMAT_SED",     "REGEX_MATCH_ANY",      "REGEX_MATCH_CONTINUOUS",  "REGEX_MATCH_DEFAULT",
        "REGEX_MATCH_NOT_BOL",  "REGEX_MATCH_NOT_BOW",  "REGEX_MATCH_NOT_EOL",     "REGEX_MATCH_NOT_EOW",
        "REGEX_MATCH_NOT_NULL", "REGEX_MATCH_PREV_AVAIL", "Regex",                 "REGEX.MATCH",
        "REGEX.REPLACE",        "REGEX.SEARCH",
    };
    std::vector<std::string> names;
    for (const Args* args : AddIn::List())
        names.push_back(name(*args));
    ASSERT_GE(names.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + expected.size()), expected);
}

TEST(RegexDescriptions, TopicIdentifiers)
{
    struct Case {
        const char* name;
        const char* identifier;
    };
    const Case cases[] = {
        {"REGEX.MATCH", "9d1f4d7b-0000-0000-0000-000000000000"},
        {"REGEX.REPLACE", "ec1ce30a-0000-0000-0000-000000000000"},
        {"REGEX.SEARCH", "4f4626e4-0000-0000-0000-000000000000"},
        {"Regex", "0e03ff60-0000-0000-0000-000000000000"},
        {"Regex Format", "4308a749-0000-0000-0000-000000000000"},
    };
    for (const Case& c : cases) {
        bool found = false;
        for (const Args* args : addin_descriptions()) {
            if (name(*args) == c.name) {
                found = true;
                EXPECT_EQ(xml::topic_identifier(args->topic_id()), c.identifier) << c.name;
            }
        }
        EXPECT_TRUE(found) << c.name;
    }
}

TEST(RegexDescriptions, DocumentationTexts)
{
    const std::vector<const Args*> d = addin_descriptions();
    ASSERT_EQ(d.size(), 18u);
    const std::string format = d[0]->documentation();
    EXPECT_EQ(format.rfind("<para>Format strings are used by <link xlink:href=\"9d1f4d7b-0000-0000-0000-000000000000\">"
                           "REGEX.MATCH</link>\n, ",
                           0),
              0u)
        << format;
    EXPECT_EQ(count(format, "<para>"), 2u);
    EXPECT_TRUE(d[0]->related_topics().empty());
    for (std::size_t i = 1; i <= 13; ++i) {
        EXPECT_EQ(d[i]->documentation(), "The type is a bitmask type that describes options to be used when matching "
                                         "a text sequence against a regular expression and format flags to be used "
                                         "when replacing text. Options can be combined with +.")
            << name(*d[i]);
        EXPECT_TRUE(d[i]->related_topics().empty()) << name(*d[i]);
    }
    EXPECT_EQ(d[14]->documentation().rfind("<introduction>", 0), 0u) << d[14]->documentation();
    EXPECT_NE(d[14]->documentation().find("Regular Expressions"), std::string::npos);
    EXPECT_EQ(count(d[14]->documentation(), "<title>Overview</title>"), 1u);
    EXPECT_NE(d[14]->related_topics().find("Regular Expressions"), std::string::npos);
    const std::string& search_related = d[17]->related_topics();
    EXPECT_LT(search_related.find("REGEX.REPLACE"), search_related.find("REGEX.MATCH")) << search_related;
}

}  // namespace
