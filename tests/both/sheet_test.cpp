// An answer's extent against a sheet's, counted without wrapping in every build: past a sheet's rows or columns
// it is refused as larger than a sheet; within them, a 32-bit process refuses what it cannot address, which a
// 64-bit one can.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "lumo/sheet.h"

namespace {

// The text of the refusal; empty when the answer may be made.
std::string refusal(std::uint64_t rows, std::uint64_t columns)
{
    try {
        lumo::ensure_on_a_sheet(rows, columns);
        return "";
    }
    catch (const std::length_error& e) {
        return e.what();
    }
}

TEST(Sheet, AnAnswerPastASheetsRowsOrColumnsIsRefusedByItsExtent)
{
    EXPECT_EQ(refusal(1048577, 1), "The answer of 1048577 rows and 1 columns is larger than a sheet.");
    EXPECT_EQ(refusal(1, 16385), "The answer of 1 rows and 16385 columns is larger than a sheet.");
    EXPECT_EQ(refusal(4295000000, 1), "The answer of 4295000000 rows and 1 columns is larger than a sheet.");
    EXPECT_EQ(refusal(std::uint64_t{1} << 34, 1), "The answer of 17179869184 rows and 1 columns is larger than a sheet.")
        << "a 32-bit count of it would be 0";
    EXPECT_EQ(refusal(1048576, 1), "") << "a whole column";
    EXPECT_EQ(refusal(1, 16384), "") << "a whole row";
    EXPECT_EQ(refusal(0, 0), "");
}

TEST(Sheet, AnAnswerWithinASheetIsRefusedOnlyWhereTheProcessCannotAddressIt)
{
    const bool narrow = sizeof(void*) == 4;
    for (auto [rows, columns] : {std::pair<std::uint64_t, std::uint64_t>{1048576, 16384}, {1000000, 4295}}) {
        const std::string extent = std::to_string(rows) + " rows and " + std::to_string(columns) + " columns";
        EXPECT_EQ(refusal(rows, columns), narrow ? "The answer of " + extent + " is larger than a 32-bit process can "
                                                                              "address."
                                                 : "")
            << extent;
    }
    EXPECT_EQ(refusal(1048576, 256), narrow ? "The answer of 1048576 rows and 256 columns is larger than a 32-bit "
                                              "process can address."
                                            : "")
        << "a 32-bit count of 2^28 elements does not wrap, but their bytes would";
    EXPECT_EQ(refusal(1048576, 8), "") << "in every build";
}

}  // namespace
