#include "host/listing.h"

#include <algorithm>
#include <vector>

#include "host/value_text.h"
#include "lumo/oper.h"

namespace host {

namespace {

// Excel's wizard takes the argument names from the argument text, split at commas.
std::vector<std::string> argument_names(const std::string& argument_text)
{
    std::vector<std::string> names;
    if (trimmed(argument_text).empty())
        return names;
    std::size_t start = 0;
    for (std::size_t comma; (comma = argument_text.find(',', start)) != std::string::npos; start = comma + 1)
        names.emplace_back(trimmed(std::string_view(argument_text).substr(start, comma - start)));
    names.emplace_back(trimmed(std::string_view(argument_text).substr(start)));
    return names;
}

// Texts in the order of their copies with A to Z folded to a to z, compared
// byte by byte as unsigned values (a text before its longer continuations).
bool folded_less(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char c, char d) {
        return static_cast<unsigned char>(lumo::fold(c)) < static_cast<unsigned char>(lumo::fold(d));
    });
}

// By category, then by name, both without regard to case.
bool wizard_order(const Registration* a, const Registration* b)
{
    if (!same_text(a->category, b->category))
        return folded_less(a->category, b->category);
    return folded_less(a->function_text, b->function_text);
}

void describe_function(const Registration& f, std::string& out)
{
    std::vector<std::string> names = argument_names(f.argument_text);
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    out += f.function_text + "(" + joined + ")\n";
    out += "  Category: " + f.category + "\n";
    out += "  Help: " + f.function_help + "\n";
    std::size_t arguments = std::max(names.size(), f.argument_help.size());
    for (std::size_t i = 0; i < arguments; ++i) {
        std::string name = i < names.size() ? names[i] : "Argument " + std::to_string(i + 1);
        std::string help = i < f.argument_help.size() ? f.argument_help[i] : std::string();
        out += "  " + name + ": " + help + "\n";
    }
    out += "  Help topic: " + f.help_topic + "\n";
}

}  // namespace

std::string function_wizard(const Registrations& registrations)
{
    std::vector<Entry> all = registrations.all();
    std::vector<const Registration*> functions;
    std::vector<const Registration*> commands;
    for (const Entry& r : all) {
        if (!r->active || r->function_text.empty())
            continue;
        if (r->macro_type == 1)
            functions.push_back(r.get());
        else if (r->macro_type == 2)
            commands.push_back(r.get());
    }
    std::stable_sort(functions.begin(), functions.end(), wizard_order);
    std::string out;
    for (const Registration* f : functions)
        describe_function(*f, out);
    for (const Registration* c : commands)
        out += c->function_text + " (command)\n";
    return out;
}

}  // namespace host
