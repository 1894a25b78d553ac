/*
 * Keeps the table of registered functions and the list of built-in names behind one mutex, which
 * each public method holds for its whole run. Entries are immutable shared objects, so a change
 * swaps the pointer in its slot and a reader keeps the entry it already holds. Unregistering and
 * unloading only clear the active mark, so a later add finds the slot and reuses its id.
 */
#include "host/registrations.h"

#include "host/value_text.h"

namespace host {

double Registrations::add(Registration registration)
{
    std::lock_guard lock(mutex_);
    registration.active = true;
    for (Entry& known : registrations_) {
        // The module compares without regard to case, the procedure exactly. Inactive entries
        // match too.
        if (same_text(known->module, registration.module) && known->procedure == registration.procedure) {
            registration.id = known->id;
            // The id is copied first because this assignment drops the slot's old entry.
            known = std::make_shared<const Registration>(std::move(registration));
            return known->id;
        }
    }
    registration.id = next_id_++;
    registrations_.push_back(std::make_shared<const Registration>(std::move(registration)));
    return registrations_.back()->id;
}

Entry Registrations::find(std::string_view module, std::string_view procedure) const
{
    std::lock_guard lock(mutex_);
    for (const Entry& known : registrations_) {
        if (same_text(known->module, module) && known->procedure == procedure)
            return known;
    }
    return nullptr;
}

Entry Registrations::function(std::string_view function_text, double macro_type) const
{
    std::lock_guard lock(mutex_);
    for (const Entry& known : registrations_) {
        // The first match in slot order wins, and re-registering keeps a slot's place.
        if (known->active && known->macro_type == macro_type && same_text(known->function_text, function_text))
            return known;
    }
    return nullptr;
}

bool Registrations::unregister(double id)
{
    std::lock_guard lock(mutex_);
    for (Entry& known : registrations_) {
        if (known->id == id && known->active) {
            deactivate(known);
            return true;
        }
    }
    return false;
}

void Registrations::unload(std::string_view module)
{
    std::lock_guard lock(mutex_);
    for (Entry& known : registrations_) {
        if (known->active && same_text(known->module, module))
            deactivate(known);
    }
}

std::vector<Entry> Registrations::all() const
{
    std::lock_guard lock(mutex_);
    return registrations_;
}

void Registrations::add_built_in(std::string name)
{
    std::lock_guard lock(mutex_);
    built_ins_.push_back(std::move(name));
}

std::optional<std::string> Registrations::built_in(std::string_view name) const
{
    std::lock_guard lock(mutex_);
    for (const std::string& known : built_ins_) {
        if (same_text(known, name))
            return known;
    }
    return std::nullopt;
}

void Registrations::clear()
{
    std::lock_guard lock(mutex_);
    // Ids start again at 1, so an id from before the call may then name another registration.
    registrations_.clear();
    built_ins_.clear();
    next_id_ = 1;
}

// The caller must hold the mutex; locking it here again would be undefined.
void Registrations::deactivate(Entry& entry)
{
    Registration copy = *entry;
    copy.active = false;
    entry = std::make_shared<const Registration>(std::move(copy));
}

}  // namespace host
