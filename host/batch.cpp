#include "host/batch.h"

#include <string>

#include "host/value_text.h"

namespace host {

void run_batch(const formula::Node& formula, std::istream& lines, std::FILE* out, const Registrations& registrations,
               Allocations& allocations)
{
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        OPER cell = text_value<XLOPER>(line);
        OPER result = evaluate(formula, {registrations, allocations, {batch_cell, &cell}});
        std::string text = cell_text(result, '\t', '\t');
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), out);
    }
}

}  // namespace host
