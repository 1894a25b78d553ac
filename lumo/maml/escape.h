// Plain text made safe for XML content and attribute values.
#pragma once

#include <string>
#include <string_view>

namespace xml {

// The text with &, ', ", < and > replaced by their entities; an entity already
// in the text is escaped again.
std::string escape(std::string_view text);

}  // namespace xml
