// Shared helpers of the stand-in's own tests: a fixture with the probe add-in
// loaded and opened.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host/control.h"
#include "lumo/oper.h"
#include "tests/print_oper.h"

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
