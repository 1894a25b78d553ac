// A failed internal condition throws a runtime error that says where and what:
// "file: F\nline: L\nfunction: N\nensure: \"C\" failed".
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#ifndef LUMO_SOURCE_ROOT
#define LUMO_SOURCE_ROOT ""
#endif

namespace lumo {

// The file as a path relative to the project root, so messages do not carry
// the build machine's directories.
constexpr std::string_view source_file(std::string_view file)
{
    constexpr std::string_view root = LUMO_SOURCE_ROOT;
    if (!root.empty() && file.substr(0, root.size()) == root)
        file.remove_prefix(root.size());
    return file;
}

// The qualified name out of a compiler's full signature:
// "void XOPER<X>::realloc(int, int) [with X = xloper]" gives "XOPER<X>::realloc".
std::string qualified_name(std::string_view signature);

std::string ensure_message(std::string_view file, int line, std::string_view function, std::string_view condition);

[[noreturn]] void ensure_failed(std::string_view file, int line, std::string_view function, std::string_view condition);

}  // namespace lumo

#define ensure(condition)                                                                                    \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::lumo::ensure_failed(::lumo::source_file(__FILE__), __LINE__, __PRETTY_FUNCTION__, #condition); \
    } while (false)
