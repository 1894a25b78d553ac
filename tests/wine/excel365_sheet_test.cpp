// Excel 365's functions through the real regex.xll in the stand-in, in both widths: the documented examples and
// PCRE2's language in the wide registrations, the narrow ones of an Excel 97-2003 on code-page bytes, PCRE2's own
// message for a pattern it refuses, cells of 32,767 characters, and a column shared out among the add-in's workers
// answering in each cell what the cell alone answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/control.h"
#include "support/host_testing.h"
#include "support/wide_callback.h"
#include "tests/regex_lists.h"
#include "tests/shown.h"

namespace {

using host_testing::TemporaryFile;

// Formulas are evaluated as a sheet would evaluate them and each answer is compared as rendered
// text, after xlAutoOpen has registered the add-in's functions. The version and any built-in
// functions are put in place before that call, because opening decides from them what gets
// registered and in which width. Single formulas go through evaluate12 or evaluate, while cells
// and columns read from a temporary file go through batch. Message boxes build up during a test,
// so each count of them covers all that ran before it.
class Excel365OnASheet : public host_testing::RegexAddInTest {};

// The rendering tells types apart: a text stands in single quotes, as '30', while TRUE and error
// values stand bare, so a number returned as text cannot pass for a number.
struct Case {
    const char* formula;
    const char* shown;
};

TEST_F(Excel365OnASheet, WideRegistrationsAnswerAsExcel365Does)
{
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    // The rows fix what the optional arguments mean. In REGEXEXTRACT no third argument gives the
    // first match, 1 gives each match and 2 gives the groups. In REGEXTEST 1 ignores case and 2 is
    // refused. An occurrence of -1 in REGEXREPLACE counts from the end, so the fourth zero of
    // 0000abcd changes. The emoji rows need matching by code point: one dot takes both UTF-16
    // units, and an empty pattern does not split the pair.
    const Case cases[] = {
        {"REGEXTEST(\"alpha\", \"ph\")", "TRUE"},
        {"REGEXTEST(\"Alpha\", \"^alpha\", 1)", "TRUE"},
        {"REGEXTEST(\"É\", \"é\", 1)", "TRUE"},
        {"REGEXTEST(\"ς\", \"Σ\", 1)", "TRUE"},
        {"REGEXTEST(\"東京\", \"^\\p{L}+$\")", "TRUE"},
        {"REGEXTEST(\"😀\", \"^.$\")", "TRUE"},
        {"REGEXTEST(\"a\", \"a\", 2)", "#VALUE!"},
        {"REGEXEXTRACT(\"O my Luve red rose\", \"O my (\\w+) red (\\w+)\")", "'O my Luve red rose'"},
        {"REGEXEXTRACT(\"O my Luve red rose\", \"O my (\\w+) red (\\w+)\", 2)", "{'Luve','rose'}"},
        {"REGEXEXTRACT(\"a1b22c333\", \"\\d+\", 1)", "{'1','22','333'}"},
        {"REGEXEXTRACT(\"price: $30\", \"(?<=\\$)\\d+\")", "'30'"},
        {"REGEXEXTRACT(\"abc\", \"x\")", "#N/A"},
        {"REGEXEXTRACT({\"a1b2\";\"c3\"}, \"\\d\", 1)", "{'1';'3'}"},
        {"REGEXREPLACE(\"0000abcd\", \"0\", \"1\", -1)", "'0001abcd'"},
        {"REGEXREPLACE(\"John Smith\", \"(\\w+) (\\w+)\", \"$2, $1\")", "'Smith, John'"},
        {"REGEXREPLACE(\"abc\", \"\", \"-\")", "'-a-b-c-'"},
        {"REGEXREPLACE(\"😀\", \"\", \"-\")", "'-\\uD83D\\uDE00-'"},
        {"REGEXREPLACE(\"a\", \"a\", \"${x}\")", "#VALUE!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(xlhost::evaluate12(c.formula)), c.shown) << c.formula;
    // Rows that answer #VALUE! or #N/A raise no box either, so the single box counted below can
    // only come from the pattern that fails to compile.
    EXPECT_EQ(xlhost::message_boxes().size(), 0u);
    EXPECT_EQ(shown(xlhost::evaluate12("REGEXTEST(\"abc\", \"(ab\")")), "#VALUE!");
    const std::vector<xlhost::Box> boxes = xlhost::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The pattern (ab has three characters, so offset 3 is its end, the point where the closing
    // parenthesis was still awaited.
    EXPECT_EQ(boxes[0].text, "missing closing parenthesis at offset 3");
}

TEST_F(Excel365OnASheet, NarrowRegistrationsMatchBytes)
{
    // The version has to be set before xlAutoOpen, since the registrations are made there; set
    // afterwards, it would leave the wide ones in place.
    xlhost::set_version(0x0B00);
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    // These rows also stand in the wide test with the same answers. They are pure ASCII, where a
    // byte and a character are the same thing.
    const Case cases[] = {
        {"REGEXTEST(\"Alpha\", \"^alpha\", 1)", "TRUE"},
        {"REGEXEXTRACT(\"O my Luve red rose\", \"O my (\\w+) red (\\w+)\", 2)", "{'Luve','rose'}"},
        {"REGEXREPLACE(\"0000abcd\", \"0\", \"1\", -1)", "'0001abcd'"},
        {"REGEXREPLACE(\"abc\", \"\", \"-\")", "'-a-b-c-'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(xlhost::evaluate(c.formula)), c.shown) << c.formula;
    // The record also holds the calls made while opening, so one wide registration would fail here
    // even if the formulas answered correctly.
    for (const xlhost::Call& call : xlhost::calls())
        EXPECT_FALSE(call.wide);
}

TEST_F(Excel365OnASheet, CellsOf32767CharactersAndResultsLongerThanACell)
{
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    // 32766 letters a and one b make exactly 32,767 characters, the most a cell holds; the newline
    // only ends the line. Doubling the b further down gives 32,768, one too many.
    TemporaryFile line(std::string(32766, 'a') + "b\n");
    // The group repeats once per character, 32,767 times in all, so this row also shows that a
    // long repetition does not run into a match limit.
    EXPECT_EQ(xlhost::batch("REGEXTEST(A1, \"^(a|b)*$\")", line.path), "TRUE\n");
    EXPECT_EQ(xlhost::batch("REGEXEXTRACT(A1, \"a*b$\")", line.path), std::string(32766, 'a') + "b\n");
    EXPECT_EQ(xlhost::message_boxes().size(), 0u);
    EXPECT_EQ(xlhost::batch("REGEXREPLACE(A1, \"b\", \"bb\")", line.path), "#VALUE!\n");
    const std::vector<xlhost::Box> boxes = xlhost::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The result is longer than the 32767 characters a cell can hold.");
}

TEST_F(Excel365OnASheet, AColumnSharedOutAnswersWhatEachCellAnswers)
{
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    std::string lines;
    for (int k = 0; k < 20000; ++k)
        lines += "key" + std::to_string(k % 97) + (k % 3 ? "=value" : "=東京") + "\n";
    TemporaryFile column(lines);
    // The # marks where the reference goes: A:A makes one formula over the whole column, A1 makes
    // one formula for each line.
    for (const char* formula : {"REGEXTEST(#, \"\\p{Han}\")", "REGEXEXTRACT(#, \"(?<==)\\p{L}+\")",
                                "REGEXEXTRACT(#, \"\\d+\")", "REGEXREPLACE(#, \"(\\w+)=(\\w+)\", \"$2:$1\", -1)"}) {
        std::string over_column = formula;
        std::string per_cell = formula;
        over_column.replace(over_column.find('#'), 1, "A:A");
        per_cell.replace(per_cell.find('#'), 1, "A1");
        // The column has a sheet's rows, the lines' cells first.
        const std::string alone = xlhost::batch(per_cell, column.path, 4);
        // The column's output goes on past the lines of the file, so only its first part, as long
        // as the per-cell output, is compared.
        EXPECT_EQ(xlhost::batch(over_column, column.path).substr(0, alone.size()), alone) << formula;
    }
    EXPECT_EQ(xlhost::message_boxes().size(), 0u);
}

// Where Excel has the three functions built in (Excel 365), opening leaves them to it: they are not registered, a
// formula calls Excel's own, and removing the add-in unregisters only what it registered.
void expect_left_to_excel(bool wide)
{
    const char* const names[] = {"REGEXTEST", "REGEXEXTRACT", "REGEXREPLACE"};
    // The built-in names must exist before xlAutoOpen, which is when the add-in leaves out the
    // functions Excel already has.
    for (const char* name : names)
        xlhost::add_built_in(name);
    if (!wide)
        xlhost::set_version(0x0B00);
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    const std::vector<xlhost::Registration> registrations = host_testing::active_registrations();
    EXPECT_EQ(registrations.size(), regex_lists::registrations - 3);
    for (const xlhost::Registration& r : registrations) {
        // Argument 3 of a registration call is the function's name as a formula writes it;
        // argument 1 is the exported procedure.
        const std::string function = r.call.wide ? shown(r.call.args12[3]) : shown(r.call.args[3]);
        for (const char* name : names)
            EXPECT_EQ(function.find(name), std::string::npos) << function;
    }
    auto evaluated = [&](const char* formula) {
        return wide ? shown(xlhost::evaluate12(formula)) : shown(xlhost::evaluate(formula));
    };
    EXPECT_EQ(evaluated("REGEXTEST(\"a\", \"a\")"), "'REGEXTEST (built in)'");
    EXPECT_EQ(evaluated("REGEX.MATCH(\"a\", \"a\")"), "TRUE");
    ASSERT_EQ(xlhost::entry("xlAutoRemove"), 1);
    EXPECT_EQ(host_testing::active_registrations().size(), 1u) << "LUMO.DOC stays, as always";
    EXPECT_EQ(xlhost::message_boxes().size(), 0u);
}

TEST_F(Excel365OnASheet, WhereExcelHasThemTheWideOnesAreLeftToExcel)
{
    expect_left_to_excel(true);
}

TEST_F(Excel365OnASheet, WhereExcelHasThemTheNarrowOnesAreLeftToExcel)
{
    expect_left_to_excel(false);
}

}  // namespace
