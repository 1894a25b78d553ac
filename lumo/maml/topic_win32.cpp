// Writing a topic file.
#include <windows.h>

#include "lumo/ensure.h"
#include "lumo/maml/topic.h"
#include "lumo/utility/file.h"
#include "lumo/utility/handle.h"

namespace xml {

Topic::Topic(const Document& document, std::string_view identifier) : document_(document), identifier_(identifier)
{
    // Runs in the body because to_file reads both members through str. The dduexml directory must
    // already exist; lumo_make_doc creates it.
    to_file(("dduexml\\" + identifier_ + ".xml").c_str());
}

const std::string& Topic::str()
{
    // Rebuilt on each call, so a reference from an earlier call then shows the new text.
    output_ = topic_text(document_, identifier_);
    return output_;
}

void Topic::to_file(const char* path)
{
    lumo::Handle h(File::Open(path));
    ensure(h != INVALID_HANDLE_VALUE);
    const std::string& text = str();
    // The length is passed along, so the write does not depend on a terminating null.
    File::Write(h, text.data(), static_cast<DWORD>(text.size()));
}

}  // namespace xml
