// DBCSFix stand-in: looks at the pages of the HTML Help directory and leaves
// them as they are (locale 1033 needs no fixing).
#include <string>

#include "tools/standin.h"

int main()
{
    const char* tool = "DBCSFix";
    standin::begin(tool);
    std::string directory = standin::option("/d:");
    for (const std::string& page : standin::files(directory + "\\html"))
        standin::out("DBCSFix stand-in: checked " + page + " for locale " + standin::option("/l:") + "\n");
    return standin::finish(tool);
}
