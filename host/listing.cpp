#include "host/listing.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace host {

namespace {

std::string trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return std::string(text);
}

// Excel's wizard takes the argument names from the argument text, split at commas.
std::vector<std::string> argument_names(const std::string& argument_text)
{
    std::vector<std::string> names;
    if (trimmed(argument_text).empty())
        return names;
    std::size_t start = 0;
    for (std::size_t comma; (comma = argument_text.find(',', start)) != std::string::npos; start = comma + 1)
        names.push_back(trimmed(std::string_view(argument_text).substr(start, comma - start)));
    names.push_back(trimmed(std::string_view(argument_text).substr(start)));
    return names;
}

std::string folded(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool wizard_order(const Registration* a, const Registration* b)
{
    return std::pair(folded(a->category), folded(a->function_text)) <
           std::pair(folded(b->category), folded(b->function_text));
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
    std::vector<const Registration*> functions;
    std::vector<const Registration*> commands;
    for (const Registration& r : registrations.all()) {
        if (!r.active || r.function_text.empty())
            continue;
        if (r.macro_type == 1)
            functions.push_back(&r);
        else if (r.macro_type == 2)
            commands.push_back(&r);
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
