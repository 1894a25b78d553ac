// BuildAssembler stand-in: checks its configuration and writes one HTML page
// under output\html for every topic of the manifest.
#include <string>

#include "tools/standin.h"

// Writes a small page for each id="..." found in the manifest, which is named by the last
// argument. Both ways out pass through standin::finish(), but a missing configuration exits with 1
// whatever code that returns.
int main()
{
    const char* tool = "BuildAssembler";
    standin::begin(tool);
    std::string config = standin::option("/config:");
    if (!standin::exists(config)) {
        standin::err("BuildAssembler stand-in: configuration not found: " + config + "\n");
        standin::finish(tool);
        return 1;
    }
    std::vector<std::string> words = standin::arguments();
    std::string manifest = standin::read_file(words.empty() ? std::string() : words.back());
    const std::string marker = "id=\"";
    // Plain text search, not XML parsing: id="intro" gives output\html\intro.htm, and the next
    // search starts at the id itself, past the marker just handled.
    for (auto at = manifest.find(marker); at != std::string::npos; at = manifest.find(marker, at)) {
        at += marker.size();
        std::string id = manifest.substr(at, manifest.find('"', at) - at);
        std::string page = "output\\html\\" + id + ".htm";
        standin::write_file(page, "<html><head><title>" + id + "</title></head><body>" + id + "</body></html>\n");
        standin::out("BuildAssembler stand-in: wrote " + page + "\n");
    }
    return standin::finish(tool);
}
