// What the Google Benchmark programs share: the realistic patterns
// (workload_table.h), the texts of a search result, the least time of the
// repetitions and the run of what they registered.
#pragma once

#include <benchmark/benchmark.h>

#include "workload_table.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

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
