// The realistic patterns that the benchmarks measure, each on a short cell.
#pragma once

namespace {

struct Workload {
    const char* name;
    const char* pattern;
    const char* subject;
    const char* format;  // default (ECMAScript) format rules
    const char* re2_format;
};

const Workload workloads[] = {
    {"literal", "needle", "a haystack with a needle in it", "pin", "pin"},
    {"class_plus", "[0-9]+", "order 12345 shipped on day 17", "#", "#"},
    {"key_value", "(\\w+)=(\\w+)", "colour=blue", "$2=$1", "\\2=\\1"},
    {"email", "[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}", "write to john.doe@example.com today", "<$&>",
     "<\\0>"},
    {"phone", "\\(?(\\d{3})\\)?[ -]?(\\d{3})-(\\d{4})", "call (555) 123-4567 after six", "$1.$2.$3", "\\1.\\2.\\3"},
    {"date", "(\\d{4})-(\\d{2})-(\\d{2})", "due 2024-01-31 at noon", "$3/$2/$1", "\\3/\\2/\\1"},
};

}  // namespace
