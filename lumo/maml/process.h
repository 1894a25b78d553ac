// Running an outside tool as a child process with a hidden window.
#pragma once

namespace lumo {

// Starts the application with the command line (its arguments) and waits for
// it to end. With a log file name, everything the tool writes to standard
// output and standard error goes into that new file, in order. Answers
// non-zero when the tool was started, 0 when it could not be. A command line
// of 2048 bytes or more is refused with a failure before anything starts.
int run_process(const char* application, const char* command_line, const char* log = nullptr);

}  // namespace lumo
