#include "tools/standin.h"

#include <windows.h>

#include <fstream>
#include <sstream>

namespace standin {

namespace {

// The program's path, read once: it does not change while the program runs.
const std::string& own_path()
{
    static const std::string path = [] {
        char name[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, name, MAX_PATH);
        return std::string(name);
    }();
    return path;
}

// The words of a command line: blanks separate them, double quotation marks
// group and are removed.
std::vector<std::string> parse_arguments(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    // Kept apart from word being non-empty, so that "" still counts as an argument. For example,
    // tool /d:"a b" "" yields "/d:a b" and an empty word once the program name is dropped.
    bool in_word = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        }
        else if (c == ' ' && !quoted) {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        }
        else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(word);
    // A line that starts with a blank holds only arguments.
    if (!line.empty() && line[0] != ' ' && !words.empty())
        words.erase(words.begin());
    return words;
}

void append(const std::string& path, const std::string& text)
{
    // Opens and closes the file on each call, so entries reach it in call order and those of later
    // runs follow the earlier ones.
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

void write(DWORD stream, const std::string& text)
{
    // Both streams go to the one log, which keeps their relative order even when the caller
    // captures them separately.
    append(own_path() + ".out", text);
    DWORD written = 0;
    WriteFile(GetStdHandle(stream), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string current_directory()
{
    char path[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, path);
    return path;
}

}  // namespace

void begin(const char* tool)
{
    append(own_path() + ".runs", std::string(GetCommandLineA()) + "\n" + current_directory() + "\n");
    std::string name = tool;
    out(name + " stand-in: started in " + current_directory() + "\n");
    for (int step = 1; step <= 6; ++step)
        out(name + " stand-in: step " + std::to_string(step) + " of 6, doing what the real tool would do\n");
    err(name + " stand-in: a note on standard error\n");
    std::string extra = read_file(own_path() + ".chatter");
    // No .chatter file, or an empty one, means no extra lines; otherwise it must begin with a
    // number, since std::stoi throws on other text.
    for (int line = 1, lines = extra.empty() ? 0 : std::stoi(extra); line <= lines; ++line)
        out(name + " stand-in: extra line " + std::to_string(line) + " of " + extra + "\n");
}

void out(const std::string& text)
{
    write(STD_OUTPUT_HANDLE, text);
}

void err(const std::string& text)
{
    write(STD_ERROR_HANDLE, text);
}

const std::vector<std::string>& arguments()
{
    static const std::vector<std::string> words = parse_arguments(GetCommandLineA());
    return words;
}

std::string option(const char* prefix)
{
    std::string start = prefix;
    for (const std::string& word : arguments()) {
        // The first match wins, and a word shorter than the prefix never matches. An absent option
        // and one with nothing after its prefix both give empty text.
        if (word.compare(0, start.size(), start) == 0)
            return word.substr(start.size());
    }
    return {};
}

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened reads as empty text, which is what makes .chatter and .exit
    // optional.
    text << file.rdbuf();
    return text.str();
}

bool write_file(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    return static_cast<bool>(file);
}

bool exists(const std::string& path)
{
    // True for directories as well as files.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> files(const std::string& directory)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry{};
    HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Leaves out subdirectories, and with them the "." and ".." entries. The names come
        // without their directory, so callers put it in front again.
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(entry.cFileName);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return names;
}

int finish(const char* tool)
{
    std::string code = read_file(own_path() + ".exit");
    out(std::string(tool) + " stand-in: done\n");
    // Without an .exit file the code is 0; one holding "3" makes the tool exit with 3.
    return code.empty() ? 0 : std::stoi(code);
}

}  // namespace standin
