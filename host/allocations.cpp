/*
 * Turns the blocks still held and the bad xlFrees noted so far into lines of text, leaks first.
 */
#include "host/allocations.h"

#include <algorithm>

#include "host/value_text.h"

namespace host {

namespace {

template <class X>
std::string describe(const XOPER<X>& value)
{
    if (value.xltype == xltypeMulti)
        return "a " + std::to_string(value.rows()) + " x " + std::to_string(value.columns()) + " array";
    return "the text \"" + value_text(value).value_or(std::string()) + "\"";
}

}  // namespace

std::vector<std::string> Allocations::report() const
{
    // Held to the end, since the pointers gathered below point into blocks_ and a concurrent free
    // would erase what they point at.
    std::lock_guard lock(mutex_);
    std::vector<const Block*> outstanding;
    for (const auto& entry : blocks_)
        outstanding.push_back(&entry.second);
    // The map runs by address, so sorting by order restores the sequence of handing out.
    std::sort(outstanding.begin(), outstanding.end(), [](const Block* a, const Block* b) { return a->order < b->order; });
    std::vector<std::string> lines;
    for (const Block* held : outstanding) {
        std::string what = std::visit([](const auto& value) { return describe(value); }, held->value);
        lines.push_back(held->origin + " handed out " + what + " that was never given back with xlFree");
    }
    lines.insert(lines.end(), bad_frees_.begin(), bad_frees_.end());
    return lines;
}

void Allocations::clear()
{
    // A record handed out before this and freed after it counts as a bad xlFree.
    std::lock_guard lock(mutex_);
    blocks_.clear();
    bad_frees_.clear();
}

}  // namespace host
