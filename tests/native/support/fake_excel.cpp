/*
 * Supplies the fake platform's answers and the helpers that read back what was asked.
 * act_like_excel installs one function that answers by function number; alert texts go to the
 * shared list behind alerts(), and calls_of filters the platform's own record.
 */
#include "fake_excel.h"

#include <cmath>
#include <cstdio>

namespace fake {

std::vector<std::string>& alerts()
{
    static std::vector<std::string> texts;
    return texts;
}

std::string text_of(const XLOPER& x)
{
    if (x.xltype == xltypeStr)
        return std::string(lumo::text_view(x));
    if (x.xltype == xltypeNum) {
        char digits[32];
        // Fifteen significant digits without trailing zeros, so 7.0 becomes "7".
        std::snprintf(digits, sizeof digits, "%.15g", x.val.num);
        return digits;
    }
    return "";
}

std::vector<Call> calls_of(int xlfn)
{
    std::vector<Call> found;
    for (const Call& call : platform().calls) {
        if (call.xlfn == xlfn)
            found.push_back(call);
    }
    return found;
}

void act_like_excel(const std::string& refused_procedure)
{
    // The list outlives a test, so installing the answers also empties it.
    alerts().clear();
    // The counter belongs to the installed function, so ids start at 1 again with each
    // installation.
    platform().answer = [refused_procedure, next_id = 1.0](int xlfn, XLOPER* result, int count,
                                                           XLOPER** opers) mutable {
        // TRUE is the answer unless a case below overwrites it.
        result->xltype = xltypeBool;
        result->val.xbool = 1;
        switch (xlfn) {
        case xlGetName:
            result->xltype = xltypeStr;
            result->val.str = excel_string(addin_path);
            break;
        case xlfConcatenate: {
            std::string text;
            for (int i = 0; i < count; ++i)
                text += text_of(*opers[i]);
            result->xltype = xltypeStr;
            result->val.str = excel_string(text);
            break;
        }
        case xlfRegister:
            if (text_of(*opers[1]) == refused_procedure) {
                // A refusal is an error value in a call that itself succeeds, unlike a failing
                // return code.
                result->xltype = xltypeErr;
                result->val.err = xlerrValue;
            }
            else {
                result->xltype = xltypeNum;
                result->val.num = next_id++;
            }
            break;
        case xlfRegisterId:
            result->xltype = xltypeNum;
            result->val.num = 7;
            break;
        case xlcAlert:
            alerts().push_back(text_of(*opers[0]));
            break;
        case xlfEvaluate:
            result->xltype = xltypeErr;
            result->val.err = xlerrName;
            break;
        default:
            break;
        }
        return xlretSuccess;
    };
}

}  // namespace fake
