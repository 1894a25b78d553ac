// The worksheet functions and constants of the real regex.xll, called through
// its exports as Excel calls them: looked up by their export names, called
// with the stdcall convention, results read after the call. The stand-in
// loads the add-in, so its message boxes are recorded and answered OK.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/control.h"
#include "lumo/oper.h"
#include "tests/failure.h"

namespace {

using Match = std::int16_t(LUMO_STDCALL*)(const char*, const char*, std::int32_t);
using Replace = const char*(LUMO_STDCALL*)(const char*, const char*, const char*, std::int32_t);
using Search = const XLOPER*(LUMO_STDCALL*)(const char*, const char*, std::int32_t);
using Constant = const XLOPER*(LUMO_STDCALL*)();

// Copies the characters out, so the string stays good when the add-in's next call overwrites the
// static result that x refers to.
std::string text(const XLOPER& x)
{
    return std::string(lumo::text_view(x));
}

bool carries_memory_bits(const XLOPER& x)
{
    // In the Excel C API these bits say who must free the value, Excel or the DLL. The exports
    // answer static storage, so neither bit may be set on the result or within it.
    if (x.xltype & (xlbitXLFree | xlbitDLLFree))
        return true;
    // The exact comparison is enough because the memory bits, which share xltype with the type,
    // were ruled out above. Elements are checked by recursion, since each has an xltype of its
    // own.
    if (x.xltype == xltypeMulti) {
        for (std::size_t i = 0; i < size(x); ++i) {
            if (carries_memory_bits(lumo::index(x, i)))
                return true;
        }
    }
    return false;
}

#if defined(__i386__)
// Calls a procedure with 32-bit arguments pushed right to left, as Excel does,
// and answers the bytes by which the stack pointer differs afterwards from
// before the pushes: 0 when the procedure removed exactly its arguments, as a
// stdcall procedure does.
int stack_imbalance(const void* procedure, std::vector<std::uint32_t> args)
{
    // The assembly counts this down to 0 as the index of the next argument to push: for {1, 2, 3}
    // it pushes 3, 2, 1, which leaves the first argument on top. An empty list pushes nothing and
    // never reads args.data().
    int count = static_cast<int>(args.size());
    int difference = 0;
    // The stack pointer from before the pushes is kept in edi because the 32-bit Windows
    // conventions make the callee preserve it, while ecx may come back changed. The difference is
    // taken before esp is restored, and the restore must stay: a procedure that leaves its
    // arguments would otherwise return to compiled code with a shifted stack.
    asm volatile(
        "movl %%esp, %%edi\n\t"
        "1:\n\t"
        "testl %%ecx, %%ecx\n\t"
        "jz 2f\n\t"
        "decl %%ecx\n\t"
        "pushl (%%esi,%%ecx,4)\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        "call *%%ebx\n\t"
        "movl %%edi, %%ecx\n\t"
        "subl %%esp, %%ecx\n\t"
        "movl %%edi, %%esp\n\t"
        : "=c"(difference)
        : "0"(count), "S"(args.data()), "b"(procedure)
        : "eax", "edx", "edi", "memory", "cc");
    return difference;
}
#endif

// The loaded add-in's export of that name.
template <class F>
F procedure(const char* name)
{
    FARPROC p = GetProcAddress(GetModuleHandleA("regex.xll"), name);
    EXPECT_NE(p, nullptr) << name;
    // The cast goes through void* because compilers may warn about a direct cast between unrelated
    // function pointer types.
    return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

Match match()
{
    return procedure<Match>("?lumo_regex_match");
}

Replace replace()
{
    return procedure<Replace>("?lumo_regex_replace");
}

Search search()
{
    return procedure<Search>("?lumo_regex_search");
}

// The stand-in loads the add-in once for all tests; each starts with no records.
class RegexExports : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Clears the records before the load. The pointer is static because googletest makes a new
        // fixture object for each test, while the loaded add-in is shared by them.
        xlhost::reset();
        addin_ = new xlhost::LoadedAddIn("regex.xll");
    }
    static void TearDownTestSuite()
    {
        delete addin_;
        addin_ = nullptr;
    }
    void SetUp() override { xlhost::reset(); }

    static inline xlhost::LoadedAddIn* addin_ = nullptr;
};

struct ConstantExport {
    const char* name;
    double value;
};

// The nonzero values are distinct powers of two, so flags combine by adding: 3 is NOT_BOL and
// NOT_EOL together. The @0 is the stdcall decoration for a procedure with no argument bytes.
const ConstantExport constants[] = {
    {"_lumo_REGEX_FORMAT_DEFAULT@0", 0},      {"_lumo_REGEX_FORMAT_FIRST_ONLY@0", 4096},
    {"_lumo_REGEX_FORMAT_NO_COPY@0", 2048},   {"_lumo_REGEX_FORMAT_SED@0", 1024},
    {"_lumo_REGEX_MATCH_ANY@0", 16},          {"_lumo_REGEX_MATCH_CONTINUOUS@0", 64},
    {"_lumo_REGEX_MATCH_DEFAULT@0", 0},       {"_lumo_REGEX_MATCH_NOT_BOL@0", 1},
    {"_lumo_REGEX_MATCH_NOT_BOW@0", 4},       {"_lumo_REGEX_MATCH_NOT_EOL@0", 2},
    {"_lumo_REGEX_MATCH_NOT_EOW@0", 8},       {"_lumo_REGEX_MATCH_NOT_NULL@0", 32},
    {"_lumo_REGEX_MATCH_PREV_AVAIL@0", 256},
};

#if defined(__i386__)
// With cdecl the caller removes the arguments, so three ints of 4 bytes each stay on the stack
// after the return.
extern "C" __attribute__((cdecl, noinline)) int leaves_its_arguments(int a, int b, int c)
{
    return a + b + c;
}

// Shows that the measurement can report a difference at all; without it, the zeros expected of the
// exports would prove little.
TEST(StackImbalance, SeesAProcedureThatLeavesItsArguments)
{
    EXPECT_EQ(stack_imbalance(reinterpret_cast<const void*>(&leaves_its_arguments), {1, 2, 3}), 12);
}

TEST_F(RegexExports, EveryProcedureRemovesExactlyItsArguments)
{
    auto address = [](const char* s) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(s)); };
    EXPECT_EQ(stack_imbalance(reinterpret_cast<const void*>(match()), {address("abc"), address("a.c"), 0}), 0);
    EXPECT_EQ(stack_imbalance(reinterpret_cast<const void*>(replace()), {address("a-b"), address("-"), address("+"), 0}),
              0);
    EXPECT_EQ(stack_imbalance(reinterpret_cast<const void*>(search()), {address("abc1"), address("[0-9]"), 0}), 0);
    for (const ConstantExport& c : constants)
        EXPECT_EQ(stack_imbalance(reinterpret_cast<const void*>(procedure<Constant>(c.name)), {}), 0) << c.name;
}
#endif

TEST_F(RegexExports, FunctionsAnswerThroughTheirExports)
{
    EXPECT_EQ(match()("abc", "a.c", 0), 1);
    EXPECT_EQ(match()("abcd", "a.c", 0), 0);
    // The flags 3 are NOT_BOL (1) and NOT_EOL (2), so neither ^ nor $ matches at the ends of the
    // subject.
    EXPECT_EQ(match()("abc", "^abc$", 3), 0);
    EXPECT_STREQ(replace()("a-b-c", "-", "+", 4096), "a+b-c");
    // With the SED flag, & stands for the whole match and \1 for the first group, both "a" here,
    // which gives <aa>; the unmatched b is copied.
    EXPECT_STREQ(replace()("ab", "(a)", "<&\\1>", 1024), "<aa>b");
    const XLOPER* found = search()("key=value", "(\\w+)=(\\w+)", 0);
    ASSERT_EQ(found->xltype, xltypeMulti);
    ASSERT_EQ(rows(*found), 2u);
    ASSERT_EQ(columns(*found), 1u);
    EXPECT_EQ(text(lumo::index(*found, 0)), "key");
    EXPECT_EQ(text(lumo::index(*found, 1)), "value");
    // A search that finds nothing answers xlerrNull and raises no alert, unlike an invalid
    // pattern, which answers xlerrNA with one.
    found = search()("abc", "[0-9]+", 0);
    ASSERT_EQ(found->xltype, xltypeErr);
    EXPECT_EQ(found->val.err, xlerrNull);
    for (const ConstantExport& c : constants) {
        const XLOPER* value = procedure<Constant>(c.name)();
        ASSERT_EQ(value->xltype, xltypeNum) << c.name;
        EXPECT_EQ(value->val.num, c.value) << c.name;
    }
    EXPECT_TRUE(xlhost::message_boxes().empty());
}

TEST_F(RegexExports, StaticResultsLiveUntilTheNextCallOfTheSameFunction)
{
    // These are pointers into the add-in's static results, not copies; the rest of the test
    // depends on that.
    const XLOPER* groups = search()("key=value", "(\\w+)=(\\w+)", 0);
    const char* replaced = replace()("a-b-c", "-", "+", 0);
    // The pattern is invalid on purpose: a failing call must leave the other functions' results
    // alone too.
    match()("abc", "(", 0);
    procedure<Constant>("_lumo_REGEX_MATCH_ANY@0")();
    EXPECT_EQ(text(lumo::index(*groups, 1)), "value") << "other functions leave the search result alone";
    EXPECT_STREQ(replaced, "a+b+c") << "other functions leave the replaced text alone";

    const XLOPER* single = search()("x1", "[0-9]", 0);
    // The same address means the new result replaced the old one in place, so from here on groups
    // refers to the new result as well.
    EXPECT_EQ(single, groups);
    ASSERT_EQ(single->xltype, xltypeStr) << "an array never shows through a later result";
    EXPECT_EQ(text(*single), "1");
    EXPECT_EQ(replace()("abc", "b", "x", 0), replaced);
    EXPECT_STREQ(replaced, "axc");

    const XLOPER* constant = procedure<Constant>("_lumo_REGEX_FORMAT_SED@0")();
    EXPECT_EQ(procedure<Constant>("_lumo_REGEX_FORMAT_SED@0")(), constant);
}

TEST_F(RegexExports, ResultsCarryNoMemoryBits)
{
    // One pattern for each kind of result: an array of groups, a single string, the error for no
    // match and the error for an invalid pattern.
    const char* const patterns[] = {"(\\w+)=(\\w+)", "\\w+", "[0-9]", "("};
    for (const char* pattern : patterns) {
        const XLOPER* result = search()("key=value", pattern, 0);
        EXPECT_FALSE(carries_memory_bits(*result)) << pattern << ": type " << result->xltype;
    }
    for (const ConstantExport& c : constants)
        EXPECT_FALSE(carries_memory_bits(*procedure<Constant>(c.name)())) << c.name;
}

TEST_F(RegexExports, FailuresAlertAndAnswerTheFailureValue)
{
    EXPECT_EQ(match()("abc", "(", 0), 0);
    const XLOPER* found = search()("abc", "(", 0);
    ASSERT_EQ(found->xltype, xltypeErr);
    EXPECT_EQ(found->val.err, xlerrNA);
    // 13 matches of 20 characters each make 260, over the 255 that a narrow string can hold; 12
    // matches would make 240 and fit.
    EXPECT_STREQ(replace()(std::string(13, 'a').c_str(), "a", std::string(20, 'x').c_str(), 0), "");
    std::vector<xlhost::Box> boxes = xlhost::message_boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].style, 0x11u);
    EXPECT_EQ(boxes[1].text, boxes[0].text) << "the facility's own text for the invalid pattern";
    // The expected text is built from the file, function and condition of the check in the add-in,
    // so rewording or moving that check means changing this line too.
    EXPECT_TRUE(is_ensure(boxes[2].text, "regex/regex.cpp", "lumo_regex_replace",
                          "result.size() <= limits<XLOPERX>::maxchars"));
}

TEST_F(RegexExports, AGroupOfTheWhole255CharactersIsReturned)
{
    const std::string subject(255, 'g');
    const XLOPER* found = search()(subject.c_str(), "(g*)", 0);
    ASSERT_EQ(found->xltype, xltypeMulti);
    // A pattern with one group still answers an array, of one cell, rather than a plain string.
    ASSERT_EQ(found->val.array.rows * found->val.array.columns, 1);
    EXPECT_EQ(lumo::text_view(found->val.array.lparray[0]), subject);
    EXPECT_TRUE(xlhost::message_boxes().empty());
}

// The worst 255-character cases found: deep recursion through nested or
// repeated groups, chains of empty alternatives that recurse without touching
// the subject, and backtracking that takes exponential time.
struct WorstCase {
    const char* what;
    std::string pattern;
    std::string subject;
};

std::string repeated(const std::string& unit, int n)
{
    std::string s;
    while (n-- > 0)
        s += unit;
    return s;
}

// Builds the same list in the same order at each call. The thread and the test each build their
// own, and results are matched to cases by position alone.
std::vector<WorstCase> worst_cases()
{
    const std::string a255(255, 'a');
    return {
        {"120 empty groups per character", "(?:" + repeated("()", 120) + "a)*", a255},
        {"127 nested groups", repeated("(", 127) + "a" + repeated(")", 127) + "*", a255},
        {"900 empty alternatives", "(?:|){900}a", "b"},
        {"empty alternatives per character", "(?:(?:|){100}a)*", a255},
        {"120 optional characters per character", "(?:" + repeated("b?", 120) + "a)*", a255},
        {"nested counted empty alternatives", "(?:(?:(?:|){9}){9}){9}a", "b"},
        {"exponential backtracking", "(a+)+b", std::string(254, 'a') + "!"},
        {"eight greedy groups", repeated("(.*)", 8) + "!", a255},
        {"lookahead per character", "(?:(?=(a+))a)*b", a255},
        {"greedy loop over the whole subject", "(.)*", a255},
        {"empty groups after every branch", "(?:a|a){20}(?:" + repeated("()", 110) + ")b", std::string(20, 'a')},
        {"empty alternatives before an unmatched group", "(a){0}(?:|){28}\\1", a255},
    };
}

// Runs the worst cases through the three exports on a thread with Excel's main
// thread stack of 1 MB, and measures the stack each call used: the stack below
// the caller is painted first, and the deepest byte overwritten marks the use.
constexpr std::size_t excel_stack = 1024 * 1024;
// Less than the thread's 1 MB, which leaves 64 KB for the frames already in use above the painted
// block. No use beyond 960 KB can be measured.
constexpr std::size_t painted = 960 * 1024;
constexpr unsigned char paint = 0xA5;

// Paints the stack below the caller; answers the lowest painted address.
__attribute__((noinline)) std::uintptr_t paint_stack()
{
    // Volatile keeps the compiler from dropping writes that nothing in this function reads. The
    // function must not be inlined: its frame has to be gone on return, so that the measured call
    // runs over the painted bytes.
    volatile unsigned char block[painted];
    for (std::size_t i = 0; i < painted; ++i)
        block[i] = paint;
    return reinterpret_cast<std::uintptr_t>(&block[0]);
}

template <class Call>
std::size_t stack_used_by(Call call)
{
    // Nothing may come between painting and the call, as its frames would mark the same bytes.
    std::uintptr_t bottom = paint_stack();
    call();
    auto* bytes = reinterpret_cast<volatile const unsigned char*>(bottom);
    // The stack grows downwards, so the scan runs up from the lowest address and stops at the
    // deepest byte written. If the first 900 KB still hold the paint, the call used 60 KB.
    std::size_t untouched = 0;
    while (untouched < painted && bytes[untouched] == paint)
        ++untouched;
    return painted - untouched;
}

// Bytes of stack per case and function.
DWORD WINAPI run_worst_cases(void* parameter)
{
    auto* used = static_cast<std::vector<std::size_t>*>(parameter);
    for (const WorstCase& c : worst_cases()) {
        const char* subject = c.subject.c_str();
        const char* pattern = c.pattern.c_str();
        // The order match, replace, search is what the test relies on when it reads the results by
        // i % 3. The answers are ignored; only the depth counts.
        used->push_back(stack_used_by([&] { match()(subject, pattern, 0); }));
        used->push_back(stack_used_by([&] { replace()(subject, pattern, "x", 0); }));
        used->push_back(stack_used_by([&] { search()(subject, pattern, 0); }));
    }
    return 0;
}

TEST_F(RegexExports, WorstCasesStayWellWithinExcelsStack)
{
    std::vector<std::size_t> used;
    // Without the reservation flag the size would set only the memory committed at first, and the
    // reserve would come from the program's header, so the thread might have more than 1 MB.
    HANDLE thread = CreateThread(nullptr, excel_stack, run_worst_cases, &used, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 120000), WAIT_OBJECT_0);
    // Starts as a failure, so that a failed query for the exit code can't pass for the thread's
    // normal 0.
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(code, 0u) << "the thread ended normally, without a stack overflow";

    const std::vector<WorstCase> cases = worst_cases();
    ASSERT_EQ(used.size(), cases.size() * 3);
    const char* const functions[] = {"REGEX.MATCH", "REGEX.REPLACE", "REGEX.SEARCH"};
    std::size_t deepest = 0;
    for (std::size_t i = 0; i < used.size(); ++i) {
        // Three results belong to each case: i = 7 is case 2, "900 empty alternatives", and
        // function 1, REGEX.REPLACE.
        std::printf("%-40s %-14s %4u KB of stack\n", cases[i / 3].what, functions[i % 3], unsigned(used[i] / 1024));
        deepest = std::max(deepest, used[i]);
        // The limit is 512 KB, well inside the painted 960 KB, so a use above it is still measured
        // and reported with its size.
        EXPECT_LT(used[i], excel_stack / 2) << cases[i / 3].what << " " << functions[i % 3];
    }
    RecordProperty("deepest_stack_kb", static_cast<int>(deepest / 1024));
}

}  // namespace
