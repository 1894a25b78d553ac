// The framework registers a function that has a probe only where Excel lacks
// one of its own, through the stand-in and the test add-in fallback.xll:
// FALLBACK.TEST, in both widths, with the probe =FALLBACK.TEST(1), and
// FALLBACK.ALWAYS without one. Excel 2007 and later register the wide twin,
// earlier ones the narrow description.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/host_testing.h"
#include "support/wide_callback.h"

namespace {

using host_testing::active_registrations;

struct Excel {
    int version;
    bool wide;
};

const Excel excels[] = {{0x0C00, true}, {0x0B00, false}};

// An ASCII text of either width.
template <class C>
std::string ascii(std::basic_string_view<C> text)
{
    return std::string(text.begin(), text.end());
}

std::string function_text(const xlhost::Registration& r)
{
    return r.call.wide ? ascii(lumo::text_view(r.call.args12.at(3))) : ascii(lumo::text_view(r.call.args.at(3)));
}

std::vector<std::string> function_texts(const std::vector<xlhost::Registration>& registrations)
{
    std::vector<std::string> texts;
    for (const xlhost::Registration& r : registrations)
        texts.push_back(function_text(r));
    return texts;
}

bool has(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// What Excel answered a probe: #NAME?, a text, or something else.
template <class X>
std::string answer_of(const X& answer)
{
    if (answer.xltype == xltypeErr)
        return answer.val.err == xlerrName ? "#NAME?" : "another error";
    return answer.xltype == xltypeStr ? ascii(lumo::text_view(answer)) : "another value";
}

// The probes' evaluations as they were recorded, each in the width the add-in asked in.
struct Asked {
    std::string formula;
    std::string answer;
};

std::vector<Asked> probes_asked(bool wide)
{
    std::vector<Asked> asked;
    for (const xlhost::Call& c : xlhost::calls(xlfEvaluate)) {
        EXPECT_EQ(c.wide, wide);
        if (c.wide)
            asked.push_back({ascii(lumo::text_view(c.args12.at(0))), answer_of(c.result12)});
        else
            asked.push_back({ascii(lumo::text_view(c.args.at(0))), answer_of(c.result)});
    }
    return asked;
}

class OnlyWhereExcelLacks : public host_testing::StandInTest {
protected:
    // The add-in loaded afresh in an Excel of that version, with what the test scripted first.
    template <class Script>
    void open_in(const Excel& excel, Script script)
    {
        xlhost::unload();
        xlhost::reset();
        xlhost::set_version(excel.version);
        script();
        xlhost::load("fallback.xll");
        ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    }

    // Removing ends every registration but LUMO.DOC's, which no add-in object holds, without an alert or a leak.
    static void expect_clean_removal()
    {
        EXPECT_EQ(xlhost::entry("xlAutoRemove"), 1);
        EXPECT_EQ(function_texts(active_registrations()), std::vector<std::string>{"LUMO.DOC"});
        EXPECT_EQ(xlhost::alerts(), std::vector<std::string>{});
        EXPECT_EQ(xlhost::leaks(), std::vector<std::string>{});
    }

    void TearDown() override
    {
        xlhost::unload();
        StandInTest::TearDown();
    }
};

TEST_F(OnlyWhereExcelLacks, WhereExcelAnswersNameErrorTheFunctionIsRegisteredInItsWidth)
{
    for (const Excel& excel : excels) {
        open_in(excel, [] {});
        std::vector<Asked> asked = probes_asked(excel.wide);
        ASSERT_EQ(asked.size(), 1u) << "one question for both widths";
        EXPECT_EQ(asked[0].formula, "=FALLBACK.TEST(1)");
        EXPECT_EQ(asked[0].answer, "#NAME?");
        std::vector<xlhost::Registration> active = active_registrations();
        EXPECT_TRUE(has(function_texts(active), "FALLBACK.TEST"));
        EXPECT_TRUE(has(function_texts(active), "FALLBACK.ALWAYS"));
        for (const xlhost::Registration& r : active) {
            if (function_text(r) == "FALLBACK.TEST") {
                EXPECT_EQ(r.call.wide, excel.wide);
            }
        }
        EXPECT_EQ(xlhost::evaluate("FALLBACK.TEST(1)"), OPER(2.0));
        expect_clean_removal();
    }
}

TEST_F(OnlyWhereExcelLacks, WhereExcelHasItsOwnNothingIsRegisteredAndTheCallIsExcels)
{
    for (const Excel& excel : excels) {
        open_in(excel, [] { xlhost::add_built_in("FALLBACK.TEST"); });
        std::vector<Asked> asked = probes_asked(excel.wide);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].answer, "FALLBACK.TEST (built in)");
        std::vector<std::string> registered = function_texts(xlhost::registrations());
        EXPECT_FALSE(has(registered, "FALLBACK.TEST")) << "not even tried";
        EXPECT_TRUE(has(registered, "FALLBACK.ALWAYS"));
        EXPECT_EQ(xlhost::evaluate("FALLBACK.TEST(1)"), OPER("FALLBACK.TEST (built in)"));
        EXPECT_EQ(xlhost::alerts(), std::vector<std::string>{});
        std::size_t ids_before = xlhost::calls(xlfRegisterId).size();
        expect_clean_removal();
        for (const xlhost::Call& c : xlhost::calls(xlfRegisterId)) {
            std::string procedure = c.wide ? ascii(lumo::text_view(c.args12.at(1)))
                                           : ascii(lumo::text_view(c.args.at(1)));
            EXPECT_EQ(procedure.rfind("fallback_test", 0), std::string::npos) << "nothing to unregister";
        }
        EXPECT_GT(xlhost::calls(xlfRegisterId).size(), ids_before) << "the others are unregistered";
    }
}

TEST_F(OnlyWhereExcelLacks, AFailingEvaluationRegistersTheFunction)
{
    for (const Excel& excel : excels) {
        open_in(excel, [] { xlhost::set_return_code(xlfEvaluate, xlretFailed); });
        EXPECT_EQ(xlhost::calls(xlfEvaluate).size(), 1u);
        EXPECT_TRUE(has(function_texts(active_registrations()), "FALLBACK.TEST"));
        expect_clean_removal();
    }
}

// Opened again while registered, the probe would call the add-in's own function and find Excel having one: it is
// not asked, and removing still ends the registration.
TEST_F(OnlyWhereExcelLacks, OpeningAgainDoesNotAskAboutARegisteredFunction)
{
    for (const Excel& excel : excels) {
        open_in(excel, [] {});
        ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
        EXPECT_EQ(xlhost::calls(xlfEvaluate).size(), 1u);
        EXPECT_EQ(xlhost::evaluate("FALLBACK.TEST(1)"), OPER(2.0));
        expect_clean_removal();
    }
}

}  // namespace
