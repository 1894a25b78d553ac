/*
 * Builds the definition table row by row, hands it to Excel's dialog box function and keeps the
 * returned table, whose results are read by the row that Add answered.
 */
#include "lumo/dialog.h"

namespace lumo {

Dialog::Dialog(const char* title, int x, int y, int width, int height) : table_(1, 7)
{
    table_(0, text_column) = title;
    const int numbers[] = {x, y, width, height};
    for (std::size_t k = 0; k < 4; ++k)
        table_(0, k + 1) = numbers[k];
}

std::size_t Dialog::Add(int item, int x, int y, int width, int height)
{
    std::size_t row = table_.rows();
    table_.resize(row + 1, 7);
    table_(row, 0) = item;
    const int numbers[] = {x, y, width, height};
    for (std::size_t k = 0; k < 4; ++k) {
        if (numbers[k] != 0)
            table_(row, k + 1) = numbers[k];
    }
    return row;
}

OPER Dialog::Show()
{
    result_ = Excel(xlfDialogBox, table_).value();
    const OPER& first = result_[0];
    // At seven columns a row, flat index 6 is row 0's value cell, read only when the first cell is
    // empty.
    return first == OPER() ? result_[value_column] : first;
}

const OPER& Dialog::result(std::size_t row) const
{
    return result_.xltype == xltypeMulti ? result_(row, value_column) : result_;
}

}  // namespace lumo
