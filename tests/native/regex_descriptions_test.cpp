// The add-in's own descriptions: their order and their documentation texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lumo/maml/topic_identifier.h"
#include "lumo/register.h"
#include "tests/regex_lists.h"
#include "tests/shown.h"

namespace {

// Looks an add-in description up by its title. The reference is to the list's own entry, and the
// first match wins. An unknown name throws instead of returning null, so a test using it fails
// with that name in the message.
const lumo::XArgs<XLOPER>& described(const std::string& name)
{
    for (const lumo::XArgs<XLOPER>* args : AddIn::List()) {
        // The title's place depends on the macro type: element 6 for type -1, element 3 otherwise.
        // Reading element 6 throughout would confuse titles with categories, since the constants
        // carry "Regex Format" there and the functions "Regex".
        const OPER& title = lumo::is_macro_type((*args)[5], -1) ? (*args)[6] : (*args)[3];
        if (lumo::text_view(title) == name)
            return *args;
    }
    throw std::runtime_error("no description of " + name);
}

std::size_t count(const std::string& text, const std::string& part)
{
    // The search resumes one character after each hit, so overlapping occurrences count: "aa" is
    // found twice in "aaa". An empty part is found at every position and at the end, giving the
    // text's length plus one.
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The constants in the order of their table, between the two topics.
TEST(AddInDescriptions, TopicsConstantsAndFunctionsInTheirOrderThenAlertFilter)
{
    // The constants' names come from the shared table, so a constant added there is expected here
    // without an edit; the topics and functions are spelled out and must be kept in step by hand.
    std::vector<std::string> order = {"Regex Format"};
    for (const regex_lists::FlagConstant& c : regex_lists::flag_constants)
        order.emplace_back(c.name);
    order.insert(order.end(), {"Regex", "REGEX.MATCH", "REGEX.REPLACE", "REGEX.SEARCH", "REGEXTEST", "REGEXEXTRACT",
                              "REGEXREPLACE", "ALERT.FILTER"});
    std::vector<std::string> listed;
    for (const lumo::XArgs<XLOPER>* args : AddIn::List()) {
        EXPECT_EQ(args->build_failure(), "");
        // The same choice of title as in described(), which cannot be used here because the order
        // of the list itself is being tested.
        const OPER& title = lumo::is_macro_type((*args)[5], -1) ? (*args)[6] : (*args)[3];
        listed.emplace_back(lumo::text_view(title));
    }
    // Comparing whole vectors catches a missing, extra, repeated or misplaced description at once.
    EXPECT_EQ(listed, order);
}

TEST(AddInDescriptions, TopicIdentifiersOfTheLinkedTopics)
{
    // The identifiers are written out, not computed, so a change to how they are derived shows
    // here. In links they appear as the first eight hex digits: 0x9d1f4d7b becomes
    // 9d1f4d7b-0000-0000-0000-000000000000.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"REGEX.MATCH", 0x9d1f4d7b}, {"REGEX.REPLACE", 0xec1ce30a}, {"REGEX.SEARCH", 0x4f4626e4},
        {"Regex", 0x0e03ff60},       {"Regex Format", 0x4308a749},
    };
    for (auto [name, id] : cases)
        EXPECT_EQ(described(name).topic_id(), id) << name;
}

TEST(AddInDescriptions, FormatTopicHasTheLinkParagraphFirst)
{
    const lumo::XArgs<XLOPER>& topic = described("Regex Format");
    const std::string& text = topic.documentation();
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(text.rfind("<para>Format strings are used by <link xlink:href=\"9d1f4d7b-0000-0000-0000-000000000000\">"
                         "REGEX.MATCH</link>\n, <link xlink:href=\"ec1ce30a-0000-0000-0000-000000000000\">",
                         0),
              0u)
        << text;
    EXPECT_EQ(count(text, "<para>"), 2u);
    EXPECT_NE(text.find("</para>\n<para>There are two kinds of format strings: sed and default. "), std::string::npos);
    EXPECT_EQ(topic.related_topics(), "");
    EXPECT_EQ(topic[6], OPER("Regex Format"));
}

TEST(AddInDescriptions, OverviewTopicAndItsReferenceLink)
{
    const lumo::XArgs<XLOPER>& topic = described("Regex");
    const std::string& text = topic.documentation();
    EXPECT_EQ(text.rfind("<introduction><para>Regular Expressions</para>\n</introduction>\n", 0), 0u) << text;
    EXPECT_EQ(count(text, "<section>"), 1u);
    EXPECT_NE(text.find("<section><title>Overview</title>\n<content><para>This add-in does three things: detect exact "
                        "regular expresion matches (<link"),
              std::string::npos)
        << text;
    EXPECT_EQ(topic.related_topics(),
              "<externalLink><linkText>Regular Expressions</linkText>\n<linkUri>https://en.cppreference.com/w/cpp/"
              "regex</linkUri>\n<linkAlternateText>Regular Expressions</linkAlternateText>\n</externalLink>\n");
}

TEST(AddInDescriptions, FunctionsLinkToTheOtherTwo)
{
    auto link = [](const char* name, const char* id) {
        return std::string("<link xlink:href=\"") + id + "-0000-0000-0000-000000000000\">" + name + "</link>\n";
    };
    const std::string match = link("REGEX.MATCH", "9d1f4d7b");
    const std::string replace = link("REGEX.REPLACE", "ec1ce30a");
    const std::string search = link("REGEX.SEARCH", "4f4626e4");
    // The strings are compared whole, so the order of the links counts too: REGEX.SEARCH lists
    // replace before match, not in alphabetical order.
    EXPECT_EQ(described("REGEX.MATCH").related_topics(), replace + search);
    EXPECT_EQ(described("REGEX.REPLACE").related_topics(), match + search);
    EXPECT_EQ(described("REGEX.SEARCH").related_topics(), replace + match);
    // The angle brackets around the header's name are expected as entities, while the codeInline
    // tags stay markup.
    EXPECT_EQ(described("REGEX.SEARCH").documentation(),
              "This function calls <codeInline>regex_search</codeInline> from the C++ standard library &lt;regex&gt;. "
              "If there are no subpatterns it returns the entire match. If there are submatches, it returns only the "
              "submatches. ");
}

// Excel 365's functions under its argument names, in the category "Regex", each linking to the other two.
TEST(AddInDescriptions, Excel365sFunctionsTakeItsArgumentNamesAndLinkToTheOtherTwo)
{
    auto link = [](const char* name) {
        // Here the identifier is computed from the name, so this checks that the links agree with
        // the hash; the literal values are pinned for the other topics above.
        return "<link xlink:href=\"" + xml::topic_identifier(lumo::topic_hash(name)) + "\">" + std::string(name) +
               "</link>\n";
    };
    const struct {
        const char* name;
        const char* arguments;
        std::string related;
    } cases[] = {
        {"REGEXTEST", "text, pattern, case_sensitivity", link("REGEXEXTRACT") + link("REGEXREPLACE")},
        {"REGEXEXTRACT", "text, pattern, return_mode, case_sensitivity", link("REGEXTEST") + link("REGEXREPLACE")},
        {"REGEXREPLACE", "text, pattern, replacement, occurrence, case_sensitivity",
         link("REGEXTEST") + link("REGEXEXTRACT")},
    };
    for (const auto& c : cases) {
        const lumo::XArgs<XLOPER>& function = described(c.name);
        EXPECT_EQ(function[4], OPER(c.arguments)) << c.name;
        EXPECT_EQ(function[6], OPER("Regex")) << c.name;
        // One P for the result and one for each argument: three arguments give "PPPP".
        EXPECT_EQ(lumo::text_view(function[2]), std::string(function.arg_count() + 1, 'P')) << c.name;
        EXPECT_EQ(function.related_topics(), c.related) << c.name;
    }
}

TEST(AddInDescriptions, EveryConstantCarriesTheBitmaskText)
{
    const std::string bitmask =
        "The type is a bitmask type that describes options to be used when matching a text sequence against a "
        "regular expression and format flags to be used when replacing text. Options can be combined with +.";
    std::size_t constants = 0;
    for (const lumo::XArgs<XLOPER>* args : AddIn::List()) {
        // The category alone would also select the "Regex Format" topic, which holds the same text
        // in element 6; the macro type keeps it out.
        if (lumo::is_macro_type((*args)[5], 1) && (*args)[6] == OPER("Regex Format")) {
            ++constants;
            EXPECT_EQ(args->documentation(), bitmask);
            EXPECT_EQ(args->related_topics(), "");
            EXPECT_EQ((*args)[2], OPER("R"));
            EXPECT_EQ(args->arg_count(), 0u);
        }
    }
    // Without this count the test would pass even if the filter selected nothing.
    EXPECT_EQ(constants, regex_lists::constants);
}


// Copies each wide character into one char, which keeps the text intact only while every character
// fits, as ASCII does.
std::string narrow_text(const XLOPER12& x)
{
    auto text = lumo::text_view(x);
    return std::string(text.begin(), text.end());
}

// Each wide twin: its narrow description's texts, topic and documentation,
// with every argument and the result a value and the thread-safe mark.
TEST(AddInDescriptions, WideTwinsCarryTheNarrowTextsWithValueTypes)
{
    const auto& wide = AddIn12::List();
    ASSERT_EQ(wide.size(), regex_lists::functions);
    for (const lumo::XArgs<XLOPER12>* twin : wide) {
        EXPECT_EQ(twin->build_failure(), "");
        // Twins are paired by the function name in element 3, not by position; a twin without a
        // narrow description makes described() throw.
        const lumo::XArgs<XLOPER>& narrow = described(narrow_text((*twin)[3]));
        const std::string types = narrow_text((*twin)[2]);
        // For three arguments this expects "QQQQ$": the result, the arguments, then the mark.
        EXPECT_EQ(types, std::string(narrow.arg_count() + 1, 'Q') + "$") << narrow_text((*twin)[3]);
        std::string procedure(lumo::text_view(narrow[1]));
        // The 12 goes before an '@' if there is one, else at the end: "f@8" becomes "f12@8" and
        // "f" becomes "f12". Without the min, a name lacking '@' would make insert throw on npos.
        procedure.insert(std::min(procedure.find('@'), procedure.size()), "12");
        EXPECT_EQ(narrow_text((*twin)[1]), procedure);
        // Stops the test if the sizes differ, since the loop below indexes both descriptions up to
        // the narrow one's size.
        ASSERT_EQ(twin->size(), narrow.size());
        // Starts at 3 because elements 1 and 2, the procedure and the types, differ between twins
        // and were checked above.
        for (std::size_t i = 3; i < narrow.size(); ++i) {
            if (i == 8)
                continue;  // the help topic is made at registration
            EXPECT_EQ(narrow_text((*twin)[i]), std::string(lumo::text_view(narrow[i]))) << i;
        }
        EXPECT_EQ(twin->topic_id(), narrow.topic_id());
        EXPECT_EQ(std::string(twin->documentation().begin(), twin->documentation().end()), narrow.documentation());
        EXPECT_EQ(std::string(twin->related_topics().begin(), twin->related_topics().end()), narrow.related_topics());
    }
}

}  // namespace
