// The few Windows calls the stand-in makes, behind small functions so that the
// rest of it is plain C++. Paths and names are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host::system {

using module_handle = void*;

// The module that holds the given code address (a caller's return address).
module_handle module_of(const void* address);

// The module's full path, in UTF-8 and in UTF-16.
std::string module_path(module_handle module);
std::u16string module_path16(module_handle module);

// A module of this process by its path; null when it is not loaded.
module_handle loaded_module(const std::string& path);

module_handle load_module(const std::string& path);
void free_module(module_handle module);

// The exported procedure of that name, null when there is none.
void* find_procedure(module_handle module, const std::string& name);

// The file's bytes; none when it cannot be read.
std::optional<std::string> read_file(const std::string& path);

// The program's arguments after its own name, as Windows passed them.
std::vector<std::string> command_line_arguments();

// The calling thread's id.
unsigned long current_thread_id();

// The text of the calling thread's last Windows error.
std::string last_error();

}  // namespace host::system
