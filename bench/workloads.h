// The realistic patterns that the benchmarks measure, each on a short cell,
// and what the benchmark programs share: the texts of a search result, the
// least time of the repetitions and the run of what they registered.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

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

// The texts of a search result: the whole match, or the groups.
template <class Results>
std::vector<std::string> found_texts(const Results& mr)
{
    std::vector<std::string> texts;
    if (mr.empty())
        return texts;
    if (mr.size() == 1)
        texts.push_back(mr.str(0));
    for (std::size_t i = 1; i < mr.size(); ++i)
        texts.push_back(mr.str(i));
    return texts;
}

// The least time of the repetitions: the run least disturbed by the rest of
// the machine.
double least(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// Runs the registered benchmarks under the command line's options.
int run_benchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace
