// Copying the files of a directory and deleting a directory tree.
#pragma once

#include <string>

namespace lumo {

// Copies every plain file of source that matches pattern into target,
// overwriting; false when nothing matches (or source does not exist).
bool copy_files(const std::string& source, const char* pattern, const std::string& target);

// Deletes the directory with everything in it, the innermost entries first.
bool remove_tree(const std::string& directory);

}  // namespace lumo
