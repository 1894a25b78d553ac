#include "host_testing.h"

#include <windows.h>

void PrintTo(const OPER& value, std::ostream* out)
{
    switch (value.xltype) {
    case xltypeStr:
        *out << "text \"" << lumo::text_view(value) << "\"";
        break;
    case xltypeNum:
        *out << "number " << value.val.num;
        break;
    case xltypeBool:
        *out << (value.val.xbool ? "TRUE" : "FALSE");
        break;
    case xltypeErr:
        *out << "error " << value.val.err;
        break;
    case xltypeMulti:
        *out << value.rows() << " x " << value.columns() << " array {";
        for (std::size_t k = 0; k < value.size(); ++k) {
            *out << (k ? ", " : "");
            PrintTo(value[k], out);
        }
        *out << "}";
        break;
    default:
        *out << "type " << value.xltype;
    }
}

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
