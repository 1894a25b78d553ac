/*
 * Prints the two halves of the id side by side, so 0x12ab34cd starts the text with "12ab34cd".
 */
#include "lumo/maml/topic_identifier.h"

#include <cstdio>

namespace xml {

std::string topic_identifier(std::uint32_t id)
{
    // Room for the 36 characters of the identifier and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "%04x%04x-0000-0000-0000-000000000000", static_cast<unsigned>(id >> 16),
                  static_cast<unsigned>(id & 0xFFFF));
    return text;
}

}  // namespace xml
