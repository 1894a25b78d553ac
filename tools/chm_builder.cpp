// ChmBuilder stand-in: copies the HTML pages into the output directory and
// writes the HTML Help project "<out>\<project>.hhp" that lists them.
#include <string>

#include <windows.h>

#include "tools/standin.h"

int main()
{
    const char* tool = "ChmBuilder";
    standin::begin(tool);
    std::string project = standin::option("/project:");
    std::string html = standin::option("/html:");
    std::string out = standin::option("/out:");
    std::string listing = "[OPTIONS]\nCompiled file=" + project + ".chm\nContents file=" + standin::option("/toc:") +
                          "\n\n[FILES]\n";
    for (const std::string& page : standin::files(html)) {
        CopyFileA((html + "\\" + page).c_str(), (out + "\\html\\" + page).c_str(), FALSE);
        listing += "html\\" + page + "\n";
    }
    std::string hhp = out + "\\" + project + ".hhp";
    if (!standin::write_file(hhp, listing)) {
        standin::err("ChmBuilder stand-in: cannot write " + hhp + "\n");
        standin::finish(tool);
        return 1;
    }
    standin::out("ChmBuilder stand-in: wrote " + hhp + "\n");
    return standin::finish(tool);
}
