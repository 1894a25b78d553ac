// The counting iterator's cost alone: the same precompiled search of each
// workload, walked through plain pointers and through counting_iterator, and
// no texts taken from the results (the add-in takes them through the plain
// pointers beneath, which costs the same in both walks). A
// program of its own: the facility over counting_iterator that it compiles
// would otherwise replace, at link time, the add-in's own copy in regex_bench.
// First, so that the facility is configured as in the add-in (the benchmark
// library's header includes <regex> too).
#include "regex/facility.h"

#include <benchmark/benchmark.h>

#include <string>

#include "regex/operations.h"
#include "workloads.h"

namespace {

template <class Walk>
void walk(benchmark::State& state, const Workload& w)
{
    const regex::Regex compiled(w.pattern);
    for (auto _ : state) {
        Walk walk;
        benchmark::DoNotOptimize(regex::first_match(walk, w.subject, compiled, 0).size());
    }
}

void register_benchmarks()
{
    for (const Workload& w : workloads) {
        benchmark::RegisterBenchmark((std::string("walk/") + w.name + "/unbounded").c_str(), walk<regex::Unbounded>,
                                     w)
            ->ComputeStatistics("min", least);
        benchmark::RegisterBenchmark((std::string("walk/") + w.name + "/bounded").c_str(), walk<regex::Bounded>, w)
            ->ComputeStatistics("min", least);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    register_benchmarks();
    return run_benchmarks(argc, argv);
}
