/*
 * Pins the exact text of the topic markup: the body of a document, links inside and outside the
 * help, and the finished topic with its XML declaration. The tests compare whole strings, so line
 * breaks and the order of the parts count as much as the element names. A body is put together
 * first, and topic_text() then wraps it, taking the identifier as a separate argument.
 */
#include <gtest/gtest.h>

#include <string>

#include "lumo/maml/document.h"
#include "lumo/maml/link.h"
#include "lumo/maml/topic.h"

namespace {

TEST(Document, EmptyIntroductionWithoutSummaryIsAnEmptyParagraph)
{
    // The introduction is written even when it is empty, while an empty summary gives no element
    // at all.
    EXPECT_EQ(xml::Document("").str(), "<introduction><para></para>\n</introduction>\n");
    EXPECT_EQ(xml::Document("", "").str(), "<introduction><para></para>\n</introduction>\n");
}

TEST(Document, SummaryComesBeforeTheIntroduction)
{
    EXPECT_EQ(xml::Document("Intro", "Sum").str(),
              "<summary><para>Sum</para>\n</summary>\n<introduction><para>Intro</para>\n</introduction>\n");
}

TEST(Document, SectionHasATitleOnlyWhenOneIsGiven)
{
    const std::string intro = "<introduction><para>I</para>\n</introduction>\n";
    const std::string content = "<content><para>T</para>\n</content>\n";
    EXPECT_EQ(xml::Document("I").section("Syntax", "T").str(),
              intro + "<section><title>Syntax</title>\n" + content + "</section>\n");
    // An empty title and a null one must both leave the title element out, not write an empty one.
    EXPECT_EQ(xml::Document("I").section("", "T").str(), intro + "<section>" + content + "</section>\n");
    EXPECT_EQ(xml::Document("I").section(nullptr, "T").str(), intro + "<section>" + content + "</section>\n");
}

TEST(Document, SectionTextIsWrittenVerbatim)
{
    // The first line break after the table belongs to the text passed in; the one after the para
    // end tag comes from the element.
    EXPECT_EQ(xml::Document("I").section(nullptr, "<table />\n").str(),
              "<introduction><para>I</para>\n</introduction>\n"
              "<section><content><para><table />\n</para>\n</content>\n</section>\n");
}

TEST(Document, RelatedTopicsOnlyWhenTheTextIsNotEmpty)
{
    const std::string intro = "<introduction><para>I</para>\n</introduction>\n";
    EXPECT_EQ(xml::Document("I").related_topics("").str(), intro);
    EXPECT_EQ(xml::Document("I").related_topics(nullptr).str(), intro);
    EXPECT_EQ(xml::Document("I").related_topics("<link />").str(), intro + "<relatedTopics><link /></relatedTopics>\n");
}

TEST(Document, PartsFollowInTheOrderTheyAreAdded)
{
    // add() puts in raw text with no wrapper or line break, so the x element runs straight into
    // the section. Related topics stay where they were added and are not moved to the end.
    EXPECT_EQ(xml::Document("I").add("<x />").section(nullptr, "T").related_topics("R").add("<y />").str(),
              "<introduction><para>I</para>\n</introduction>\n<x />"
              "<section><content><para>T</para>\n</content>\n</section>\n"
              "<relatedTopics>R</relatedTopics>\n<y />");
}

TEST(Document, TypeNameIsTheConceptualDocument)
{
    EXPECT_EQ(xml::Document("I").type_name(), "developerConceptualDocument");
}

TEST(Link, CarriesTheIdentifierOfTheNameAndShowsTheName)
{
    EXPECT_EQ(xml::Link("REGEX.MATCH").str(),
              "<link xlink:href=\"9d1f4d7b-0000-0000-0000-000000000000\">REGEX.MATCH</link>\n");
    // With true as second argument the name only feeds the identifier and the link has no content.
    EXPECT_EQ(xml::Link("abc", true).str(), "<link xlink:href=\"0b885c8b-0000-0000-0000-000000000000\" />\n");
}

TEST(ExternalLink, RepeatsTheLinkTextWithoutAlternateText)
{
    // The address is escaped: its ampersand and both apostrophes become entities.
    EXPECT_EQ(xml::ExternalLink("Regular Expressions", "https://example.com/a?b=1&c='2'").str(),
              "<externalLink><linkText>Regular Expressions</linkText>\n"
              "<linkUri>https://example.com/a?b=1&amp;c=&apos;2&apos;</linkUri>\n"
              "<linkAlternateText>Regular Expressions</linkAlternateText>\n</externalLink>\n");
}

TEST(ExternalLink, AlternateTextAndSelfTarget)
{
    // Link text and alternate text go in unescaped, so a caller has to pass valid markup.
    EXPECT_EQ(xml::ExternalLink("a&b", "u", "<alt>", true).str(),
              "<externalLink><linkText>a&b</linkText>\n<linkUri>u</linkUri>\n"
              "<linkAlternateText><alt></linkAlternateText>\n<linkTarget>_self</linkTarget>\n</externalLink>\n");
}

TEST(TopicText, WrapsTheBodyInTheDocumentAndTopicElements)
{
    EXPECT_EQ(xml::topic_text(xml::Document(""), "0e03ff60-0000-0000-0000-000000000000"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<topic id=\"0e03ff60-0000-0000-0000-000000000000\" revisionNumber=\"1\">"
              "<developerConceptualDocument xmlns=\"http://ddue.schemas.microsoft.com/authoring/2003/5\" "
              "xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
              "<introduction><para></para>\n</introduction>\n"
              "</developerConceptualDocument>\n"
              "</topic>\n");
}

}  // namespace
