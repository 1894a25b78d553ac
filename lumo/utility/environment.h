// An environment variable of the process, read when the object is made.
#pragma once

#include <string>

namespace Environment {

template <class C>
class Variable;

template <>
class Variable<char> {
public:
    // A variable that does not exist reads as empty text.
    explicit Variable(const char* name);

    // Sets the variable in the process environment; fails when it cannot.
    Variable& operator=(const char* value);

    const std::string& value() const { return value_; }

private:
    std::string name_;
    std::string value_;
};

}  // namespace Environment
