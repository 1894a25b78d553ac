#include "host_testing.h"

#include <windows.h>

namespace host_testing {

OPER error(int code)
{
    return OPER(lumo::xlerr{code});
}

OPER missing()
{
    OPER value;
    value.xltype = xltypeMissing;
    return value;
}

void ProbeTest::SetUp()
{
    xlhost::reset();
    xlhost::load("probe.xll");
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
}

void ProbeTest::TearDown()
{
    xlhost::entry("xlAutoClose");
    xlhost::unload();
    xlhost::reset();
}

std::string ProbeTest::probe_path()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(GetModuleHandleA("probe.xll"), path, MAX_PATH);
    return std::string(path, n);
}

}  // namespace host_testing
