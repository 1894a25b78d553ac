#include "lumo/maml/tree.h"

#include <windows.h>

#include "lumo/maml/system_error.h"

namespace lumo {

namespace {

// The entries of a directory that match a pattern, one at a time.
class Search {
public:
    explicit Search(const std::string& pattern) : h_(FindFirstFileA(pattern.c_str(), &entry_)) {}
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
    ~Search()
    {
        if (found())
            FindClose(h_);
    }

    bool found() const { return h_ != INVALID_HANDLE_VALUE; }
    bool next() { return FindNextFileA(h_, &entry_) != FALSE; }

    std::string name() const { return entry_.cFileName; }
    bool is_directory() const { return (entry_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

private:
    WIN32_FIND_DATAA entry_{};
    HANDLE h_;
};

std::string path(const std::string& directory, const std::string& name)
{
    return directory + "\\" + name;
}

// A tool that has just ended can leave its console host standing in the
// directory for a moment, and a directory in use cannot be removed, so a
// sharing violation is waited out for a while before it counts.
bool remove_directory(const std::string& directory)
{
    constexpr int attempts = 120;
    constexpr DWORD pause_milliseconds = 25;
    for (int attempt = 1;; ++attempt) {
        if (RemoveDirectoryA(directory.c_str()))
            return true;
        if (GetLastError() != ERROR_SHARING_VIOLATION || attempt == attempts)
            return false;
        Sleep(pause_milliseconds);
    }
}

}  // namespace

bool copy_files(const std::string& source, const char* pattern, const std::string& target)
{
    Search search(path(source, pattern));
    if (!search.found())
        return false;
    do {
        std::string name = search.name();
        if (name[0] == '.' || search.is_directory())
            continue;
        if (!CopyFileA(path(source, name).c_str(), path(target, name).c_str(), FALSE))
            raise_system_error();
    } while (search.next());
    return true;
}

bool remove_tree(const std::string& directory)
{
    {
        Search search(path(directory, "*"));
        if (search.found()) {
            do {
                std::string name = search.name();
                if (name == "." || name == "..")
                    continue;
                if (search.is_directory())
                    remove_tree(path(directory, name));
                else if (!DeleteFileA(path(directory, name).c_str()))
                    raise_system_error();
            } while (search.next());
        }
    }
    if (!remove_directory(directory))
        raise_system_error();
    return true;
}

}  // namespace lumo
