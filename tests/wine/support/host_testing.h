// Shared helpers of the tests that drive the stand-in: a fixture that starts
// it from nothing, one with the probe add-in loaded and opened, one with
// regex.xll loaded, a call that
// copies the answer, a temporary file, and the alert level the add-in finds
// in the registry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/control.h"
#include "lumo/oper.h"
#include "tests/shown.h"

namespace host_testing {

OPER error(int code);

// Calls the stand-in with the arguments, expects the return code and copies
// what it answered, giving its memory back.
OPER call(int xlfn, std::vector<OPER> args, int expected_code = xlretSuccess);

// A file in the temporary directory with the given bytes, removed with the object.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& content = {});
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    std::string content() const;

    std::string path;
};

// The stand-in's registrations that are in force.
std::vector<xlhost::Registration> active_registrations();

// The alert level in the registry, where the add-in reads it when it loads
// and writes every change.
void store_alert_level(std::uint32_t level);
std::uint32_t stored_alert_level();

// The text's lines, without their line feeds.
std::vector<std::string> lines_of(const std::string& text);

// The stand-in starts from nothing; afterwards nothing is left recorded.
class StandInTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The stand-in starts from nothing, the probe add-in is loaded and opened;
// afterwards nothing is left loaded or recorded.
class ProbeTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The probe add-in's full path, as its registrations name it.
    static std::string probe_path();
};

// The stand-in starts from nothing, every message box is answered OK, the
// alert level shows every alert, and regex.xll is loaded (not opened);
// afterwards it is closed and unloaded, the alert level is as before and no memory
// handed out is left.
class RegexAddInTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<xlhost::LoadedAddIn> addin_;
};

}  // namespace host_testing
