/*
 * Checks the element builder that the other markup rests on, together with escaping and the making
 * of topic identifiers. An element gathers attributes and content strings and is turned into text
 * by str(), which can be called repeatedly and between additions. The builder does not escape, so
 * text that needs it has to go through escape() first. Identifiers start from a 32-bit number,
 * which for a named topic is the hash of its name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lumo/args.h"
#include "lumo/maml/element.h"
#include "lumo/maml/escape.h"
#include "lumo/maml/topic_identifier.h"

namespace {

TEST(Element, NamedElementWithoutContentIsAnEmptyElementTag)
{
    xml::Element topic("topic");
    topic.attribute("id", "G").attribute("file", "F");
    EXPECT_EQ(topic.str(), "<topic id=\"G\" file=\"F\" />\n");
}

TEST(Element, ContentIsWrittenBetweenStartAndEndTag)
{
    EXPECT_EQ(xml::Element("para").add("X").str(), "<para>X</para>\n");
    EXPECT_EQ(xml::Element("para").add("a").add("<b />").add("c").str(), "<para>a<b />c</para>\n");
}

TEST(Element, OneEmptyContentStringStillGivesStartAndEndTag)
{
    // Whether content was added decides the form, not its length: without the add("") this would
    // be a single empty element tag.
    EXPECT_EQ(xml::Element("topic").attribute("id", "G").add("").str(), "<topic id=\"G\"></topic>\n");
}

TEST(Element, UnnamedElementWritesOnlyItsContent)
{
    // Attributes of an unnamed element have no tag to go in and are dropped from the output.
    xml::Element fragment;
    fragment.attribute("id", "G");
    EXPECT_EQ(fragment.str(), "");
    fragment.add("one").add("two");
    EXPECT_EQ(fragment.str(), "onetwo");
}

TEST(Element, RepeatedAttributesAreAllWrittenInOrder)
{
    EXPECT_EQ(xml::Element("e").attribute("a", "1").attribute("a", "2").str(), "<e a=\"1\" a=\"2\" />\n");
}

TEST(Element, AttributeValuesAndContentAreNotEscaped)
{
    EXPECT_EQ(xml::Element("e").attribute("a", "x&y").add("1 < 2 &amp;").str(), "<e a=\"x&y\">1 < 2 &amp;</e>\n");
}

TEST(Element, SerialisingTwiceGivesTheSameText)
{
    xml::Element para("para");
    para.add("X");
    std::string first = para.str();
    EXPECT_EQ(para.str(), first);
}

TEST(Element, ParentKeepsTheChildTextItWasGiven)
{
    xml::Element child("b");
    child.add("1");
    xml::Element parent("a");
    // The parent receives finished text, not a reference to the child, so what is added to the
    // child afterwards does not reach it.
    parent.add(child.str());
    child.add("2");
    EXPECT_EQ(child.str(), "<b>12</b>\n");
    EXPECT_EQ(parent.str(), "<a><b>1</b>\n</a>\n");
}

TEST(Element, CopyDuplicatesNameAttributesAndContent)
{
    xml::Element original("e");
    original.attribute("a", "1").add("x");
    xml::Element copy = original;
    copy.add("y");
    EXPECT_EQ(original.str(), "<e a=\"1\">x</e>\n");
    EXPECT_EQ(copy.str(), "<e a=\"1\">xy</e>\n");
}

TEST(Element, EncloseHoldsOneContentString)
{
    EXPECT_EQ(xml::enclose("title", "Syntax"), "<title>Syntax</title>\n");
    EXPECT_EQ(xml::enclose("para", ""), "<para></para>\n");
}

TEST(Escape, ReplacesEachSpecialCharacterOnce)
{
    EXPECT_EQ(xml::escape("a'b\"c<d>e&f"), "a&apos;b&quot;c&lt;d&gt;e&amp;f");
    // An ampersand is replaced even where it already begins an entity, so escaping a text twice
    // changes it twice.
    EXPECT_EQ(xml::escape("&lt;"), "&amp;lt;");
    EXPECT_EQ(xml::escape("https://en.cppreference.com/w/cpp/regex"), "https://en.cppreference.com/w/cpp/regex");
    EXPECT_EQ(xml::escape(""), "");
}

TEST(TopicIdentifier, IsTheIdInHexadecimalWithTheFixedTail)
{
    struct Case {
        std::uint32_t id;
        const char* identifier;
    };
    // The number fills the first eight digits, padded with zeros and in lower case: 5381 is 0x1505
    // and gives 00001505.
    const Case cases[] = {
        {0, "00000000-0000-0000-0000-000000000000"},
        {0x7b, "0000007b-0000-0000-0000-000000000000"},
        {5381, "00001505-0000-0000-0000-000000000000"},
        {193485963, "0b885c8b-0000-0000-0000-000000000000"},
        {2636074363u, "9d1f4d7b-0000-0000-0000-000000000000"},
        {0xFFFFFFFFu, "ffffffff-0000-0000-0000-000000000000"},
        {0x10000, "00010000-0000-0000-0000-000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xml::topic_identifier(c.id), c.identifier) << c.id;
}

TEST(TopicIdentifier, OfTheNamesOfTheRegexTopics)
{
    struct Case {
        const char* name;
        const char* identifier;
    };
    // The values fit a hash that starts at 5381 and takes hash * 33 + character, modulo 2 to the
    // 32nd. For "abc" the steps are 177670, 5863208 and 193485963, which is 0x0b885c8b.
    const Case cases[] = {
        {"abc", "0b885c8b-0000-0000-0000-000000000000"},
        {"", "00001505-0000-0000-0000-000000000000"},
        {"REGEX.MATCH", "9d1f4d7b-0000-0000-0000-000000000000"},
        {"REGEX.REPLACE", "ec1ce30a-0000-0000-0000-000000000000"},
        {"REGEX.SEARCH", "4f4626e4-0000-0000-0000-000000000000"},
        {"Regex", "0e03ff60-0000-0000-0000-000000000000"},
        {"Regex Format", "4308a749-0000-0000-0000-000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xml::topic_identifier(lumo::topic_hash(c.name)), c.identifier) << c.name;
}

}  // namespace
