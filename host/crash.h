// A crash inside the add-in ends the host with a report instead of silently:
// the exception code and where it happened on stderr, then exit status 3.
#pragma once

namespace host {

inline constexpr int crash_exit_status = 3;

void report_crashes();

}  // namespace host
