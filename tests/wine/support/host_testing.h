// Shared helpers of the stand-in's own tests: printing values in failure
// messages, and a fixture with the probe add-in loaded and opened.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host/control.h"
#include "lumo/oper.h"

// Values in failure messages: the type and the content.
void PrintTo(const OPER& value, std::ostream* out);

namespace host_testing {

OPER error(int code);
OPER missing();

// The stand-in starts from nothing, the probe add-in is loaded and opened;
// afterwards nothing is left loaded or recorded.
class ProbeTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The probe add-in's full path, as its registrations name it.
    static std::string probe_path();
};

}  // namespace host_testing
