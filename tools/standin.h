// What every help-tool stand-in does: it appends its command line and current
// directory to "<its path>.runs", copies everything it writes to standard
// output and standard error into "<its path>.out" (in the order written),
// and exits with the number in "<its path>.exit" when that file exists. The
// number in "<its path>.chatter" adds that many lines of output.
#pragma once

#include <string>
#include <vector>

namespace standin {

// Records the run and writes the greeting: more than 255 bytes on standard
// output and a line on standard error.
void begin(const char* tool);

void out(const std::string& text);
void err(const std::string& text);

// The arguments of the command line, without the program name when the line
// starts with one; double quotation marks group and are removed. The line is
// read once.
const std::vector<std::string>& arguments();

// The rest of the argument that starts with prefix ("/project:" gives the
// name), or empty text.
std::string option(const char* prefix);

std::string read_file(const std::string& path);
bool write_file(const std::string& path, const std::string& text);
bool exists(const std::string& path);
// The plain files of a directory.
std::vector<std::string> files(const std::string& directory);

// Writes the farewell as the very last output and gives the exit code.
int finish(const char* tool);

}  // namespace standin
