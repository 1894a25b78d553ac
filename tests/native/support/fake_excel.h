// Answers for the fake platform that behave like Excel where the framework's
// tests need it: the add-in path, CONCATENATE, registration ids, alerts; and
// a fixture that installs them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fake_platform.h"

namespace fake {

inline const std::string addin_path = "C:\\Add-ins\\regex.xll";

// Installs the answers. xlfRegister answers ids from 1 on unless the
// procedure is refused; xlcAlert texts are collected in alerts(); xlfEvaluate
// answers #NAME?, as an Excel that has none of the functions probed for.
void act_like_excel(const std::string& refused_procedure = "");

std::vector<std::string>& alerts();

// The text of a narrow value as CONCATENATE would give it.
std::string text_of(const XLOPER& x);

// The calls made with one function number.
std::vector<Call> calls_of(int xlfn);

// The fake starts from reset() and acts like Excel; by the end every block of
// Excel memory it handed out has been given back.
class ExcelTest : public testing::Test {
protected:
    void SetUp() override
    {
        reset();
        act_like_excel();
    }
    void TearDown() override { EXPECT_EQ(outstanding(), 0) << "Excel memory not given back"; }
};

}  // namespace fake
