// The stand-in's results carry memory as Excel's do: every text and array it
// hands out is tracked until it is given back with xlFree, and an xlFree of
// anything it never handed out is reported.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "support/host_testing.h"

namespace {

class Allocations : public host_testing::StandInTest {
protected:
    static int give_back(XLOPER& x)
    {
        XLOPER* args[] = {&x};
        return Excel4v(xlFree, nullptr, 1, args);
    }

    // A null module means the running program. The tests call Excel4v from that program itself, so
    // this is the path xlGetName has to answer.
    static std::string program_path()
    {
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        return std::string(path, n);
    }
};

TEST_F(Allocations, AResultIsOutstandingUntilItIsFreed)
{
    XLOPER name;
    ASSERT_EQ(Excel4v(xlGetName, &name, 0, nullptr), xlretSuccess);
    EXPECT_EQ(OPER(name), OPER(program_path().c_str())) << "the caller's own module";
    EXPECT_EQ(xlhost::leaks(), std::vector<std::string>{"xlGetName handed out the text \"" + program_path() +
                                                        "\" that was never given back with xlFree"});
    EXPECT_EQ(give_back(name), xlretSuccess);
    EXPECT_TRUE(xlhost::leaks().empty());
}

TEST_F(Allocations, FreeingWhatWasNeverHandedOutIsReported)
{
    OPER own("mine");
    // The free still returns xlretSuccess; the mistake shows only in the list of leaks.
    EXPECT_EQ(give_back(own), xlretSuccess);
    XLOPER name;
    Excel4v(xlGetName, &name, 0, nullptr);
    give_back(name);
    // The first free took the block off the record, so the second looks like a free of something
    // foreign. With the one for own above, that makes two reports.
    give_back(name);
    EXPECT_EQ(xlhost::leaks(), (std::vector<std::string>{"xlFree of a text that the stand-in never handed out",
                                                         "xlFree of a text that the stand-in never handed out"}));
}

TEST_F(Allocations, ArraysAreOneBlockWithTheirTexts)
{
    OPER table(2, 7);
    table(0, 5) = "Title";
    table(1, 0) = 1.0;
    table(1, 5) = "OK";
    // The answer must be scripted before the call: an unscripted dialog is cancelled and answers
    // FALSE, which carries no array to track.
    xlhost::answer_dialog_ok();
    XLOPER* args[] = {&table};
    XLOPER result;
    ASSERT_EQ(Excel4v(xlfDialogBox, &result, 1, args), xlretSuccess);
    ASSERT_EQ(result.xltype, xltypeMulti);
    // The array holds texts of its own, yet there is one report for the whole, and a single xlFree
    // settles it.
    EXPECT_EQ(xlhost::leaks(),
              std::vector<std::string>{"xlfDialogBox handed out a 2 x 7 array that was never given back with xlFree"});
    give_back(result);
    EXPECT_TRUE(xlhost::leaks().empty());
}

TEST_F(Allocations, ValuesWithoutMemoryNeedNoFree)
{
    OPER module(program_path().c_str());
    OPER procedure("nothing");
    XLOPER* args[] = {&module, &procedure};
    XLOPER id;
    ASSERT_EQ(Excel4v(xlfRegisterId, &id, 2, args), xlretSuccess);
    // An error value owns no memory, so id is not outstanding although it was never freed. Freeing
    // a number, as below, is not reported either.
    EXPECT_EQ(OPER(id), OPER(lumo::xlerr{xlerrValue}));
    OPER number(2.0);
    give_back(number);
    EXPECT_TRUE(xlhost::leaks().empty());
}

TEST_F(Allocations, TheBitsOfAFreedRecordDoNotMatter)
{
    XLOPER name;
    Excel4v(xlGetName, &name, 0, nullptr);
    // xlbitXLFree is a flag added to the type, so the record must still be recognised as a text
    // with the flag set.
    name.xltype |= xlbitXLFree;
    give_back(name);
    EXPECT_TRUE(xlhost::leaks().empty());
}

TEST_F(Allocations, ResetForgetsOutstandingBlocks)
{
    XLOPER name;
    Excel4v(xlGetName, &name, 0, nullptr);
    ASSERT_EQ(xlhost::leaks().size(), 1u);
    xlhost::reset();
    EXPECT_TRUE(xlhost::leaks().empty());
}

TEST_F(Allocations, TheProbesLeakAndBadFreeAreReported)
{
    xlhost::LoadedAddIn probe("probe.xll");
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    ASSERT_TRUE(xlhost::leaks().empty()) << "opening gave back what it got";
    xlhost::evaluate("PROBE.LEAK()");
    xlhost::evaluate("PROBE.BADFREE()");
    std::vector<std::string> leaks = xlhost::leaks();
    ASSERT_EQ(leaks.size(), 2u);
    // Only the beginning is compared, since the path that follows depends on where the module
    // lies. The outstanding text comes before the bad free.
    EXPECT_EQ(leaks[0].rfind("xlGetName handed out the text \"", 0), 0u) << leaks[0];
    EXPECT_EQ(leaks[1], "xlFree of a text that the stand-in never handed out");
}

}  // namespace
