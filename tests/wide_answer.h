// A wide twin's answer as one text to compare: its type, then its text, its
// logical value or error code, or its elements; the answer given back as
// Excel gives it back.
#pragma once

#include <string>

#include "lumo/returned.h"
#include "lumo/xloper.h"

// The record's type and content, without its memory bits.
inline std::u16string answer_text(XLOPER12 value)
{
    value.xltype &= ~xlbitDLLFree;
    std::u16string text(1, static_cast<char16_t>(value.xltype));
    if (value.xltype == xltypeStr)
        text += lumo::text_view(value);
    else if (value.xltype == xltypeBool || value.xltype == xltypeErr)
        text += static_cast<char16_t>(value.xltype == xltypeBool ? value.val.xbool : value.val.err);
    else if (value.xltype == xltypeMulti)
        for (std::size_t i = 0; i < size(value); ++i) {
            text += u'|';
            text += answer_text(lumo::index(value, i));
        }
    return text;
}

inline std::u16string taken(XLOPER12* answer)
{
    std::u16string text = answer_text(*answer);
    xlAutoFree12(answer);
    return text;
}
