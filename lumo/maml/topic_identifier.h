// The text that names a topic in every generated file: the topic id as eight
// lower-case hexadecimal digits and a fixed tail, shaped like a GUID.
#pragma once

#include <cstdint>
#include <string>

namespace xml {

// "%04x%04x-0000-0000-0000-000000000000" of the upper and the lower 16 bits.
std::string topic_identifier(std::uint32_t id);

}  // namespace xml
