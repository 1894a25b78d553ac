// The wide callback: a program that includes wide_callback.h exports
// MdCallBack12 as Excel's executable does, and the add-in finds it there.
#include <gtest/gtest.h>

#include <string>

#include "support/host_testing.h"
#include "support/wide_callback.h"

namespace {

class WideCallback : public host_testing::ProbeTest {};

TEST_F(WideCallback, TheAddInFindsItInTheExecutableAndIsKnownAsTheCaller)
{
    EXPECT_EQ(xlhost::evaluate("PROBE.WIDE()"), OPER(static_cast<double>(probe_path().size())));
    std::vector<xlhost::Call> names = xlhost::calls(xlGetName);
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(names.back().wide);
    std::string path = probe_path();
    EXPECT_EQ(names.back().result12, OPER12(std::u16string(path.begin(), path.end()).c_str()));
    EXPECT_TRUE(xlhost::leaks().empty());
}

}  // namespace
