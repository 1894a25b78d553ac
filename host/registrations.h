// What a formula's function names stand for: what the add-ins registered with
// xlfRegister, one entry per module and procedure, with the texts that Excel's
// function wizard shows, and the names of the functions Excel has built in.
// Entries are shared and never change once entered (a change enters a new
// one), so that a recalculation thread can keep the one it found while the
// main thread registers; the lists themselves are locked.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Its texts in UTF-8, whichever width registered it.
struct Registration {
    double id = 0;
    bool active = false;
    bool wide = false;         // registered through the wide callback
    bool thread_safe = false;  // its type text carries the mark '$'
    std::size_t call = 0;      // position of the xlfRegister call in the call log
    void* address = nullptr;
    // The module's xlAutoFree (narrow) or xlAutoFree12 (wide), for the
    // results it marks xlbitDLLFree; null when it exports none.
    void* auto_free = nullptr;
    std::string module;
    std::string procedure;
    std::string type_text;
    std::string function_text;
    std::string argument_text;
    double macro_type = 1;
    std::string category;
    std::string help_topic;
    std::string function_help;
    std::vector<std::string> argument_help;
};

using Entry = std::shared_ptr<const Registration>;

class Registrations {
public:
    // Enters a registration and answers its register id: a module and
    // procedure registered before keep their id and take the new texts.
    double add(Registration registration);

    // The registration of a module (its path, without regard to case) and
    // procedure; null when there is none.
    Entry find(std::string_view module, std::string_view procedure) const;

    // The active registration with a function text (without regard to case)
    // and macro type; null when there is none.
    Entry function(std::string_view function_text, double macro_type) const;

    // Deactivates a registration; false for an id that is not active.
    bool unregister(double id);

    // Deactivates every registration of a module that is being unloaded.
    void unload(std::string_view module);

    std::vector<Entry> all() const;

    // A function Excel has built in: a formula's call of it is Excel's own,
    // whatever an add-in registers by that name.
    void add_built_in(std::string name);

    // The built-in function's name as it was given, for a name without regard
    // to case; none when Excel has no such function.
    std::optional<std::string> built_in(std::string_view name) const;

    // Forgets the registrations and the built-in functions.
    void clear();

private:
    // Replaces an entry by a copy without its active mark.
    static void deactivate(Entry& entry);

    mutable std::mutex mutex_;
    std::vector<Entry> registrations_;
    std::vector<std::string> built_ins_;
    double next_id_ = 1;
};

}  // namespace host
