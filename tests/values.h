// Wide values for the tests' calls: a missing argument, an error value and a
// column of values.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "lumo/oper.h"

namespace test_values {

inline OPER12 missing()
{
    OPER12 value;
    value.xltype = xltypeMissing;
    return value;
}

inline OPER12 error(int code)
{
    return OPER12(lumo::xlerr{code});
}

inline OPER12 column(std::initializer_list<OPER12> values)
{
    OPER12 value(values.size(), 1);
    std::size_t i = 0;
    for (const OPER12& v : values)
        value[i++] = v;
    return value;
}

}  // namespace test_values
