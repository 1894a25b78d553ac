// Throughput of the hot path's allocations on many threads at once. Every
// thread does the same work: small blocks allocated and given back, result
// texts built, and std::regex searches of short cells with a pattern it
// compiled once. The calls per second of all threads together are compared
// with one thread's. bench/memory.sh builds this program with each of the
// two memories, lumo/memory.cpp (malloc, on the one process heap) and
// lumo/memory_win32.cpp (a heap for each thread), and runs it under Wine.
// Usage: memory_bench [CALLS_PER_THREAD]; prints "threads seconds calls/s"
// lines, the least time of five runs for each thread count.
#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "lumo/memory.h"

namespace {

const char* const cells[] = {"colour=blue", "key=value", "width=64", "no pair here", "name=regex x=1"};

// One worksheet call's worth of work. Answers a count taken from what it
// built, so that none of it is optimised away.
std::size_t call(const std::regex& pattern, std::size_t n)
{
    const char* cell = cells[n % std::size(cells)];
    std::size_t seen = 0;
    for (std::size_t bytes : {16, 40, 100, 250}) {
        auto* block = static_cast<char*>(lumo::memory::allocate(bytes + n % 8));
        block[bytes - 1] = cell[0];
        seen += static_cast<unsigned char>(block[bytes - 1]);
        lumo::memory::release(block);
    }
    std::cmatch groups;
    if (std::regex_search(cell, groups, pattern)) {
        const std::string result = groups.str(2) + " from " + groups.str(1) + ", cell " + std::to_string(n);
        seen += result.size();
    }
    return seen;
}

// The time from the moment all threads are ready until the last has made
// its calls; compiling the patterns and starting the threads are left out.
double seconds_for(unsigned threads, std::size_t calls_each)
{
    std::barrier ready(threads + 1);
    std::vector<std::size_t> seen(threads);
    std::vector<std::thread> running;
    for (unsigned t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            const std::regex pattern("(\\w+)=(\\w+)");
            ready.arrive_and_wait();
            for (std::size_t n = 0; n < calls_each; ++n)
                seen[t] += call(pattern, n);
        });
    }
    ready.arrive_and_wait();
    const auto start = std::chrono::steady_clock::now();
    for (std::thread& t : running)
        t.join();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (std::count(seen.begin(), seen.end(), seen[0]) != static_cast<long>(threads))
        std::fprintf(stderr, "threads did different work\n");
    return elapsed.count();
}

std::vector<unsigned> thread_counts()
{
    std::vector<unsigned> counts{1, 2, 4, 8, std::max(1u, std::thread::hardware_concurrency())};
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t calls_each = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    for (unsigned threads : thread_counts()) {
        double least = seconds_for(threads, calls_each);
        for (int run = 1; run < 5; ++run)
            least = std::min(least, seconds_for(threads, calls_each));
        std::printf("%u %.4f %.0f\n", threads, least, threads * calls_each / least);
        std::fflush(stdout);
    }
}
