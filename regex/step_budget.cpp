/*
 * Ends a call through exceptions that quote the budget's limits, and polls for an interruption
 * when check() has counted down.
 */
#include "regex/step_budget.h"

#include <string>

#include "lumo/interruption.h"

namespace regex {

void StepBudget::poll()
{
    // Rearmed first, so the count is whole even if the check throws.
    checks_before_poll_ = poll_checks;
    lumo::Interruption::check_current();
}

void StepBudget::out_of_steps() const
{
    throw budget_exhausted("The pattern takes too long on this text: matching gave up after " +
                           std::to_string(steps_) + " steps.");
}

void StepBudget::out_of_stack() const
{
    throw stack_exhausted("The pattern is too complex for this text: matching gave up after using " +
                           std::to_string(depth_ / 1024) + " KB of stack.");
}

}  // namespace regex
