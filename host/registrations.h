// What the add-ins registered with xlfRegister: one entry per module and
// procedure, with the texts that Excel's function wizard shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct Registration {
    double id = 0;
    bool active = false;
    std::size_t call = 0;  // position of the xlfRegister call in the call log
    void* address = nullptr;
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

class Registrations {
public:
    // Enters a registration and answers its register id: a module and
    // procedure registered before keep their id and take the new texts.
    double add(Registration registration);

    // The registration of a module (its path, without regard to case) and procedure.
    const Registration* find(std::string_view module, std::string_view procedure) const;

    // The active registration with a function text (without regard to case) and macro type.
    const Registration* function(std::string_view function_text, double macro_type) const;

    // Deactivates a registration; false for an id that is not active.
    bool unregister(double id);

    // Deactivates every registration of a module that is being unloaded.
    void unload(std::string_view module);

    const std::vector<Registration>& all() const { return registrations_; }

    void clear();

private:
    std::vector<Registration> registrations_;
    double next_id_ = 1;
};

}  // namespace host
