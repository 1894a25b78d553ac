#include "host/registrations.h"

#include "host/value_text.h"

namespace host {

double Registrations::add(Registration registration)
{
    registration.active = true;
    for (Registration& known : registrations_) {
        if (same_text(known.module, registration.module) && known.procedure == registration.procedure) {
            registration.id = known.id;
            known = std::move(registration);
            return known.id;
        }
    }
    registration.id = next_id_++;
    registrations_.push_back(std::move(registration));
    return registrations_.back().id;
}

const Registration* Registrations::find(std::string_view module, std::string_view procedure) const
{
    for (const Registration& known : registrations_) {
        if (same_text(known.module, module) && known.procedure == procedure)
            return &known;
    }
    return nullptr;
}

const Registration* Registrations::function(std::string_view function_text, double macro_type) const
{
    for (const Registration& known : registrations_) {
        if (known.active && known.macro_type == macro_type && same_text(known.function_text, function_text))
            return &known;
    }
    return nullptr;
}

bool Registrations::unregister(double id)
{
    for (Registration& known : registrations_) {
        if (known.id == id && known.active) {
            known.active = false;
            return true;
        }
    }
    return false;
}

void Registrations::unload(std::string_view module)
{
    for (Registration& known : registrations_) {
        if (same_text(known.module, module))
            known.active = false;
    }
}

void Registrations::clear()
{
    registrations_.clear();
    next_id_ = 1;
}

}  // namespace host
