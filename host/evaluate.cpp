#include "host/evaluate.h"

#include <optional>
#include <vector>

#include "host/marshal.h"
#include "host/value_text.h"

namespace host {

namespace {

struct Evaluator {
    const Workbook& workbook;

    OPER operator()(const formula::Number& n) const { return OPER(n.value); }

    OPER operator()(const formula::Text& t) const { return text_value<XLOPER>(t.value); }

    OPER operator()(const formula::Logical& l) const { return OPER(l.value); }

    OPER operator()(const formula::Name& n) const
    {
        if (workbook.cell.value && same_text(n.name, workbook.cell.name))
            return *workbook.cell.value;
        return error<XLOPER>(xlerrName);
    }

    OPER operator()(const formula::Omitted&) const { return missing<XLOPER>(); }

    OPER operator()(const formula::Call& c) const
    {
        const Registration* function = workbook.registrations.function(c.function, 1);
        if (!function)
            return error<XLOPER>(xlerrName);
        std::vector<OPER> values;
        for (const formula::Node& argument : c.arguments)
            values.push_back(evaluate(argument, workbook));
        return call_registered(*function, values, workbook.allocations);
    }

    OPER operator()(const formula::Sum& s) const
    {
        double total = 0;
        for (const formula::Node& term : s.terms) {
            OPER value = evaluate(term, workbook);
            if (value.xltype == xltypeErr)
                return value;
            auto number = number_of(value);
            if (!number)
                return error<XLOPER>(xlerrValue);
            total += *number;
        }
        return OPER(total);
    }
};

}  // namespace

OPER evaluate(const formula::Node& node, const Workbook& workbook)
{
    return std::visit(Evaluator{workbook}, node.value);
}

}  // namespace host
