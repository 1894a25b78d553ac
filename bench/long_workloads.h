// The long subjects that the benchmarks search: prose with one match at its end, so that a search walks nearly all
// of it, and patterns of the kinds the searches' analysis tells apart (regex/start_positions.h): a character every
// match holds, a small or a wide set of first characters, one first character, an anchor, and none of these.
#pragma once

#include <string>

namespace {

struct LongWorkload {
    const char* name;
    const char* pattern;
    const char* ending;  // the text at the subject's end, holding its match
    const char* format;
    const char* re2_format;
};

const LongWorkload long_workloads[] = {
    {"email", "(\\w+)@(\\w+)\\.com", " mail@example.com", "<$2>", "<\\2>"},
    {"phone", "\\d{3}-\\d{4}", " 555-1234", "#", "#"},
    {"word", "\\bzebra\\b", " zebra", "Z", "Z"},
    {"capital", "[A-Z][a-z]+ing", " Jumping", "J", "J"},
    {"key_value", "(\\w+)=(\\w+)", " colour=blue", "<$1>", "<\\1>"},
    {"anchored", "^\\s+", " ", "", ""},
    {"any_pair", "(.)\\1x", " aax", "", ""},
};

const int lengths[] = {1000, 8000, 32767};

std::string subject_of(const LongWorkload& w, int length)
{
    static const std::string prose = "the quick brown fox jumps over the lazy dog 12 times, ";
    const std::string ending = w.ending;
    std::string text;
    while (text.size() + ending.size() < static_cast<std::size_t>(length))
        text += prose;
    text.resize(length - ending.size());
    return text + ending;
}

}  // namespace
