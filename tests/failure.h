// The message of the failure a step raises; a step that does not fail is
// itself a failed expectation. And whether a message is the framework's
// failed condition at a given place.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

template <class Step>
std::string failure_of(Step step)
{
    try {
        step();
    }
    catch (const std::exception& e) {
        return e.what();
    }
    ADD_FAILURE() << "no failure";
    return "";
}

// Whether a text is a line number: digits, the first of them not 0.
inline bool is_line_number(const std::string& text)
{
    return !text.empty() && text[0] != '0' && text.find_first_not_of("0123456789") == std::string::npos;
}

// Whether a failure message is the framework's failed condition in that
// source file and function (the line is wherever the check sits).
inline testing::AssertionResult is_ensure(const std::string& message, const std::string& file,
                                          const std::string& function, const std::string& condition)
{
    const std::string head = "file: " + file + "\nline: ";
    const std::string tail = "\nfunction: " + function + "\nensure: \"" + condition + "\" failed";
    bool matches = message.size() > head.size() + tail.size() && message.starts_with(head) && message.ends_with(tail) &&
                   is_line_number(message.substr(head.size(), message.size() - head.size() - tail.size()));
    if (matches)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "message:\n" << message << "\nexpected " << head << "<line>" << tail;
}
