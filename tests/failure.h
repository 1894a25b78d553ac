// The message of the failure a step raises; a step that does not fail is
// itself a failed expectation.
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
