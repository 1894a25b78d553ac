// The character searches of module_name respect the double-byte characters
// of the ANSI code page, in which a backslash can be a trailing byte.
#define _MBCS
#define _MB_MAP_DIRECT
#include <tchar.h>
#include <windows.h>

#include <stdexcept>
#include <string>

#include "lumo/alert.h"
#include "lumo/auto.h"
#include "lumo/maml/make_doc.h"
#include "lumo/maml/category_map.h"
#include "lumo/maml/process.h"
#include "lumo/maml/project_files.h"
#include "lumo/maml/system_error.h"
#include "lumo/maml/to_string.h"
#include "lumo/maml/topic_document.h"
#include "lumo/maml/tree.h"
#include "lumo/register.h"
#include "lumo/utility/environment.h"

std::string module_name(const char* text)
{
    const auto* path = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* b = nullptr;
    const unsigned char* e = nullptr;
    ensure(b = _tcsrchr(path, _T('\\')));
    ensure(e = _tcsrchr(path, _T('.')));
    ensure(b < e);
    return std::string(reinterpret_cast<const char*>(b + 1), reinterpret_cast<const char*>(e));
}

namespace lumo {

namespace {

// Directory creations ignore their results: an existing one will do.
void make_directories(std::initializer_list<const char*> paths)
{
    for (const char* path : paths)
        CreateDirectoryA(path, nullptr);
}

void run(const std::string& application, const std::string& command_line, const char* log)
{
    if (!run_process(application.c_str(), command_line.c_str(), log))
        raise_system_error();
}

// The tools' exit codes say nothing (the help compiler's are inverted), so
// the compiled file itself tells whether they succeeded; when it is missing,
// their logs in the documentation directory, the current one, tell why.
void ensure_compiled(const std::string& compiled)
{
    if (GetFileAttributesA(compiled.c_str()) != INVALID_FILE_ATTRIBUTES)
        return;
    char directory[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, directory);
    throw std::runtime_error("The help tools compiled no " + compiled + ": see BuildAssembler.log, ChmBuilder.log "
                             "and HelpCompiler.log in " + directory + ".");
}

// A fresh, empty documentation directory. An earlier run left the process
// standing in it, and a directory in use cannot be removed, so the process
// steps out into the add-in's folder first.
void recreate(const std::string& directory)
{
    SetCurrentDirectoryA((directory + "\\..").c_str());
    if (!CreateDirectoryA(directory.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS)
        remove_tree(directory);
    CreateDirectoryA(directory.c_str(), nullptr);
}

// LUMO.DOC is registered on every open, before the add-in's own descriptions,
// and held by no add-in object, so removing the add-in leaves it registered.
int register_make_doc()
{
    XArgs<XLOPER> command("_lumo_make_doc@0", "LUMO.DOC");
    Register(command);
    return 1;
}

Auto<Open> make_doc_hook(register_make_doc);

}  // namespace

void build_chm(const std::string& name)
{
    std::string program_files = Environment::Variable<char>("ProgramFiles").value();
    std::string install = program_files + "\\Corvane\\lumo";
    std::string sandcastle = install + "\\Sandcastle";
    std::string presentation = sandcastle + "\\Presentation\\vs2005\\";
    std::string tools = sandcastle + "\\ProductionTools\\";

    Environment::Variable<char> dxroot("DXROOT");
    dxroot = sandcastle.c_str();

    make_directories({"output", "output\\html", "output\\icons", "output\\scripts", "output\\styles", "output\\media"});
    for (const char* folder : {"icons", "scripts", "styles"})
        copy_files(presentation + folder, "*", std::string("output\\") + folder);
    make_directories({"Intellisense"});
    copy_files(install + "\\config", "*.xml", ".");
    run(tools + "BuildAssembler.exe", " /config:\"" + install + "\\config\\conceptual.config\"  manifest.xml",
        "BuildAssembler.log");

    make_directories({"chm", "chm\\html", "chm\\icons", "chm\\scripts", "chm\\styles"});
    for (const char* folder : {"icons", "scripts", "styles"})
        copy_files(std::string("output\\") + folder, "*", std::string("chm\\") + folder);
    run(tools + "ChmBuilder.exe", " /project:" + name + " /html:output\\html /lcid:1033 /toc:Toc.xml /out:Chm",
        "ChmBuilder.log");
    run(tools + "DBCSFix.exe", " /d:Chm /l:1033", nullptr);
    run(program_files + "\\HTML Help Workshop\\hhc.exe", " Chm\\" + name + ".hhp", "HelpCompiler.log");

    std::string compiled = "Chm\\" + name + ".chm";
    ensure_compiled(compiled);
    MoveFileA(compiled.c_str(), ("..\\" + name + ".chm").c_str());
}

}  // namespace lumo

extern "C" int LUMO_STDCALL lumo_make_doc()
{
    return lumo::guarded_command("LUMO.DOC", [] {
        std::string path = lumo::to_string(lumo::module_text<XLOPER>());
        std::string name = module_name(path.c_str());
        std::string directory = path.substr(0, path.rfind('.'));
        lumo::recreate(directory);
        SetCurrentDirectoryA(directory.c_str());
        lumo::make_directories({"xmlcomp", "dduexml"});
        DeleteFileA((directory + ".chm").c_str());

        lumo::CategoryMap cf_map;
        for (const lumo::XArgs<XLOPER>* args : AddIn::List()) {
            if (!lumo::documented(*args))
                continue;
            lumo::enter(cf_map, *args);
            lumo::write_topic(*args);
            lumo::write_companion_file(*args);
        }
        ensure(cf_map.size() > 0);
        lumo::write_project_files(cf_map);
        lumo::build_chm(name);
        return 1;
    });
}
