// The owning Excel value in both widths. Run under AddressSanitizer, every
// test here also proves that its values leak nothing and free nothing twice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "lumo/oper.h"
#include "tests/failure.h"
#include "tests/shown.h"

namespace {

using testing::PrintToString;

// The published shape limits of each width, written out rather than taken from
// lumo::limits, so that a wrong limit fails here.
template <class O>
struct Width;

template <>
struct Width<OPER> {
    using X = XLOPER;
    // Both limits are inclusive. ReallocAcceptsTheLargestShape builds exactly this many rows and
    // columns, and refusals() asks for one more, here 65536 rows or 256 columns.
    static constexpr std::size_t rows = 65535;
    static constexpr std::size_t columns = 255;
};

template <>
struct Width<OPER12> {
    using X = XLOPER12;
    static constexpr std::size_t rows = 1048575;
    static constexpr std::size_t columns = 16383;
};

template <class O>
using Chars = std::basic_string<typename O::xchar>;

// Each byte of s as one character of the width.
template <class O>
Chars<O> chars(std::string_view s)
{
    Chars<O> text;
    // Reading the bytes as unsigned char matters for the wide width. Where char is signed, the
    // byte 0xE9 would otherwise widen to 0xFFE9 instead of 0x00E9, and the tests on "\xE9" and
    // "\xC9" would look at other characters.
    for (unsigned char c : s)
        text.push_back(static_cast<typename O::xchar>(c));
    return text;
}

template <class O>
O text(std::string_view s)
{
    // Only a pointer is handed over, so the text ends at its first null character. The temporary
    // string dies with this statement, so the value must hold its own copy of the characters.
    return O(chars<O>(s).c_str());
}

// Fills the array in linear order, row by row: in a 2 x 3 array the fifth item lands at (1, 1).
// Fewer than r * c items leave the last elements as the constructor made them, and one too many
// fails the bounds check of operator[].
template <class O>
O array(std::size_t r, std::size_t c, std::initializer_list<O> items)
{
    O a(r, c);
    std::size_t k = 0;
    for (const O& item : items)
        a[k++] = item;
    return a;
}

// A value of a type that has no constructor of its own, copied from a record.
template <class O>
O raw(std::uint32_t type)
{
    // The empty braces zero the whole union, so the copy below never reads an indeterminate
    // member, whatever the type says.
    typename Width<O>::X x{};
    // The type field is 16 bits wide in XLOPER and 32 bits in XLOPER12, hence the cast to whatever
    // the record declares.
    x.xltype = static_cast<decltype(x.xltype)>(type);
    return O(x);
}

// Goes through a record because an int passed to the constructor becomes a number: O(-3) has type
// xltypeNum, as the numeric conversion test confirms. The integer field is a short in XLOPER, so
// keep w within 16 bits.
template <class O>
O integer(int w)
{
    typename Width<O>::X x{};
    x.xltype = xltypeInt;
    x.val.w = static_cast<decltype(x.val.w)>(w);
    return O(x);
}

template <class O>
O error(int code)
{
    // The wrapper picks the error constructor; the bare code would be taken for a number.
    return O(lumo::xlerr{code});
}

// Exactly the same value: same type, same characters (case included), the same
// bits of a number, the same shape and identical elements.
template <class X>
bool identical(const X& a, const X& b)
{
    // The type decides which member of the union may be read, so it has to agree before anything
    // else is compared. This comparison is deliberately apart from the == under test, which
    // ignores case in text and finds two flows unequal.
    if (a.xltype != b.xltype)
        return false;
    switch (a.xltype) {
    case xltypeNum:
        // Comparing bytes tells 0.0 from -0.0 and finds a NaN equal to one with the same bits. A
        // comparison with == would do the opposite in both cases.
        return std::memcmp(&a.val.num, &b.val.num, sizeof a.val.num) == 0;
    case xltypeStr:
        return lumo::text_view(a) == lumo::text_view(b);
    case xltypeBool:
        return a.val.xbool == b.val.xbool;
    case xltypeErr:
        return a.val.err == b.val.err;
    case xltypeInt:
        return a.val.w == b.val.w;
    case xltypeMulti:
        // Equal shapes make every k below valid in both arrays. Comparing sizes alone would not
        // do: 1 x 2 and 2 x 1 both hold two elements, and 0 x 2 and 2 x 0 both hold none.
        if (rows(a) != rows(b) || columns(a) != columns(b))
            return false;
        for (std::size_t k = 0; k < size(a); ++k) {
            // Elements may be arrays themselves, so the recursion goes as deep as the nesting
            // does.
            if (!identical(lumo::index(a, k), lumo::index(b, k)))
                return false;
        }
        return true;
    case xltypeNil:
    case xltypeMissing:
        return true;
    default:
        return std::memcmp(&a.val, &b.val, sizeof a.val) == 0;
    }
}

// An operation on a copy of value, and the value it must leave.
template <class O>
struct Change {
    const char* what;
    O value;
    std::function<void(O&)> operation;
    O expected;
};

template <class O>
void expect_changes(const std::vector<Change<O>>& cases)
{
    for (const Change<O>& c : cases) {
        // The operation needs a value it may change, while the case stays const. The copy is
        // destroyed at the end of each round, so whatever the operation left in it is released
        // before the next case.
        O v = c.value;
        c.operation(v);
        EXPECT_TRUE(identical(v, c.expected))
            << c.what << ": " << PrintToString(v) << " instead of " << PrintToString(c.expected);
    }
}

// Where a check sits: the source file and the function, which must start with
// scope and end with name (the rest is as the compiler gives it).
struct Where {
    const char* file;
    const char* scope;
    const char* name;
};

// The scope stops at the opening angle bracket so that one entry serves both widths, whose
// function names differ in the template argument.
const Where in_realloc{"lumo/oper.h", "XOPER<", "::realloc"};
const Where in_push_back{"lumo/oper.h", "XOPER<", "::push_back"};
const Where in_append{"lumo/oper.h", "XOPER<", "::append"};
const Where in_strlen{"lumo/traits.h", "lumo::traits<", "::strlen"};
// Element access through v[i] and v(i, j) is expected to fail here as well, so those operators
// have to leave the bounds check to this function.
const Where in_index{"lumo/xloper.h", "lumo::", "::index"};

std::string source_line(const std::string& file, int line)
{
    // Nothing is put between the two parts, so LUMO_SOURCE_ROOT must end in a separator. If the
    // file cannot be opened the result is an empty string, in which expect_failure finds no check,
    // so the test fails rather than passing unnoticed.
    std::ifstream in(std::string(LUMO_SOURCE_ROOT) + file);
    std::string text;
    // Lines count from 1, as in the failure message: n is the number of lines read so far, and
    // text holds the last of them.
    for (int n = 0; n < line && std::getline(in, text);)
        ++n;
    return text;
}

// Runs operation, which must fail with the check condition at where: the
// message names the file relative to the project root, a line of that file
// that holds the check, the function and the condition.
void expect_failure(const std::function<void()>& operation, const Where& where, const std::string& condition)
{
    // The match results below are iterators into this string, so it needs a name and must outlive
    // them.
    const std::string message = failure_of(operation);
    std::smatch part;
    // A dot does not match a line break in this grammar, so each group stays within its own line,
    // and regex_match allows nothing before or after the four lines.
    static const std::regex form("file: (.*)\nline: ([0-9]+)\nfunction: (.*)\nensure: \"(.*)\" failed");
    // A failed ASSERT returns from this helper only. The caller goes on and still compares the
    // value with what it was before.
    ASSERT_TRUE(std::regex_match(message, part, form)) << "message: " << message;
    EXPECT_EQ(part[1].str(), where.file);
    // The search is for the literal source text, so a check in the library must stand on one line,
    // spelled exactly as the condition here. Renaming a variable in such a check means changing
    // the condition in refusals() too.
    EXPECT_NE(source_line(where.file, std::stoi(part[2])).find("ensure(" + condition + ");"), std::string::npos)
        << message;
    std::string function = part[3];
    EXPECT_TRUE(function.starts_with(where.scope) && function.ends_with(where.name)) << function;
    EXPECT_EQ(part[4].str(), condition);
}

template <class O>
class Oper : public ::testing::Test {
};

using Widths = ::testing::Types<OPER, OPER12>;
// Each TYPED_TEST below is instantiated once for either width, with the width as TypeParam.
TYPED_TEST_SUITE(Oper, Widths);

// A failing operation, the value it works on, and the check that must stop it.
template <class O>
struct Refusal {
    const char* what;
    O value;
    std::function<void(O&)> operation;
    Where where;
    const char* condition;
};

template <class O>
std::vector<Refusal<O>> refusals()
{
    // Being constexpr, R and C can be used inside the lambdas below without a capture.
    constexpr std::size_t R = Width<O>::rows;
    constexpr std::size_t C = Width<O>::columns;
    const O number(7.0);
    // The grid holds texts and a nested array, so an operation that released or moved part of the
    // content before its check failed would show in the comparison afterwards.
    const O grid = array<O>(2, 3, {O(1.0), text<O>("b"), O(3.0), O(4.0), array<O>(1, 2, {text<O>("x"), O()}), O(6.0)});
    // One row that is already as wide as allowed: push_back passes its own check for a single row
    // and is stopped only by realloc, when it asks for column C + 1.
    const O full_row(1, C);
    std::vector<Refusal<O>> cases = {
        {"realloc one row too many", grid, [](O& v) { v.realloc(R + 1, 1); }, in_realloc,
         "r <= lumo::limits<X>::maxrows"},
        {"realloc one column too many", grid, [](O& v) { v.realloc(1, C + 1); }, in_realloc,
         "c <= lumo::limits<X>::maxcols"},
        {"rows are checked before columns", number, [](O& v) { v.realloc(R + 1, C + 1); }, in_realloc,
         "r <= lumo::limits<X>::maxrows"},
        {"columns are checked before the type", number, [](O& v) { v.realloc(R, C + 1); }, in_realloc,
         "c <= lumo::limits<X>::maxcols"},
        {"realloc of a number", number, [](O& v) { v.realloc(R, C); }, in_realloc, "xltype == xltypeMulti"},
        {"construct one row too many", number, [](O&) { O(R + 1, 1); }, in_realloc, "r <= lumo::limits<X>::maxrows"},
        {"construct one column too many", number, [](O&) { O(1, C + 1); }, in_realloc,
         "c <= lumo::limits<X>::maxcols"},
        {"resize a number one column too wide", number, [](O& v) { v.resize(1, C + 1); }, in_realloc,
         "c <= lumo::limits<X>::maxcols"},
        {"resize an array one row too high", grid, [](O& v) { v.resize(R + 1, 1); }, in_realloc,
         "r <= lumo::limits<X>::maxrows"},
        {"push_back past the last column", full_row, [](O& v) { v.push_back(O(1.0)); }, in_realloc,
         "c <= lumo::limits<X>::maxcols"},
        {"push_back onto several rows", grid, [](O& v) { v.push_back(text<O>("s")); }, in_push_back, "rows() == 1"},
        {"append to a number", number, [](O& v) { v.append(chars<O>("x").c_str()); }, in_append,
         "xltype == xltypeStr"},
        {"append to an array", grid, [](O& v) { v.append(chars<O>("x").c_str(), 1); }, in_append,
         "xltype == xltypeStr"},
        {"index past a number", number, [](O& v) { v[1]; }, in_index, "i < size(x)"},
        {"index past an array", grid, [](O& v) { v[6]; }, in_index, "i < size(x)"},
        {"constant index past an array", grid, [](O& v) { std::as_const(v)[6]; }, in_index, "i < size(x)"},
        {"row past an array", grid, [](O& v) { v(2, 0); }, in_index, "i < rows(x)"},
        {"row is checked before column", grid, [](O& v) { v(2, 3); }, in_index, "i < rows(x)"},
        {"column past an array", grid, [](O& v) { v(1, 3); }, in_index, "j < columns(x)"},
        {"constant column past an array", grid, [](O& v) { std::as_const(v)(1, 3); }, in_index, "j < columns(x)"},
        {"column past a number", number, [](O& v) { lumo::index(v, 0, 1); }, in_index, "j < columns(x)"},
    };
    // The two widths have different text limits, and the condition in the message names the record
    // type, so these cases cannot be shared.
    if constexpr (std::is_same_v<O, OPER>) {
        const std::string long_text(256, 'x');
        const OPER short_text = text<OPER>("abc");
        // 200 characters and 56 more make 256, one past the limit. Each piece is short enough by
        // itself, so the length check in strlen passes and the one on the sum in append has to
        // catch it.
        const OPER nearly_full = text<OPER>(std::string(200, 'y'));
        // Lambdas that use a local string capture it by value, because the cases are returned and
        // run after this function's locals are gone.
        cases.insert(cases.end(), {
            {"construct a string of 256", number, [=](O&) { OPER(long_text.c_str()); }, in_strlen,
             "n <= limits<XLOPER>::maxchars"},
            {"assign a string of 256", short_text, [=](O& v) { v = long_text.c_str(); }, in_strlen,
             "n <= limits<XLOPER>::maxchars"},
            {"append a string of 256", short_text, [=](O& v) { v.append(long_text.c_str()); }, in_strlen,
             "n <= limits<XLOPER>::maxchars"},
            {"append past 255 in all", nearly_full, [](O& v) { v.append(std::string(56, 'z').c_str()); }, in_append,
             "old + count <= lumo::limits<X>::maxchars"},
        });
    }
    else {
        const Chars<O> long_text(32768, u'x');
        cases.push_back({"construct a wide string of 32768", number, [=](O&) { O(long_text.c_str()); }, in_strlen,
                         "n <= limits<XLOPER12>::maxchars"});
    }
    return cases;
}

TYPED_TEST(Oper, FailedChecksNameTheirPlaceAndLeaveTheValueAsItWas)
{
    for (const auto& c : refusals<TypeParam>()) {
        // Attaches the name of the case to any failure reported inside expect_failure, whose own
        // messages do not carry it.
        SCOPED_TRACE(c.what);
        TypeParam v = c.value;
        expect_failure([&] { c.operation(v); }, c.where, c.condition);
        // The comparison is with the stored case, which the operation never saw, since it worked
        // on the copy v.
        EXPECT_TRUE(identical(v, c.value)) << PrintToString(v);
    }
}

TYPED_TEST(Oper, ReallocAcceptsTheLargestShape)
{
    using O = TypeParam;
    constexpr std::size_t R = Width<O>::rows;
    constexpr std::size_t C = Width<O>::columns;
    O tall(R, 1);
    // Writing and reading the last element shows that the storage really reaches that far, and not
    // just that the recorded shape says so.
    tall(R - 1, 0) = 9.0;
    EXPECT_EQ(tall.rows(), R);
    EXPECT_EQ(static_cast<double>(tall[R - 1]), 9.0);
    O wide(1, 1);
    wide.realloc(1, C);
    wide(0, C - 1) = 8.0;
    EXPECT_EQ(wide.columns(), C);
    EXPECT_EQ(static_cast<double>(wide[C - 1]), 8.0);
    O none(1, 1);
    // A shape without elements still keeps its other dimension: R rows of no columns report R rows
    // and a size of 0.
    none.realloc(R, 0);
    EXPECT_EQ(none.rows(), R);
    EXPECT_EQ(none.size(), 0u);
}

TEST(OperString, NarrowStringsHoldUpTo255Characters)
{
    const std::string longest(255, 'x');
    OPER made(longest.c_str());
    OPER assigned(1.0);
    assigned = longest.c_str();
    OPER appended = text<OPER>(std::string(200, 'x'));
    // The count cuts the source: 55 of its 255 characters are added to the 200 already there,
    // which gives exactly 255. Without the count the sum would be 455 and the append would fail.
    appended.append(longest.c_str(), 55);
    for (const OPER* v : {&made, &assigned, &appended})
        EXPECT_EQ(lumo::text_view(*v), longest);
}

// A nested sample: a text, an array holding a text and a number, a number.
template <class O>
O nested()
{
    // Text appears both at the top level and one level down, so a copy or release that handles
    // only the outer array is caught.
    return array<O>(1, 3, {text<O>("text"), array<O>(2, 1, {text<O>("inner"), O(4.0)}), O(7.0)});
}

TYPED_TEST(Oper, AssignmentReleasesTheOldContentAndToleratesAliasing)
{
    using O = TypeParam;
    const O sample = nested<O>();
    const O inner = array<O>(2, 1, {text<O>("inner"), O(4.0)});
    // In the cases with an own element, the source lives inside the storage that the assignment
    // gives up, so it has to be secured before the old content is released. Storing the whole into
    // its own element must use the value as it was before the write, which yields one extra level
    // of nesting and no cycle.
    expect_changes<O>({
        {"self-assignment", sample, [](O& v) { const O& same = v; v = same; }, sample},
        {"self-move", sample, [](O& v) { O& same = v; v = std::move(same); }, sample},
        {"copy of an own element", sample, [](O& v) { v = v[1]; }, inner},
        {"move of an own element", sample, [](O& v) { v = std::move(v[1]); }, inner},
        {"the whole into an element", sample, [](O& v) { v[1] = v; },
         array<O>(1, 3, {text<O>("text"), sample, O(7.0)})},
        {"a number over a string", text<O>("gone"), [](O& v) { v = 2.5; }, O(2.5)},
        {"a number over a nested array", sample, [](O& v) { v = 2.5; }, O(2.5)},
        {"a text over a nested array", sample, [](O& v) { v = chars<O>("new").c_str(); }, text<O>("new")},
        {"a text over a text", text<O>("old"), [](O& v) { v = chars<O>("newer").c_str(); }, text<O>("newer")},
        {"a nested array over a number", O(1.0), [&](O& v) { v = sample; }, sample},
    });
}

TYPED_TEST(Oper, CopiesAreDeepAndIndependent)
{
    using O = TypeParam;
    const O original = nested<O>();
    O copy(original);
    EXPECT_TRUE(identical(copy, original));
    // Three separate allocations are checked: the array's storage, a text in it, and a text in the
    // nested array. A shallow copy at any of these levels would share a pointer.
    EXPECT_NE(copy.val.array.lparray, original.val.array.lparray);
    EXPECT_NE(copy[0].val.str, original[0].val.str);
    EXPECT_NE(copy[1][0].val.str, original[1][0].val.str);
    copy[1][0] = 1.0;
    copy[0].append(chars<O>("!").c_str());
    // Compared with a freshly built sample, because the copy has been changed at both levels and
    // the original must show neither change.
    EXPECT_TRUE(identical(original, nested<O>())) << PrintToString(original);
}

TYPED_TEST(Oper, MovesHandOverTheContent)
{
    using O = TypeParam;
    O from = nested<O>();
    O to(std::move(from));
    // Reading the source after the move is intended: the move must leave it Nil, so that its
    // destructor has nothing of the handed-over content to free.
    EXPECT_EQ(from.xltype, xltypeNil);
    EXPECT_TRUE(identical(to, nested<O>()));
    O over = text<O>("replaced");
    over = std::move(to);
    EXPECT_EQ(to.xltype, xltypeNil);
    EXPECT_TRUE(identical(over, nested<O>()));
    // No capacity is reserved, so the vector relocates its earlier elements as it grows. The first
    // element goes through every one of those relocations and must come out intact.
    std::vector<O> grown;
    for (int k = 0; k < 100; ++k)
        grown.push_back(nested<O>());
    EXPECT_TRUE(identical(grown.front(), nested<O>()));
}

TYPED_TEST(Oper, ReallocReshapesInLinearOrder)
{
    using O = TypeParam;
    const O pair = array<O>(1, 2, {text<O>("a"), array<O>(1, 1, {text<O>("b")})});
    // Three elements, the most that any case below reads. Source elements take the first places,
    // all of them unless a count is given; after a count, old elements keep their places and new
    // ones are Nil. With a count of 1 on a 1 x 2 array, the result is x followed by the old b.
    const O source[] = {text<O>("x"), array<O>(2, 1, {text<O>("y"), O(1.0)}), O(3.0)};
    const O& x = source[0];
    const O& y = source[1];
    const O& z = source[2];
    const O a = text<O>("a");
    const O b = pair[1];
    // An element keeps its linear position, not its row and column: going from 1 x 2 to 2 x 1
    // moves b from (0, 1) to (1, 0). A count larger than the new size is cut to it, so a count of
    // 3 for a single element takes x alone.
    expect_changes<O>({
        {"grow", pair, [](O& v) { v.realloc(1, 4); }, array<O>(1, 4, {a, b, O(), O()})},
        {"shrink", pair, [](O& v) { v.realloc(1, 1); }, array<O>(1, 1, {a})},
        {"shrink to nothing", pair, [](O& v) { v.realloc(0, 3); }, O(0, 3)},
        {"reshape at the same size", pair, [](O& v) { v.realloc(2, 1); }, array<O>(2, 1, {a, b})},
        {"reshape and grow", pair, [](O& v) { v.realloc(2, 2); }, array<O>(2, 2, {a, b, O(), O()})},
        {"grow from nothing", O(0, 0), [](O& v) { v.realloc(1, 2); }, array<O>(1, 2, {O(), O()})},
        {"source for every element", pair, [&](O& v) { v.realloc(1, 3, source); }, array<O>(1, 3, {x, y, z})},
        {"source reshaped", pair, [&](O& v) { v.realloc(3, 1, source); }, array<O>(3, 1, {x, y, z})},
        {"source for the first two", pair, [&](O& v) { v.realloc(1, 3, source, 2); }, array<O>(1, 3, {x, y, O()})},
        {"source over kept elements", pair, [&](O& v) { v.realloc(1, 2, source, 1); }, array<O>(1, 2, {x, b})},
        {"count beyond the new size", pair, [&](O& v) { v.realloc(1, 1, source, 3); }, array<O>(1, 1, {x})},
    });
}

TYPED_TEST(Oper, ResizeMakesTheValueTheFirstElement)
{
    using O = TypeParam;
    // Unlike realloc, which refuses anything but an array, resize first turns a single value into
    // an element. Arrays keep linear order here too: 2 x 2 cut to 1 x 3 keeps 1, "2" and 3, the
    // last of which was in the second row.
    const O four = array<O>(2, 2, {O(1.0), text<O>("2"), O(3.0), O(4.0)});
    expect_changes<O>({
        {"a number", O(7.0), [](O& v) { v.resize(3, 1); }, array<O>(3, 1, {O(7.0), O(), O()})},
        {"a string", text<O>("s"), [](O& v) { v.resize(1, 2); }, array<O>(1, 2, {text<O>("s"), O()})},
        {"Nil", O(), [](O& v) { v.resize(1, 1); }, array<O>(1, 1, {O()})},
        {"a string to no elements", text<O>("s"), [](O& v) { v.resize(0, 0); }, O(0, 0)},
        {"an array shrinks", four, [](O& v) { v.resize(1, 3); }, array<O>(1, 3, {O(1.0), text<O>("2"), O(3.0)})},
        {"an array grows", four, [](O& v) { v.resize(3, 2); },
         array<O>(3, 2, {O(1.0), text<O>("2"), O(3.0), O(4.0), O(), O()})},
    });
}

TYPED_TEST(Oper, PushBackStacksRowsOrExtendsARow)
{
    using O = TypeParam;
    const O a = text<O>("a");
    const O b = text<O>("b");
    const O c = text<O>("c");
    const O ab_row = array<O>(1, 2, {a, b});
    const O ab_column = array<O>(2, 1, {a, b});
    O ten(1, 10);
    O eleven(1, 11);
    // Both rows hold 0 to 9 in the same places, so after the push the only difference allowed is
    // the eleventh element, c.
    for (std::size_t k = 0; k < 10; ++k)
        ten[k] = eleven[k] = static_cast<double>(k);
    eleven[10] = c;
    auto push = [](const O& x) { return [x](O& v) { v.push_back(x); }; };
    // The cases fix these rules. Nil is replaced by what is pushed. A row of the same width
    // stacks: 1 x 2 onto 1 x 2 gives 2 x 2. Otherwise a row grows sideways by all the new
    // elements, read row by row: 1 x 2 and a 2 x 3 block give 2 + 6 = 8 columns. A single value
    // takes the direction of the array pushed onto it, and two single values form a column.
    expect_changes<O>({
        {"a string onto Nil", O(), push(a), a},
        {"an array onto Nil", O(), push(nested<O>()), nested<O>()},
        {"a string onto a string", a, push(b), ab_column},
        {"Nil onto a number", O(1.0), push(O()), array<O>(2, 1, {O(1.0), O()})},
        {"a string onto a row of ten", ten, push(c), eleven},
        {"a string onto a column", ab_column, push(c), array<O>(3, 1, {a, b, c})},
        {"a row onto a row", ab_row, push(array<O>(1, 2, {c, O(4.0)})), array<O>(2, 2, {a, b, c, O(4.0)})},
        {"a row onto a string", a, push(array<O>(1, 2, {b, c})), array<O>(1, 3, {a, b, c})},
        {"a column onto a string", a, push(array<O>(2, 1, {b, c})), array<O>(3, 1, {a, b, c})},
        {"a block onto a row", ab_row, push(array<O>(2, 3, {c, c, c, c, c, O(9.0)})),
         array<O>(1, 8, {a, b, c, c, c, c, c, O(9.0)})},
        {"a row onto itself", ab_row, [](O& v) { v.push_back(v); }, array<O>(2, 2, {a, b, a, b})},
        {"an own element onto a row", ab_row, [](O& v) { v.push_back(v[0]); }, array<O>(1, 3, {a, b, a})},
        {"an own element onto a column", ab_column, [](O& v) { v.push_back(v[1]); }, array<O>(3, 1, {a, b, b})},
        {"Nil onto itself", O(), [](O& v) { v.push_back(v); }, O()},
    });
}

TYPED_TEST(Oper, AppendAddsCharactersToAString)
{
    using O = TypeParam;
    const O abc = text<O>("abc");
    // A count of 0 stands for the whole text up to its terminator. The lambda keeps only a view,
    // so s must be something that outlives the call, as the literals below do.
    auto append = [](std::string_view s, std::size_t count = 0) {
        return [s, count](O& v) { v.append(chars<O>(s).c_str(), count); };
    };
    // An empty text onto a number changes nothing and does not fail, although refusals() shows
    // that "x" onto a number does: the type is checked only when there is something to add.
    expect_changes<O>({
        {"a whole text", abc, append("def"), text<O>("abcdef")},
        {"a counted part", abc, append("defgh", 2), text<O>("abcde")},
        {"onto the empty string", text<O>(""), append("x"), text<O>("x")},
        {"an empty text", abc, append(""), abc},
        {"an empty text onto a number", O(5.0), append(""), O(5.0)},
        {"its own text", abc,
         [](O& v) {
             // The view points into the very string that is being extended, so the old characters
             // must stay readable until they are copied. A view promises no terminator, which is
             // why its size is passed along.
             auto own = lumo::text_view(v);
             v.append(own.data(), own.size());
         },
         text<O>("abcabc")},
    });
}

TYPED_TEST(Oper, IndexReachesElementsRowByRow)
{
    using O = TypeParam;
    O grid(2, 3);
    for (std::size_t k = 0; k < grid.size(); ++k)
        grid[k] = static_cast<double>(k);
    // The linear index is row * columns + column: (1, 0) is 1 * 3 + 0 = 3, and (1, 2) is 1 * 3 + 2
    // = 5.
    EXPECT_EQ(static_cast<double>(grid(1, 0)), 3.0);
    EXPECT_EQ(static_cast<double>(std::as_const(grid)(1, 2)), 5.0);
    EXPECT_EQ(&grid(0, 2), &grid[2]);
    O number(5.0);
    // A value that is not an array acts as a 1 x 1 array whose only element is the value itself,
    // so the address must be the same and not that of a copy.
    EXPECT_EQ(&lumo::index(number, 0), &number);
    EXPECT_EQ(&lumo::index(std::as_const(number), 0, 0), &number);
    EXPECT_EQ(size(number), 1u);
    using X = typename Width<O>::X;
    // The same access must work on the plain record, without the owning type. Element (1, 1) is 1
    // * 3 + 1 = 4 in linear order.
    const X& record = grid;
    EXPECT_EQ(&lumo::index(record, 1, 1), static_cast<const X*>(&grid[4]));
    // Checks both dimensions at once: 2 rows and 3 columns give 2 * 10 + 3 = 23.
    EXPECT_EQ(rows(record) * 10 + columns(record), 23u);
}

TYPED_TEST(Oper, NumericConversionGivesADoubleForEveryType)
{
    using O = TypeParam;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        O value;
        std::uint32_t type;
        double number;
    };
    // Content decides the number where there is some: a text gives its length and an array its
    // element count, 2 * 3 = 6. Types the conversion does not handle give NaN. The type is
    // compared whole, so a text type with a memory bit set counts as unhandled and its string is
    // not read.
    const Case cases[] = {
        {"a number", O(2.5), xltypeNum, 2.5},
        {"an int as a number", O(-3), xltypeNum, -3},
        {"the empty string", text<O>(""), xltypeStr, 0},
        {"a string", text<O>("abc"), xltypeStr, 3},
        {"a string of 255", text<O>(std::string(255, 'x')), xltypeStr, 255},
        {"TRUE", O(true), xltypeBool, 1},
        {"FALSE", O(false), xltypeBool, 0},
        {"a reference", raw<O>(xltypeRef), xltypeRef, 1},
        {"#N/A", error<O>(xlerrNA), xltypeErr, 0},
        {"#NULL!", error<O>(xlerrNull), xltypeErr, 0},
        {"missing", raw<O>(xltypeMissing), xltypeMissing, 0},
        {"Nil", O(), xltypeNil, 0},
        {"a 2 x 3 array", O(2, 3), xltypeMulti, 6},
        {"an empty array", O(0, 4), xltypeMulti, 0},
        {"an integer", integer<O>(-7), xltypeInt, -7},
        {"a flow", raw<O>(xltypeFlow), xltypeFlow, nan},
        {"a single reference", raw<O>(xltypeSRef), xltypeSRef, nan},
        {"a string with a memory bit", raw<O>(xltypeStr | xlbitDLLFree), xltypeStr | xlbitDLLFree, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value.xltype, c.type);
        double number = static_cast<double>(c.value);
        // NaN is unequal even to itself, so EXPECT_EQ could never pass for these cases.
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(number)) << number;
        }
        else {
            EXPECT_EQ(number, c.number);
        }
    }
}

TYPED_TEST(Oper, EqualityComparesTypeThenContent)
{
    using O = TypeParam;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const O flow = raw<O>(xltypeFlow);
    const O reference = raw<O>(xltypeRef);
    struct Case {
        O a;
        O b;
        bool equal;
    };
    // "[" and "{" differ by 0x20, exactly as "A" and "a" do, and so do the bytes 0xC9 and 0xE9.
    // Folding case by flipping that bit everywhere would make these pairs equal; only ASCII
    // letters may fold. Flows and references are unequal even to an identical copy, while arrays
    // need the same shape as well as equal elements.
    const Case cases[] = {
        {O(1.0), O(1.0), true},
        {O(1.0), O(2.0), false},
        {O(0.0), O(-0.0), true},
        {O(nan), O(nan), false},
        {text<O>("Regex"), text<O>("REGEX"), true},
        {text<O>("abc"), text<O>("abcd"), false},
        {text<O>(""), text<O>(""), true},
        {text<O>("["), text<O>("{"), false},
        {text<O>("\xE9"), text<O>("\xC9"), false},
        {O(true), O(true), true},
        {O(true), O(false), false},
        {error<O>(xlerrNA), error<O>(xlerrNA), true},
        {error<O>(xlerrNA), error<O>(xlerrNull), false},
        {integer<O>(3), integer<O>(3), true},
        {integer<O>(3), integer<O>(-3), false},
        {O(1.0), O(true), false},
        {O(1.0), integer<O>(1), false},
        {O(0.0), O(), false},
        {text<O>("1"), O(1.0), false},
        {O(), O(), true},
        {raw<O>(xltypeMissing), raw<O>(xltypeMissing), true},
        {raw<O>(xltypeMissing), O(), false},
        {flow, flow, false},
        {reference, reference, false},
        {raw<O>(xltypeSRef), raw<O>(xltypeSRef), false},
        {raw<O>(xltypeStr | xlbitDLLFree), raw<O>(xltypeStr | xlbitDLLFree), false},
        {nested<O>(), nested<O>(), true},
        {array<O>(1, 2, {text<O>("A"), O(1.0)}), array<O>(1, 2, {text<O>("a"), O(1.0)}), true},
        {array<O>(1, 2, {text<O>("A"), O(1.0)}), array<O>(1, 2, {text<O>("A"), O(2.0)}), false},
        {array<O>(1, 2, {O(1.0), O(2.0)}), array<O>(2, 1, {O(1.0), O(2.0)}), false},
        {array<O>(1, 1, {nested<O>()}), array<O>(1, 1, {nested<O>()}), true},
        {array<O>(1, 1, {nested<O>()}), array<O>(1, 1, {O(nested<O>()).realloc(1, 2)}), false},
        {O(0, 2), O(0, 2), true},
        {O(0, 2), O(2, 0), false},
    };
    for (const Case& c : cases) {
        // Both directions are checked, since a comparison that looks at only one side's length or
        // shape could answer differently when the operands are swapped.
        EXPECT_EQ(c.a == c.b, c.equal) << PrintToString(c.a) << " == " << PrintToString(c.b);
        EXPECT_EQ(c.b == c.a, c.equal) << PrintToString(c.b) << " == " << PrintToString(c.a);
    }
}

// Values across every type, in ascending order; the values of one inner list
// are equivalent.
template <class O>
std::vector<std::vector<O>> ascending()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Types sort by the numeric value of xltype, which is why integers come after arrays and Nil.
    // Text folds to lower case: "a" and "A" both sort as 0x61, after "[" (0x5B) and "_" (0x5F).
    // The texts of 130 and 200 characters have lengths that would turn negative in a signed byte.
    // NaNs are equivalent here although == finds them unequal, and so are all arrays, whatever
    // their shape.
    return {
        {O(-inf)},
        {O(-1.5)},
        {O(0.0), O(-0.0)},
        {O(5.0)},
        {O(inf)},
        {O(nan), O(-nan)},
        {text<O>("")},
        {text<O>("[")},
        {text<O>("_")},
        {text<O>("a"), text<O>("A")},
        {text<O>(std::string(130, 'a'))},
        {text<O>(std::string(200, 'A'))},
        {text<O>("abc"), text<O>("ABC"), text<O>("aBc")},
        {text<O>("ABCD")},
        {text<O>("Regex"), text<O>("REGEX")},
        {text<O>("REGEX.MATCH")},
        {text<O>("Z"), text<O>("z")},
        {text<O>("\xC9")},
        {text<O>("\xE9")},
        {O(false)},
        {O(true)},
        {raw<O>(xltypeRef), raw<O>(xltypeRef)},
        {error<O>(xlerrNull)},
        {error<O>(xlerrDiv0)},
        {error<O>(xlerrNA)},
        {raw<O>(xltypeFlow), raw<O>(xltypeFlow)},
        {O(0, 0), O(1, 1), nested<O>()},
        {raw<O>(xltypeMissing), raw<O>(xltypeMissing)},
        {O(), O()},
        {raw<O>(xltypeSRef), raw<O>(xltypeSRef)},
        {integer<O>(-3)},
        {integer<O>(0)},
        {integer<O>(4)},
        {raw<O>(xltypeStr | xlbitDLLFree)},
    };
}

TYPED_TEST(Oper, OrderingSortsByTypeThenFoldedContent)
{
    const auto classes = ascending<TypeParam>();
    for (std::size_t i = 0; i < classes.size(); ++i) {
        for (std::size_t j = 0; j < classes.size(); ++j) {
            for (const auto& a : classes[i]) {
                // One condition covers three demands: earlier lists sort before later ones, later
                // ones never before earlier ones, and members of the same list, where i equals j,
                // never before each other.
                for (const auto& b : classes[j])
                    EXPECT_EQ(a < b, i < j) << PrintToString(a) << " < " << PrintToString(b);
            }
        }
    }
}

TYPED_TEST(Oper, OrderingIsAStrictWeakOrdering)
{
    std::vector<TypeParam> values;
    for (const auto& equivalent : ascending<TypeParam>())
        values.insert(values.end(), equivalent.begin(), equivalent.end());
    // Equivalence must carry over from pair to pair, which a plain < on doubles breaks: 1 and NaN
    // would be equivalent, NaN and 2 as well, yet 1 < 2. Sorted containers rely on this property.
    auto equivalent = [](const TypeParam& a, const TypeParam& b) { return !(a < b) && !(b < a); };
    for (const auto& a : values) {
        EXPECT_FALSE(a < a) << PrintToString(a);
        for (const auto& b : values) {
            if (a < b) {
                EXPECT_FALSE(b < a) << PrintToString(a) << " and " << PrintToString(b);
            }
            for (const auto& c : values) {
                if (a < b && b < c) {
                    EXPECT_TRUE(a < c)
                        << PrintToString(a) << " < " << PrintToString(b) << " < " << PrintToString(c);
                }
                if (equivalent(a, b) && equivalent(b, c)) {
                    EXPECT_TRUE(equivalent(a, c))
                        << PrintToString(a) << " ~ " << PrintToString(b) << " ~ " << PrintToString(c);
                }
            }
        }
    }
}

TEST(OperOrdering, KeysThatDifferInCaseFallTogether)
{
    std::map<OPER, int> count;
    // A map keeps the key that was inserted first and only counts later equivalents. "regex" comes
    // before "REGEX" and "Regex", so it is the spelling that remains, with a count of 3.
    for (const char* category : {"Regex Format", "regex", "Alpha", "REGEX", "regex format", "Regex"})
        ++count[OPER(category)];
    std::vector<std::pair<std::string, int>> seen;
    for (const auto& [key, n] : count)
        seen.emplace_back(lumo::text_view(key), n);
    // "regex" precedes "Regex Format" because, once case is folded, it is a prefix of it, and the
    // shorter text sorts first.
    const std::vector<std::pair<std::string, int>> expected = {{"Alpha", 1}, {"regex", 3}, {"Regex Format", 2}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
