// A dialog box run by Excel: a definition table of seven columns, one row per
// item (row 0 is the dialog itself), and the table Excel hands back.
#pragma once

#include <cstddef>

#include "lumo/excel.h"
#include "lumo/oper.h"

namespace lumo {

class Dialog {
public:
    static constexpr std::size_t text_column = 5;
    static constexpr std::size_t value_column = 6;

    // The dialog itself, at the position and of the size given.
    Dialog(const char* title, int x, int y, int width, int height);

    // Appends an item; a position or size of 0 is left for Excel to choose.
    // Answers the item's row.
    std::size_t Add(int item, int x, int y, int width, int height);

    OPER& operator()(std::size_t row, std::size_t column) { return table_(row, column); }
    const OPER& table() const { return table_; }

    // Runs the dialog; answers the chosen item: the button's row on OK, FALSE
    // on Cancel.
    OPER Show();

    // An item's result after Show (the whole result when it is not a table).
    const OPER& result(std::size_t row) const;

private:
    OPER table_;
    OPER result_;
};

}  // namespace lumo
