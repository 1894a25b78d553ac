// HTML Help compiler stand-in: turns the project "<dir>\<name>.hhp" into the
// compiled file "<dir>\<name>.chm", which holds the project text.
#include <string>

#include "tools/standin.h"

int main()
{
    const char* tool = "hhc";
    standin::begin(tool);
    std::vector<std::string> words = standin::arguments();
    std::string project = words.empty() ? std::string() : words.front();
    std::string::size_type dot = project.rfind('.');
    if (!standin::exists(project) || dot == std::string::npos) {
        standin::err("hhc stand-in: project not found: " + project + "\n");
        standin::finish(tool);
        return 1;
    }
    std::string chm = project.substr(0, dot) + ".chm";
    standin::write_file(chm, "Compiled help stand-in\n" + standin::read_file(project));
    standin::out("hhc stand-in: compiled " + chm + "\n");
    return standin::finish(tool);
}
