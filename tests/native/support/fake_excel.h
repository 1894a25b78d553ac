// Answers for the fake platform that behave like Excel where the framework's
// tests need it: the add-in path, CONCATENATE, registration ids, alerts.
#pragma once

#include <string>

#include "fake_platform.h"

namespace fake {

inline const std::string addin_path = "C:\\Add-ins\\regex.xll";

// Installs the answers. xlfRegister answers ids from 1 on unless the
// procedure is refused; xlcAlert texts are collected in alerts().
void act_like_excel(const std::string& refused_procedure = "");

std::vector<std::string>& alerts();

// The text of a narrow value as CONCATENATE would give it.
std::string text_of(const XLOPER& x);

// The calls made with one function number.
std::vector<Call> calls_of(int xlfn);

}  // namespace fake
