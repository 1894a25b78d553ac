// The memory of the add-in's workers and pattern caches in the Windows build,
// under Wine, through the wide twins called as Excel's calculation threads
// call them. Two runs, each in a process of its own (bench/memory.sh):
//   long      15 threads at once, each one call of REGEX.SEARCH(column,
//             "(k+)=(\d+)") over a column of 5,000 cells of 1,000
//             characters, every cell's answer checked;
//   patterns  64 distinct patterns [a-z]{3000}x{k} matched on 15 fresh
//             threads, twice, then one call over long cells, checked.
// Prints the process's working set (GetProcessMemoryInfo), its committed
// private memory and its address space in use (VirtualQuery) before the run,
// at its peak and after idle seconds, and the cells that did not answer what
// they should (a cell that fails answers its failure value, with an alert).
// Usage: workers_memory_bench long|patterns [IDLE_SECONDS] (default 10).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lumo/returned.h"
#include "regex/regex.h"

namespace {

constexpr int threads = 15;

struct Memory {
    double working_set;
    double peak_working_set;
    // Committed private pages and the address space in use, reserved or
    // committed, found through VirtualQuery: Wine's process counters give no
    // private bytes.
    double committed;
    double address_space;
};

constexpr double mb = 1024.0 * 1024.0;

Memory memory()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    Memory m{counters.WorkingSetSize / mb, counters.PeakWorkingSetSize / mb, 0, 0};
    MEMORY_BASIC_INFORMATION region;
    for (auto* at = static_cast<char*>(nullptr); VirtualQuery(at, &region, sizeof(region)) == sizeof(region);
         at = static_cast<char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            m.committed += region.RegionSize / mb;
        if (region.State != MEM_FREE)
            m.address_space += region.RegionSize / mb;
    }
    return m;
}

// The most committed and address space seen while the run runs.
std::atomic<bool> running{true};
Memory peak{};

void watch_peak()
{
    while (running) {
        const Memory now = memory();
        peak.committed = std::max(peak.committed, now.committed);
        peak.address_space = std::max(peak.address_space, now.address_space);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::u16string ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The cells of the long run, and what the search answers for cell i: its
// run of k and its digits.
std::string digits_of(std::size_t i)
{
    return std::to_string(1000 + i % 9000);
}

OPER12 long_cells(std::size_t cells)
{
    OPER12 column(cells, 1);
    for (std::size_t i = 0; i < cells; ++i) {
        const std::string digits = digits_of(i);
        column[i] = ascii(std::string(1000 - 1 - digits.size(), 'k') + "=" + digits).c_str();
    }
    return column;
}

// The cells of a search's answer that are not the expected groups.
std::size_t wrong_cells(const XLOPER12* answer, std::size_t cells)
{
    if ((answer->xltype & ~xlbitDLLFree) != xltypeMulti || answer->val.array.rows != static_cast<int>(cells) ||
        answer->val.array.columns != 2)
        return cells;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < cells; ++i) {
        const XLOPER12& digits = answer->val.array.lparray[2 * i + 1];
        const std::u16string expected = ascii(digits_of(i));
        wrong += digits.xltype != xltypeStr || digits.val.str[0] != expected.size() ||
                 std::memcmp(digits.val.str + 1, expected.data(), expected.size() * sizeof(char16_t)) != 0;
    }
    return wrong;
}

std::atomic<std::size_t> wrong{0};

void search_long_cells(const OPER12& column)
{
    OPER12 subjects = column;
    OPER12 pattern(u"(k+)=(\\d+)");
    OPER12 flags;
    XLOPER12* answer = lumo_regex_search12(&subjects, &pattern, &flags);
    wrong += wrong_cells(answer, subjects.size());
    xlAutoFree12(answer);
}

void on_threads_at_once(void (*work)(int))
{
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back(work, t);
    for (std::thread& t : running)
        t.join();
}

void long_run()
{
    static const OPER12 column = long_cells(5000);
    on_threads_at_once([](int) { search_long_cells(column); });
}

// Each thread matches every pattern once: k x's after 3,000 letters, all but
// the thread's own number of x's failing.
void patterns_run()
{
    for (int round = 0; round < 2; ++round) {
        on_threads_at_once([](int t) {
            OPER12 subject(ascii(std::string(3000, 'q') + std::string(t + 1, 'x')).c_str());
            OPER12 flags;
            for (int k = 1; k <= 64; ++k) {
                OPER12 pattern(ascii("[a-z]{3000}x{" + std::to_string(k) + "}").c_str());
                XLOPER12* answer = lumo_regex_match12(&subject, &pattern, &flags);
                const bool expected = k == t + 1;
                wrong += (answer->xltype & ~xlbitDLLFree) != xltypeBool || (answer->val.xbool != 0) != expected;
                xlAutoFree12(answer);
            }
        });
    }
    static const OPER12 column = long_cells(5000);
    search_long_cells(column);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string run = argc > 1 ? argv[1] : "long";
    const int idle = argc > 2 ? std::atoi(argv[2]) : 10;
    {
        // The add-in loaded and its code paged in.
        OPER12 subject(u"k=1");
        OPER12 pattern(u"(k+)=(\\d+)");
        OPER12 flags;
        xlAutoFree12(lumo_regex_search12(&subject, &pattern, &flags));
    }
    const Memory before = memory();
    std::thread watching(watch_peak);
    const auto start = std::chrono::steady_clock::now();
    if (run == "long")
        long_run();
    else
        patterns_run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    running = false;
    watching.join();
    std::this_thread::sleep_for(std::chrono::seconds(idle));
    const Memory after = memory();
    std::printf("%s: %.1f s, %zu wrong cells; MB before / peak / after %d s idle: working set %.0f / %.0f / %.0f, "
                "committed private %.0f / %.0f / %.0f, address space %.0f / %.0f / %.0f\n",
                run.c_str(), seconds, wrong.load(), idle, before.working_set, after.peak_working_set,
                after.working_set, before.committed, peak.committed, after.committed, before.address_space,
                peak.address_space, after.address_space);
    return 0;
}
