/*
 * Computes a parsed formula's value by visiting its nodes recursively. Function names are looked
 * up either during evaluation or beforehand by resolve(), whose result can then serve many
 * evaluations. That result is keyed by the addresses of the call nodes, so the tree must stay in
 * place, unchanged, as long as it is used. Unknown names and unusable terms become error values in
 * the result.
 */
#include "host/evaluate.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "host/marshal.h"
#include "host/value_text.h"

namespace host {

namespace {

struct Evaluator {
    const Workbook& workbook;

    OPER12 operator()(const formula::Number& n) const { return OPER12(n.value); }

    OPER12 operator()(const formula::Text& t) const { return text_value<XLOPER12>(t.value); }

    OPER12 operator()(const formula::Logical& l) const { return OPER12(l.value); }

    OPER12 operator()(const formula::Name& n) const
    {
        if (const XLOPER12* cell = named_cell(n))
            return OPER12(*cell);
        return error<XLOPER12>(xlerrName);
    }

    OPER12 operator()(const formula::Omitted&) const { return missing<XLOPER12>(); }

    OPER12 operator()(const formula::Array& a) const
    {
        // The first row sets the width, so there must be one, and no later row may be longer.
        OPER12 array = sheet_array<XLOPER12>(a.rows.size(), a.rows.front().size());
        for (std::size_t i = 0; i < a.rows.size(); ++i) {
            for (std::size_t j = 0; j < a.rows[i].size(); ++j)
                array(i, j) = evaluate(a.rows[i][j], workbook);
        }
        return array;
    }

    OPER12 operator()(const formula::Call& c) const
    {
        // A built-in name is answered before its arguments are evaluated, so functions nested in
        // them are not called.
        if (std::optional<std::string> name = built_in(c))
            return text_value<XLOPER12>(*name + " (built in)");
        // Keeps the entry for as long as the raw pointer below is in use.
        Entry looked_up;
        const Registration* function = nullptr;
        if (workbook.resolved) {
            // An unregistered name is present with a null pointer, which becomes #NAME? below;
            // at() throws for a call that was not resolved from this tree.
            function = workbook.resolved->by_call.at(&c);
        }
        else {
            looked_up = workbook.registrations.function(c.function, 1);
            function = looked_up.get();
        }
        if (!function)
            return error<XLOPER12>(xlerrName);
        // Reserved, so that the values' addresses stay where they are.
        std::vector<OPER12> evaluated;
        evaluated.reserve(c.arguments.size());
        std::vector<const XLOPER12*> values;
        for (const formula::Node& argument : c.arguments) {
            const auto* name = std::get_if<formula::Name>(&argument.value);
            const XLOPER12* cell = name ? named_cell(*name) : nullptr;
            // The cell is passed by its own address, without a copy; other arguments live in
            // evaluated until the call is over.
            values.push_back(cell ? cell : &evaluated.emplace_back(evaluate(argument, workbook)));
        }
        if (!workbook.escape)
            return call_registered(*function, values, workbook.allocations, workbook.time_in_addin);
        // The clock starts after the arguments are evaluated, so in F(G(1)) the call of G has
        // returned before that of F begins.
        const Escape::clock::time_point began = workbook.escape->call_began();
        OPER12 result = call_registered(*function, values, workbook.allocations, workbook.time_in_addin);
        workbook.escape->call_returned(began);
        return result;
    }

    OPER12 operator()(const formula::Sum& s) const
    {
        double total = 0;
        for (const formula::Node& term : s.terms) {
            OPER12 value = evaluate(term, workbook);
            // The first error ends the sum and is its value; later terms are not evaluated. A term
            // that gives no number makes it #VALUE! instead.
            if (value.xltype == xltypeErr)
                return value;
            auto number = number_of(value);
            if (!number)
                return error<XLOPER12>(xlerrValue);
            total += *number;
        }
        return OPER12(total);
    }

    std::optional<std::string> built_in(const formula::Call& c) const
    {
        if (!workbook.resolved)
            return workbook.registrations.built_in(c.function);
        auto found = workbook.resolved->built_in.find(&c);
        if (found == workbook.resolved->built_in.end())
            return std::nullopt;
        return found->second;
    }

    const XLOPER12* named_cell(const formula::Name& n) const
    {
        return workbook.cell.value && same_text(n.name, workbook.cell.name) ? workbook.cell.value : nullptr;
    }
};

struct Resolver {
    const Registrations& registrations;
    Resolved& resolved;

    void operator()(const formula::Call& c) const
    {
        // The arguments stay unresolved, since the evaluator answers a built-in without visiting
        // them.
        if (std::optional<std::string> name = registrations.built_in(c.function)) {
            resolved.built_in[&c] = std::move(*name);
            return;
        }
        Entry function = registrations.function(c.function, 1);
        resolved.by_call[&c] = function.get();
        // by_call has only raw pointers, so held must own the entries. The pointer is taken above,
        // before the move empties the entry.
        if (function)
            resolved.held.push_back(std::move(function));
        all(c.arguments);
    }

    void operator()(const formula::Sum& s) const { all(s.terms); }

    // Takes the node types without an overload of their own; nothing beneath them is looked up.
    void operator()(const auto&) const {}

    void all(const std::vector<formula::Node>& nodes) const
    {
        for (const formula::Node& node : nodes)
            std::visit(*this, node.value);
    }
};

}  // namespace

Resolved resolve(const formula::Node& node, const Registrations& registrations)
{
    Resolved resolved;
    std::visit(Resolver{registrations, resolved}, node.value);
    return resolved;
}

OPER12 evaluate(const formula::Node& node, const Workbook& workbook)
{
    return std::visit(Evaluator{workbook}, node.value);
}

bool thread_safe(const Resolved& resolved)
{
    // Unregistered names do not count against the formula, as they yield #NAME? without a call,
    // nor do built-ins, which are not in by_call. A formula with no calls is thread-safe.
    return std::all_of(resolved.by_call.begin(), resolved.by_call.end(),
                       [](const auto& call) { return !call.second || call.second->thread_safe; });
}

}  // namespace host
