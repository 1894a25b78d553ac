/*
 * Checks the document built from one add-in description. A function gives an introduction from its
 * help text, a syntax line, an argument table, its documentation and any related topics; a
 * stand-alone topic gives an empty introduction followed by its own text. The macro type of the
 * description chooses between the two forms. Small helpers build the expected markup from the
 * inside out, so that the tests show only the parts that matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "lumo/maml/topic_document.h"
#include "support/fake_excel.h"
#include "tests/failure.h"

namespace {

// Function topics need the fake because their text is put together through calls to Excel.
class TopicDocument : public fake::ExcelTest {};

std::string para(const std::string& text)
{
    return "<para>" + text + "</para>\n";
}

// An empty title leaves out the title element, as the table section needs.
std::string section(const std::string& title, const std::string& text)
{
    std::string heading = title.empty() ? "" : "<title>" + title + "</title>\n";
    return "<section>" + heading + "<content>" + para(text) + "</content>\n</section>\n";
}

std::string row(const std::string& type, const std::string& name, const std::string& help)
{
    return "<row><entry>" + type + "</entry>\n<entry><legacyBold>" + name + "</legacyBold>\n</entry>\n<entry>" + help +
           "</entry>\n</row>\n";
}

// Leaves Documentation() to the tests, which vary it. The type codes show up in the table as
// names: "C" as Str and "J" as Long.
lumo::XArgs<XLOPER> match()
{
    lumo::XArgs<XLOPER> args("A", "?lumo_regex_match", "REGEX.MATCH");
    args.AddArg("C", "Subject", "The text to match.")
        .AddArg("C", "Pattern", "The pattern.")
        .AddArg("J", "Flags", "Match flags.")
        .Category("Regex")
        .FunctionHelp("Returns TRUE if Subject matches.");
    return args;
}

TEST_F(TopicDocument, FunctionTopicHasSyntaxArgumentTableRemarksAndRelatedTopics)
{
    lumo::XArgs<XLOPER> args = match();
    // The space at the end is deliberate: the text has to arrive in the section untrimmed.
    args.Documentation("Calls <codeInline>regex_match</codeInline>. ", "<link xlink:href=\"x\">X</link>\n");
    EXPECT_EQ(lumo::topic_document(args).str(),
              "<introduction>" + para("Returns TRUE if Subject matches.") + "</introduction>\n" +
                  section("Syntax", "REGEX.MATCH(Subject, Pattern, Flags)") +
                  section("", "<table>" + row("Str", "Subject", "The text to match.") +
                                  row("Str", "Pattern", "The pattern.") + row("Long", "Flags", "Match flags.") +
                                  "</table>\n") +
                  section("Remarks", "Calls <codeInline>regex_match</codeInline>. ") +
                  "<relatedTopics><link xlink:href=\"x\">X</link>\n</relatedTopics>\n");
}

TEST_F(TopicDocument, FunctionWithoutArgumentsHasEmptyParenthesesAndAnEmptyTable)
{
    lumo::XArgs<XLOPER> args("R", "_lumo_REGEX_MATCH_ANY@0", "REGEX_MATCH_ANY");
    args.Category("Regex Format").FunctionHelp("").Documentation("", "");
    // Without rows the table shrinks to an empty element tag. The Remarks section is written even
    // for empty documentation, whereas empty related topics leave no trace.
    EXPECT_EQ(lumo::topic_document(args).str(), "<introduction>" + para("") + "</introduction>\n" +
                                                    section("Syntax", "REGEX_MATCH_ANY()") +
                                                    section("", "<table />\n") + section("Remarks", ""));
}

TEST_F(TopicDocument, DocumentationStartingWithMarkupHasNoRemarksTitle)
{
    lumo::XArgs<XLOPER> args = match();
    // Only the first character decides: markup later in the text, or a space before it, still
    // gives the Remarks title.
    for (const char* text : {"<para>Own heading.</para>", "Plain <b>text</b>", " <para />"}) {
        args.Documentation(text, "");
        std::string body = lumo::topic_document(args).str();
        bool markup = text[0] == '<';
        // Nothing follows the section because the related topics are empty, so comparing the end
        // of the text is enough.
        EXPECT_TRUE(body.ends_with(section(markup ? "" : "Remarks", text))) << body;
        EXPECT_EQ(body.find("relatedTopics"), std::string::npos);
    }
}

TEST_F(TopicDocument, StandAloneTopicIsAnEmptyIntroductionThenItsText)
{
    lumo::XArgs<XLOPER> empty("Regex Format");
    EXPECT_EQ(lumo::topic_document(empty).str(), "<introduction><para></para>\n</introduction>\n");
    lumo::XArgs<XLOPER> topic("Regex");
    topic.Documentation("<section>S</section>\n", "<externalLink />\n");
    EXPECT_EQ(lumo::topic_document(topic).str(), "<introduction><para></para>\n</introduction>\n"
                                                 "<section>S</section>\n"
                                                 "<relatedTopics><externalLink />\n</relatedTopics>\n");
    // A stand-alone topic is built without calling Excel.
    EXPECT_TRUE(fake::platform().calls.empty());
}

TEST_F(TopicDocument, MacroTypeAsAnIntegerAlsoCounts)
{
    lumo::XArgs<XLOPER> topic("Regex");
    // Element 5 is the macro type, and -1 stands for a topic. Written as an integer it must lead
    // to the same form of document.
    topic[5].xltype = xltypeInt;
    topic[5].val.w = -1;
    EXPECT_EQ(lumo::topic_document(topic).str(), "<introduction><para></para>\n</introduction>\n");
}

TEST_F(TopicDocument, FailuresOfTheElementsItReads)
{
    lumo::XArgs<XLOPER> command("_lumo_alert_filter@0", "ALERT.FILTER");
    command.Documentation("", "");
    // A command description is too short for the elements a function topic reads, so the index
    // check fails.
    EXPECT_TRUE(failure_of([&] { lumo::topic_document(command); }).ends_with("ensure: \"i < size(x)\" failed"));

    lumo::XArgs<XLOPER> untyped("A", "?f", "F");
    untyped.AddArg("", "X", "Help").FunctionHelp("F.");
    // The first byte of an Excel string is its length, so an empty argument type has a zero there
    // and is rejected before its first character is read.
    EXPECT_TRUE(
        failure_of([&] { lumo::topic_document(untyped); }).ends_with("ensure: \"type.val.str[0] > 0\" failed"));
}

TEST_F(TopicDocument, AFailedConcatenationFails)
{
    lumo::XArgs<XLOPER> args = match();
    // Set only after match() has built the description, so the failing call is one made by
    // topic_document().
    fake::platform().answer = [](int, XLOPER*, int, XLOPER**) { return static_cast<int>(xlretAbort); };
    EXPECT_THROW(lumo::topic_document(args), std::runtime_error);
}

}  // namespace
