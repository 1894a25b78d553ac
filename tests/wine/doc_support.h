// Helpers of the documentation generator's Windows tests: a scratch directory
// per test, whole-file reads, the comparison with the reviewed help sources,
// the help-tool stand-ins installed into a throwaway ProgramFiles tree, and
// the system's text for an error code.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace doc_test {

namespace fs = std::filesystem;

// The directory of the running test program, where the build puts the
// stand-ins, the add-in and the Excel stand-in.
inline fs::path build_directory()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

// The reviewed help sources of an add-in, in the source tree (Wine shows the
// machine's root as drive Z:).
inline fs::path golden_directory(const std::string& addin)
{
    return fs::path("Z:" LUMO_SOURCE_ROOT "tests/golden/" + addin).make_preferred();
}

// Every file below a directory, by its path relative to it.
inline std::set<std::string> files_below(const fs::path& directory)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        if (entry.is_regular_file())
            names.insert(fs::relative(entry.path(), directory).string());
    }
    return names;
}

// The help sources LUMO.DOC wrote into a documentation directory: topics,
// companions and the five project files.
inline std::set<std::string> help_sources(const fs::path& documentation)
{
    std::set<std::string> sources;
    for (const std::string& name : files_below(documentation)) {
        if (name.starts_with("dduexml\\") || name.starts_with("xmlcomp\\") || name.starts_with("extractedfiles\\") ||
            name == "manifest.xml" || name == "toc.xml" || name == "Alias.h" || name == "Map.h")
            sources.insert(name);
    }
    return sources;
}

inline std::string read(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Expects the help sources LUMO.DOC wrote into a documentation directory to
// be the reviewed ones of an add-in, file for file; answers the sources found.
inline std::set<std::string> expect_golden(const fs::path& documentation, const std::string& addin)
{
    std::set<std::string> sources = help_sources(documentation);
    EXPECT_EQ(sources, files_below(golden_directory(addin)));
    for (const std::string& name : sources)
        EXPECT_EQ(read(documentation / name), read(golden_directory(addin) / name)) << name;
    return sources;
}

// FormatMessageA's text for an error code, as the system gives it.
inline std::string system_text(DWORD code)
{
    char* buffer = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
        LANG_USER_DEFAULT, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text(buffer, length);
    LocalFree(buffer);
    return text;
}

// Removes a tree; a tool that has just ended may hold its current directory
// a moment longer, so removal is tried again for a while.
inline void remove_tree_patiently(const fs::path& path)
{
    std::error_code error;
    for (int attempt = 0; attempt < 50; ++attempt) {
        fs::remove_all(path, error);
        if (!error)
            return;
        Sleep(100);
    }
}

// A fresh directory under the temporary directory, made the current
// directory for the test and removed afterwards.
class Scratch {
public:
    // A path under the temporary directory that no other test program uses.
    static fs::path unique_path(const std::string& stem)
    {
        char base[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, base);
        return fs::path(base) / (stem + "-" + std::to_string(GetCurrentProcessId()));
    }

    Scratch()
    {
        static int count = 0;
        path_ = unique_path("lumo-doc-" + std::to_string(++count));
        fs::remove_all(path_);
        fs::create_directories(path_);
        previous_ = fs::current_path();
        fs::current_path(path_);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch()
    {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
        remove_tree_patiently(path_);
    }

    const fs::path& path() const { return path_; }
    // The Windows form of a path below the scratch directory.
    std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }

private:
    fs::path path_;
    fs::path previous_;
};

// An environment variable of this process set for a test's lifetime.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        char buffer[4096] = {};
        had_ = GetEnvironmentVariableA(name, buffer, sizeof buffer) > 0;
        old_ = buffer;
        SetEnvironmentVariableA(name, value.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable() { SetEnvironmentVariableA(name_, had_ ? old_.c_str() : nullptr); }

private:
    const char* name_;
    bool had_;
    std::string old_;
};

// The stand-in executables by the name of the tool they stand for.
inline const char* const tool_names[] = {"BuildAssembler", "ChmBuilder", "DBCSFix", "hhc"};

// The throwaway ProgramFiles tree that LUMO.DOC expects, below root:
// Corvane\lumo\config with conceptual.config and two more *.xml files,
// Corvane\lumo\Sandcastle\ProductionTools with the three Sandcastle
// stand-ins, its Presentation\vs2005 folders with a file each, and
// HTML Help Workshop\hhc.exe.
struct ProgramFiles {
    fs::path root;

    fs::path install() const { return root / "Corvane" / "lumo"; }
    fs::path sandcastle() const { return install() / "Sandcastle"; }
    fs::path tool(const std::string& name) const
    {
        if (name == "hhc")
            return root / "HTML Help Workshop" / "hhc.exe";
        return sandcastle() / "ProductionTools" / (name + ".exe");
    }

    explicit ProgramFiles(fs::path at) : root(std::move(at))
    {
        for (const char* name : tool_names) {
            fs::create_directories(tool(name).parent_path());
            fs::copy_file(build_directory() / (std::string(name) + ".exe"), tool(name),
                          fs::copy_options::overwrite_existing);
        }
        write(install() / "config" / "conceptual.config", "<configuration />\n");
        write(install() / "config" / "reference_content.xml", "<content />\n");
        write(install() / "config" / "shared_content.xml", "<content />\n");
        write(install() / "config" / "readme.txt", "not copied: not an xml file\n");
        for (const char* folder : {"icons", "scripts", "styles"})
            write(sandcastle() / "Presentation" / "vs2005" / folder / (std::string(folder) + ".txt"), folder);
    }

    // What a tool recorded: its command line and current directory per run.
    std::string runs(const std::string& name) const { return read(tool(name).string() + ".runs"); }
    // Everything a tool wrote to its output streams, in order.
    std::string output(const std::string& name) const { return read(tool(name).string() + ".out"); }
    void exit_code(const std::string& name, int code) const { write(tool(name).string() + ".exit", std::to_string(code)); }
    void chatter(const std::string& name, int lines) const { write(tool(name).string() + ".chatter", std::to_string(lines)); }
    void remove(const std::string& name) const { fs::remove(tool(name)); }
};

}  // namespace doc_test
