// Lifecycle hooks: functions the add-in has run when Excel opens, closes, adds
// or removes it. Each tag has its own list, filled during static construction.
#pragma once

#include <vector>

namespace lumo {

struct Open {};
struct OpenAfter {};
struct Close {};
struct Add {};
struct RemoveBefore {};
struct Remove {};

template <class T>
class Auto {
public:
    // 0 is failure, any other value success.
    using Hook = int (*)();

    explicit Auto(Hook hook) { List().push_back(hook); }

    static std::vector<Hook>& List()
    {
        static std::vector<Hook> list;
        return list;
    }

    // Runs the hooks in order; 0 at the first failure, else the last value.
    static int Call()
    {
        int value = 1;
        for (Hook hook : List()) {
            value = hook();
            if (value == 0)
                return 0;
        }
        return value;
    }
};

}  // namespace lumo
