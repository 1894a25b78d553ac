// The searches of REGEX.SEARCH and REGEX.REPLACE pass over what a pattern
// can never match (regex/start_positions.h), and with a pattern of the
// cache's kind also over the positions where its lazy automaton answers that
// no match begins (regex/compiled_pattern.h): what the analysis finds for a
// few patterns, and the answers of every accelerated path against the
// facility's own search (tests/facility_alone.h) over a corpus of patterns
// (the fuzzer's seeds, the functions' tables and generated ones) times
// subjects times flag sets, both widths.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "regex/compiled_pattern.h"
#include "regex/facility.h"
#include "regex/functions.h"
#include "regex/operations.h"
#include "regex/pattern_analysis.h"
#include "tests/facility_alone.h"
#include "tests/shown.h"
#include "tests/widened.h"

namespace {

struct Expected {
    const char* pattern;
    std::int32_t flags;
    bool skips;
    const char* first;     // the characters from 1 to 127 that may begin a match, when it skips
    const char* required;  // the characters every match holds
    bool never;
    bool after_line_break;
};

// What the analysis claims, for a pattern of each kind it tells apart.
TEST(PatternAnalysis, FindsWhereMatchesBeginAndWhatTheyHold)
{
    const std::string word = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    std::string any;  // what . matches from 1 to 127
    for (int code = 1; code < 128; ++code) {
        if (code != '\n' && code != '\r')
            any += static_cast<char>(code);
    }
    const Expected cases[] = {
        {"abc", 0, true, "a", "abc", false, false},
        {"[0-9]+x", 0, true, "0123456789", "x", false, false},
        {"(\\w+)@(\\w+)\\.com", 0, true, word.c_str(), "@.c", false, false},
        {"a|b", 0, true, "ab", "", false, false},
        {"(?:a|)b", 0, true, "ab", "b", false, false},
        {"\\bfoo\\b", 0, true, "f", "fo", false, false},
        {"(?=x)\\w", 0, true, word.c_str(), "", false, false},
        {"(?!a)b", 0, true, "b", "b", false, false},
        {"^abc", 0, true, "", "abc", true, false},
        {"^abc", regex::REGEX_MULTILINE, true, "", "abc", false, true},
        {"^a|b", regex::REGEX_MULTILINE, true, "b", "", false, true},
        {"abc", regex::REGEX_ICASE, true, "Aa", "", false, false},
        {"a*", 0, false, "", "", false, false},
        {"(a)|\\1b", 0, false, "", "", false, false},
        {"(a)?\\1b", 0, false, "", "b", false, false},
        {".x", 0, true, any.c_str(), "x", false, false},
        {"(.)\\1x", 0, true, any.c_str(), "x", false, false},
        {"[^a]", 0, false, "", "", false, false},
        {"(?:x(?=y))+", 0, true, "x", "x", false, false},
    };
    for (const Expected& c : cases) {
        const regex::Regex pattern(c.pattern, regex::syntax_options(c.flags));
        const auto& starts = regex::start_positions(pattern);
        EXPECT_EQ(starts.skips, c.skips) << c.pattern;
        EXPECT_EQ(std::string(starts.required.begin(), starts.required.end()), c.required) << c.pattern;
        if (!c.skips)
            continue;
        std::string first;
        for (int code = 1; code < 128; ++code) {
            if (starts.low[code])
                first += static_cast<char>(code);
        }
        EXPECT_EQ(first, c.first) << c.pattern;
        EXPECT_EQ(starts.never, c.never) << c.pattern;
        EXPECT_EQ(starts.after_line_break, c.after_line_break) << c.pattern;
    }
}

// The characters that may follow a match's first, as far as every match
// reaches and at most three on, and the first of them that is one literal
// character in every match ("" when none is).
TEST(PatternAnalysis, KeepsWhatFollowsTheFirstCharacter)
{
    const struct {
        const char* pattern;
        std::int32_t flags;
        std::vector<std::string> following;
        const char* at_distance;
        std::size_t distance;
    } cases[] = {
        {"\\d{3}-\\d{4}", 0, {"0123456789", "0123456789", "-"}, "-", 3},
        {"\\bzebra\\b", 0, {"e", "b", "r"}, "e", 1},
        {"ab?c", 0, {"bc"}, "", 0},
        {"a|bc", 0, {}, "", 0},
        {"x(?=y)z", 0, {"z"}, "z", 1},
        {"(a)\\1b", 0, {}, "b", 2},
        {"(.)\\1x", 0, {}, "x", 2},
        {"a(bc)\\1d", 0, {"b", "c"}, "b", 1},
        {"(a|bc)\\1d", 0, {}, "", 0},
        {"(?:(a)|b)\\1c", 0, {}, "c", 2},
        {"(?=(.))\\1x", 0, {}, "", 0},
        {"a()\\1b", 0, {"b"}, "b", 1},
        {"a^b", 0, {""}, "", 0},
        {"a^b", regex::REGEX_MULTILINE, {"b"}, "b", 1},
        {"^ab", regex::REGEX_MULTILINE, {}, "", 0},
        {"a.", 0, {}, "", 0},
        {"[ab]c|[cd]c", 0, {"c"}, "c", 1},
        {"[ab]c|[cd]e", 0, {"ce"}, "", 0},
        {"a[bc]d", 0, {"bc", "d"}, "d", 2},
        {"abc", regex::REGEX_ICASE, {"Bb", "Cc"}, "", 0},
    };
    for (const auto& c : cases) {
        const regex::Regex pattern(c.pattern, regex::syntax_options(c.flags));
        std::vector<std::string> following;
        for (const auto& set : regex::start_positions(pattern).following) {
            following.emplace_back();
            for (int code = 0; code < 128; ++code) {
                if (set[code])
                    following.back() += static_cast<char>(code);
            }
        }
        EXPECT_EQ(following, c.following) << c.pattern;
        const auto& starts = regex::start_positions(pattern);
        EXPECT_EQ(starts.distance, c.distance) << c.pattern;
        if (c.distance != 0) {
            EXPECT_EQ(std::string(1, starts.distance_unit), c.at_distance) << c.pattern;
        }
    }
}

// Wide patterns: units past 255 that begin a match, whether literal or in a
// class; a bracket whose extra steps the matcher charges is never asked, as
// the analysis would spend them unbounded.
TEST(PatternAnalysis, WideUnitsPast255)
{
    const regex::WideRegex literal(L"\u0416x");
    EXPECT_TRUE(regex::start_positions(literal).single);
    EXPECT_EQ(regex::start_positions(literal).single_unit, L'\u0416');

    const regex::WideRegex bracket(L"[\u0400-\u04ff]+!");
    const auto& starts = regex::start_positions(bracket);
    ASSERT_TRUE(starts.skips);
    EXPECT_EQ(starts.high_states.size(), 1u);
    EXPECT_EQ(starts.required, std::vector<wchar_t>{L'!'});

    std::wstring ranges = L"[";
    for (int i = 0; i < 1000; ++i)
        ranges += {wchar_t(0x400 + 2 * (i % 60)), L'-', wchar_t(0x401 + 2 * (i % 60))};
    const regex::WideRegex costly(ranges + L"]");
    EXPECT_FALSE(regex::start_positions(costly).skips);
    EXPECT_TRUE(regex::start_positions(costly).high_states.empty());
}

// The steps a search spends: fewer where the analysis passes over the
// subject, as the facility spends none there.
TEST(PatternAnalysis, SearchesSpendLessWhereNoMatchCanBe)
{
    const std::string subject(255, 'a');
    const struct {
        const char* pattern;
        std::int64_t most;
    } cases[] = {
        {"(a+)+b", 10},       // a character every match holds, missing
        {"x[0-9]+", 600},     // a first character, missing: one comparison a position at most
        {"^a+b", 2000},       // anchored: tried at the first position only
    };
    for (const auto& c : cases) {
        regex::Bounded walk;
        EXPECT_TRUE(regex::first_match(walk, subject, regex::Regex(c.pattern), 0).empty());
        EXPECT_LE(walk.budget().spent(), c.most) << c.pattern;
    }
}

// The corpus.

// The fuzzer's seeds: Flags, a budget, then pattern, subject and replacement separated by NUL bytes. All but
// huge-numbers, whose counts overflow in the facility's compiler (which the sanitizers report).
struct Seed {
    std::int32_t flags;
    std::string pattern;
    std::string subject;
};

std::vector<Seed> seeds()
{
    const char* const names[] = {
        "alternation", "backreference", "counted-chain", "empty-alternatives", "empty-groups", "exponential",
        "first-only-no-copy", "invalid", "key-value", "long-group", "lookahead",
        "nested-groups", "not-null", "prev-avail", "sed", "too-many-states",
    };
    std::vector<Seed> found;
    for (const char* name : names) {
        std::ifstream file(std::string(LUMO_SOURCE_ROOT "fuzz/seeds/") + name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_GE(bytes.size(), 6u) << name;
        if (bytes.size() < 6)
            continue;
        Seed seed{};
        std::memcpy(&seed.flags, bytes.data(), 4);
        const std::size_t pattern_end = std::min(bytes.find('\0', 6), bytes.size());
        seed.pattern = bytes.substr(6, pattern_end - 6).substr(0, 255);
        if (pattern_end < bytes.size()) {
            const std::size_t subject_end = std::min(bytes.find('\0', pattern_end + 1), bytes.size());
            seed.subject = bytes.substr(pattern_end + 1, subject_end - pattern_end - 1).substr(0, 255);
        }
        found.push_back(seed);
    }
    return found;
}

// Patterns of the functions' tables and of the benchmarks.
const char* const table_patterns[] = {
    "a.c", "", "abc", "^abc$", "^abc", "abc$", "\\babc", "abc\\b", "a*", "a|ab|abc", "[a-\xe9]", "[ -\xff]",
    "[\\x00-\\xff]", "[\\x7f-\\x80]+", "[^\\x00-\\x7f]", "\\u00e9", "-", "(b)", "\\.", "(a)", "b", "a", "x", "^\\w",
    "[0-9]+", "(\\w+)=(\\w+)", "(a)|(b)", "(a)(x?)", "ab", "x*", "^a", "(\\w+)@(\\w+)\\.com", "[A-Z][a-z]+",
    "\\d{3}-\\d{4}", "(?:foo|bar|baz)\\d", "\\s+$", "^\\s+", "(\\d+)\\.(\\d+)", "[aeiou]{2,}", "\\bthe\\b",
    "(?=.*\\d)\\w+", "(a|b)*c", "(x+x+)+y", "[^,]+", "\\w+ing\\b", "$", "^", "\\b", "(?:)", "()*x", "(a*)*b",
    // back-references, some of them to groups whose width puts a character at a distance
    "(.)\\1x", "(ab)\\1c", "a(.)\\1", "(\\w)\\1=", "(.)(.)\\2\\1x", "(?:(a)|b)\\1c", "(a|bc)\\1d",
    "(.){2}\\1x", "((.))\\2x", "(?=(.))\\1x", "(.)+\\1x", "(?:(.)y)+\\1x", "()\\1x", "(.)\\1?x",
};

// Generated patterns: literals, classes, anchors, groups, alternations, back-references, lookaheads and empty
// loops, nested twice at most.
class Generator {
public:
    std::string alternation(int depth)
    {
        std::string text = sequence(depth);
        if (pick(4) == 0)
            text += "|" + sequence(depth);
        return text;
    }

private:
    std::string sequence(int depth)
    {
        std::string text;
        for (unsigned n = 1 + pick(3); n > 0; --n)
            text += piece(depth);
        return text;
    }

    std::string piece(int depth)
    {
        static const char* const quantifiers[] = {"*", "+", "?", "{0,2}", "{1,3}", "*?", "+?", "{2}"};
        std::string text = atom(depth);
        if (pick(3) == 0)
            text += quantifiers[pick(std::size(quantifiers))];
        return text;
    }

    std::string atom(int depth)
    {
        static const char* const atoms[] = {"a", "b", "c", "x", "@", "=", "[a-c]", "[^a]", "\\d", "\\w", "\\s",
                                            ".", "[xy]", "^", "$", "\\b", "\\B", "(?:)", "\\1", "\\n", "A"};
        const unsigned kind = depth > 0 ? pick(10) : 9;
        switch (kind) {
        case 0:
            return "(" + alternation(depth - 1) + ")";
        case 1:
            return "(?:" + alternation(depth - 1) + ")";
        case 2:
            return (pick(2) ? "(?=" : "(?!") + alternation(depth - 1) + ")";
        default:
            return atoms[pick(std::size(atoms))];
        }
    }

    unsigned pick(std::size_t n) { return static_cast<unsigned>(engine_() % n); }

    std::mt19937 engine_{19};
};

// The one before the last holds first characters of "abc" that the wrong character follows, more of them than a
// search passes over before it looks for a first character and one at a distance together; the last, pairs and
// line terminators before an 'x'.
const char* const fixed_subjects[] = {"", "a", "abc", "xabcx", "aaab", "ab\nab\r\nc", "key=value; k2=v2",
                                      "a@b.com x@y", "\n", " the thing ", "1.5 and 22.75",
                                      "ax ay az aa abx ab\nc xa abc ab", "aax abx ccx a\nax xyyx\r\rx"};

std::vector<std::string> subjects_for(std::mt19937& engine, const std::string& extra)
{
    static const char alphabet[] = "abcxyzA0@=_. \n\r-";
    std::vector<std::string> subjects(std::begin(fixed_subjects), std::end(fixed_subjects));
    subjects.push_back(extra);
    // The last two are as long as the texts whose searches ask the automaton where a match begins, and longer
    // than the few dozen positions back that such a search remembers.
    for (int i = 0; i < 7; ++i) {
        std::string subject;
        for (unsigned n = i < 5 ? engine() % 14 : 64 + engine() % 64; n > 0; --n)
            subject += alphabet[engine() % (sizeof alphabet - 1)];
        subjects.push_back(subject);
    }
    return subjects;
}

// The flag sets: each pattern runs under no flags and a few of these, in turn.
const std::int32_t flag_sets[] = {
    regex::REGEX_MATCH_NOT_BOL,
    regex::REGEX_MATCH_NOT_BOW | regex::REGEX_MATCH_NOT_EOW,
    regex::REGEX_MATCH_PREV_AVAIL | regex::REGEX_MATCH_NOT_BOL,
    regex::REGEX_MATCH_CONTINUOUS,
    regex::REGEX_MATCH_NOT_NULL,
    regex::REGEX_ICASE,
    regex::REGEX_MULTILINE,
    regex::REGEX_MULTILINE | regex::REGEX_MATCH_NOT_BOL | regex::REGEX_MATCH_NOT_EOL,
    regex::REGEX_FORMAT_FIRST_ONLY | regex::REGEX_MATCH_NOT_NULL,
    regex::REGEX_FORMAT_NO_COPY | regex::REGEX_ICASE,
    regex::REGEX_FORMAT_SED | regex::REGEX_MATCH_ANY,
    regex::REGEX_MULTILINE | regex::REGEX_ICASE | regex::REGEX_MATCH_PREV_AVAIL,
};

// The comparison.

// A format with the match, a group and a group in sed's form.
template <class C>
std::basic_string_view<C> format()
{
    static const std::basic_string<C> text = widened<C>("<$&|$1|\\1>");
    return text;
}

struct Tally {
    int compared = 0;
    int given_up = 0;
    int differences = 0;
};

// The same pattern compiled twice: as a plain pattern, whose search passes over what the analysis rules out, and as
// the cache's, whose search also asks its automaton.
template <class C>
struct Compiled {
    Compiled(const std::basic_string<C>& text, std::int32_t flags)
        : plain(text, regex::syntax_options(flags)),
          cached(text.begin(), text.end(), regex::syntax_options(flags))
    {
    }
    const regex::BasicRegex<C> plain;
    const regex::CompiledPattern<C> cached;
};

// Compares the add-in's answers with the facility's alone, unless one gives up.
template <class C>
void compare(Tally& tally, const std::basic_string<C>& subject, const Compiled<C>& pattern, std::int32_t flags,
             const std::string& pattern_text)
{
    std::vector<long> plain;
    std::vector<long> cached;
    std::vector<long> alone;
    try {
        const std::basic_string_view<C> text(subject);
        regex::Bounded walk(20'000, regex::StepBudget::default_depth);
        plain = facility_alone::transcript(walk, text, pattern.plain, format<C>(), flags);
        regex::Bounded cached_walk(20'000, regex::StepBudget::default_depth);
        cached = facility_alone::transcript(cached_walk, text, pattern.cached, format<C>(), flags);
        facility_alone::Walk reference(200'000);
        alone = facility_alone::transcript(reference, text, pattern.plain, format<C>(), flags);
    }
    catch (const regex::budget_exhausted&) {
        ++tally.given_up;
        return;
    }
    catch (const facility_alone::gave_up&) {
        ++tally.given_up;
        return;
    }
    ++tally.compared;
    if (plain != alone || cached != alone) {
        ++tally.differences;
        ADD_FAILURE() << (plain != alone ? "plain" : "cached") << " pattern '" << pattern_text << "', flags "
                      << flags << ", width " << sizeof(C) << ", subject of " << subject.size() << " characters: '"
                      << std::string(subject.begin(), subject.end()) << "'";
    }
}

// The wide subjects add units past 255: one in a class's range, one beyond any, and a line separator.
std::wstring wide_subject(const std::string& narrow, std::size_t k)
{
    std::wstring subject = widened<wchar_t>(narrow);
    const wchar_t extra[] = {L'\u0416', L'\u4e00', L'\u2028'};
    if (!subject.empty())
        subject[k % subject.size()] = extra[k % 3];
    return subject;
}

struct Share {
    int patterns = 0;
    int skips = 0;
    int required = 0;
    int anchored = 0;
    int following = 0;
    int distance = 0;
};

template <class C>
void count_share(Share& share, const regex::BasicRegex<C>& pattern)
{
    const auto& starts = regex::start_positions(pattern);
    ++share.patterns;
    share.skips += starts.skips;
    share.required += !starts.required.empty();
    share.anchored += starts.never || starts.after_line_break;
    share.following += !starts.following.empty();
    share.distance += starts.distance != 0;
}

void run(Tally& tally, Share& share, std::mt19937& engine, const std::string& pattern, std::int32_t own_flags,
         const std::string& own_subject, std::size_t index)
{
    std::vector<std::int32_t> flags = {0};
    if (own_flags != 0)
        flags.push_back(own_flags);
    for (std::size_t k = 0; k < 3; ++k)
        flags.push_back(flag_sets[(index * 3 + k) % std::size(flag_sets)]);
    const auto subjects = subjects_for(engine, own_subject);
    for (std::int32_t f : flags) {
        try {
            const Compiled<char> narrow(pattern, f);
            if (f == 0)
                count_share(share, narrow.plain);
            for (const std::string& subject : subjects)
                compare(tally, subject, narrow, f, pattern);
        }
        catch (const std::regex_error&) {
        }
        try {
            const Compiled<wchar_t> wide(widened<wchar_t>(pattern), f);
            for (std::size_t k = 0; k < subjects.size(); ++k)
                compare(tally, wide_subject(subjects[k], k + index), wide, f, pattern);
        }
        catch (const std::regex_error&) {
        }
    }
}

TEST(AcceleratedPaths, AnswerAsTheFacilityAlone)
{
    Tally tally;
    std::map<std::string, Share> shares;
    std::mt19937 engine(7);
    std::size_t index = 0;
    for (const Seed& seed : seeds())
        run(tally, shares["seeds"], engine, seed.pattern, seed.flags & 0x7FFFF, seed.subject, index++);
    for (const char* pattern : table_patterns)
        run(tally, shares["tables"], engine, pattern, 0, "", index++);
    Generator generator;
    for (int i = 0; i < 300; ++i)
        run(tally, shares["generated"], engine, (i % 8 == 0 ? "^" : "") + generator.alternation(2), 0, "", index++);

    EXPECT_EQ(tally.differences, 0);
    EXPECT_GT(tally.compared, 20 * tally.given_up) << "too few cases compared";
    for (const auto& [part, share] : shares) {
        std::printf("%s: %d patterns, %d skip, %d with what follows the first, %d with a character at a distance, "
                    "%d hold a required character, %d anchored; %d cases compared\n",
                    part.c_str(), share.patterns, share.skips, share.following, share.distance, share.required,
                    share.anchored, tally.compared);
    }
    const Share& generated = shares["generated"];
    EXPECT_GT(generated.skips * 5, generated.patterns) << "the generated patterns exercise the skipping";
    EXPECT_GT(generated.required * 10, generated.patterns) << "and the required characters";
    EXPECT_GE(generated.anchored, 5) << "and the anchors";
    EXPECT_GT(generated.following * 10, generated.patterns) << "and what follows the first character";
}

}  // namespace

// A long subject's first match, found from where the automaton says it
// begins and on the caller's stack when the matcher may read little from
// there, is the one the search from the subject's start finds, and every
// match and the replaced text, found on the caller's stack when no path reads
// far, are those found on a large one: the answers of REGEX.SEARCH's wide
// function, with and without REGEX_SEARCH_ALL, and of REGEX.REPLACE's, on the
// stack they choose and on the caller's, over the functions' patterns and
// generated ones, long subjects and flag sets.
TEST(AcceleratedPaths, LongSubjectsAnswerAsOnTheCallersStack)
{
    std::mt19937 engine(11);
    Generator generator;
    std::vector<std::string> patterns(std::begin(table_patterns), std::end(table_patterns));
    for (int i = 0; i < 40; ++i)
        patterns.push_back(generator.alternation(2));
    std::vector<std::wstring> subjects;
    static const char alphabet[] = "abcxyzA0@=_. \n\r-";
    for (int i = 0; i < 2; ++i) {
        std::string subject;
        for (unsigned n = 800 + engine() % 200; n > 0; --n)
            subject += alphabet[engine() % (sizeof alphabet - 1)];
        subjects.push_back(wide_subject(subject, static_cast<std::size_t>(i)));
    }
    subjects.push_back(widened<wchar_t>(std::string(900, ' ') + "key=value a@b.com 555-1234 zebra"));
    const std::int32_t flag_sets[] = {0,
                                      regex::REGEX_MATCH_NOT_BOL,
                                      regex::REGEX_MATCH_NOT_BOW | regex::REGEX_MATCH_NOT_EOW,
                                      regex::REGEX_MATCH_NOT_NULL,
                                      regex::REGEX_MATCH_CONTINUOUS,
                                      regex::REGEX_MULTILINE,
                                      regex::REGEX_ICASE | regex::REGEX_MATCH_NOT_BOL};
    int compared = 0;
    int differences = 0;
    for (const std::string& text : patterns) {
        const std::wstring pattern = widened<wchar_t>(text);
        for (const std::int32_t flags : flag_sets) {
            for (const std::wstring& subject : subjects) {
                auto answers = [&](regex::Stack stack) {
                    std::wstring replaced;
                    regex::replace<wchar_t>(replaced, 32767, subject, pattern, L"<$&>", flags, stack);
                    return shown(regex::search<xloper12, wchar_t>(subject, pattern, flags, stack)) + " " +
                           shown(regex::search<xloper12, wchar_t>(subject, pattern, flags | regex::REGEX_SEARCH_ALL,
                                                                  stack)) +
                           " " + std::string(replaced.begin(), replaced.end());
                };
                std::string located;
                std::string searched;
                try {
                    located = answers(regex::Stack::may_move);
                    searched = answers(regex::Stack::caller);
                }
                catch (const regex::budget_exhausted&) {
                    continue;
                }
                catch (const std::regex_error&) {
                    continue;
                }
                ++compared;
                if (located != searched) {
                    ++differences;
                    ADD_FAILURE() << "pattern '" << text << "', flags " << flags << ": " << located.substr(0, 200)
                                  << " against " << searched.substr(0, 200);
                }
            }
        }
    }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(compared, 500);
    std::printf("%d long subjects' answers compared\n", compared);
}

// Every text of up to 70 units (four vectors and a tail of two at a time) from starts that are not aligned, each in
// a block of its own exact size, so that AddressSanitizer reports a vector read past the text's end: calls
// check(text, n, ...) for each, with the unit at every position (and again at the last) or nowhere among others.
template <class C, class Check>
void for_each_text(const std::vector<std::uint32_t>& codes, Check check)
{
    for (const std::uint32_t unit : codes) {
        for (const std::uint32_t other : codes) {
            if (other == unit)
                continue;
            for (const std::size_t offset : {0, 1, 5}) {
                for (std::size_t n = 0; n <= 70; ++n) {
                    std::vector<C> block(offset + n);
                    C* text = block.data() + offset;
                    for (std::size_t at = 0; at <= n; ++at) {
                        for (const bool twice : {false, true}) {
                            std::fill(text, text + n, static_cast<C>(other));
                            if (at < n)
                                text[at] = static_cast<C>(unit);
                            if (twice && n != 0)
                                text[n - 1] = static_cast<C>(unit);
                            check(text, n, static_cast<C>(unit), static_cast<C>(other));
                        }
                    }
                }
            }
        }
    }
}

// Finding a character with vector instructions finds what the library's find finds, for narrow characters and for
// 16-bit and 32-bit units, among neighbours that differ from it in one bit, in the high byte, by a borrow or by the
// sign; and so does find_unit, whichever of the two it calls.
template <class C>
void expect_finds_as_the_library(const std::vector<std::uint32_t>& codes)
{
    int failures = 0;
    for_each_text<C>(codes, [&](const C* text, std::size_t n, C unit, C other) {
        const C* expected = std::char_traits<C>::find(text, n, unit);
        if (regex::find_unit_by_vectors(text, n, unit) == expected && regex::find_unit(text, n, unit) == expected)
            return;
        if (++failures <= 5)
            ADD_FAILURE() << sizeof(C) << "-byte unit " << regex::code_of(unit) << " among " << regex::code_of(other)
                          << ", " << n << " units, expected at " << (expected ? expected - text : -1);
    });
    EXPECT_EQ(failures, 0) << sizeof(C) << "-byte units";
}

TEST(PatternAnalysis, FindsAUnitAsTheLibraryDoes)
{
    expect_finds_as_the_library<char>({0x00, 0x01, 0x40, 0x41, 0x61, 0x7F, 0x80, 0xC1, 0xFE, 0xFF});
    expect_finds_as_the_library<char16_t>(
        {0x0000, 0x0001, 0x0041, 0x0141, 0x4100, 0x00FF, 0x0100, 0x7FFF, 0x8000, 0x8001, 0x8041, 0xFFFE, 0xFFFF});
    expect_finds_as_the_library<char32_t>(
        {0x00000000, 0x00000041, 0x00010041, 0x41000000, 0x0000FFFF, 0x00010000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF});
}

// Finding a pair of units some distance apart with vector instructions finds the first position that has both, as
// the test tests them one position at a time: the first unit of a pair whose second lies past the end is none, and
// neither is one whose second differs from it by a bit or in the high byte.
template <class C>
void expect_finds_pairs(std::uint32_t unit, std::uint32_t second, const std::vector<std::uint32_t>& others)
{
    std::mt19937 random(11);
    std::vector<std::uint32_t> codes = others;
    codes.insert(codes.end(), {unit, unit, second, second});
    int failures = 0;
    for (const std::size_t distance : {1, 2, 3, 9}) {
        for (const std::size_t offset : {0, 1, 5}) {
            for (std::size_t n = 0; n <= 70; ++n) {
                for (int fill = 0; fill < 40; ++fill) {
                    std::vector<C> block(offset + n);
                    C* text = block.data() + offset;
                    for (std::size_t i = 0; i < n; ++i)
                        text[i] = static_cast<C>(random() % 3 != 0 ? others[0] : codes[random() % codes.size()]);
                    const C* expected = nullptr;
                    for (std::size_t i = 0; !expected && i + distance < n; ++i) {
                        if (regex::code_of(text[i]) == unit && regex::code_of(text[i + distance]) == second)
                            expected = text + i;
                    }
                    if (regex::find_pair(text, n, static_cast<C>(unit), distance, static_cast<C>(second)) == expected)
                        continue;
                    if (++failures <= 5)
                        ADD_FAILURE() << sizeof(C) << "-byte units " << unit << " and " << second << " " << distance
                                      << " on, " << n << " units, expected at " << (expected ? expected - text : -1);
                }
            }
        }
    }
    EXPECT_EQ(failures, 0) << sizeof(C) << "-byte units";
}

TEST(PatternAnalysis, FindsAPairOfUnitsAsOnePositionAtATime)
{
    expect_finds_pairs<char>('z', 'e', {' ', 'y', '{', 'Z', 'd', 'E', 0xFA, 0xE5});
    expect_finds_pairs<char>('-', '-', {'a', ',', '.', 0xAD});
    expect_finds_pairs<char16_t>('z', 'e', {' ', 'y', 0x017A, 0x7A00, 0x0165, 0x8065});
    expect_finds_pairs<char32_t>('z', 'e', {' ', 'y', 0x0001007A, 0x8000007A, 0x00010065, 0xFFFFFFFF});
}

// The first character that a probe looks for, as the test reads the probe, one character at a time.
template <class C>
const C* first_probed(const C* text, std::size_t n, const regex::Probe& probe)
{
    for (std::size_t i = 0; i < n; ++i) {
        const auto code = static_cast<std::uint64_t>(regex::code_of(text[i]));
        for (std::size_t r = 0; r < probe.count; ++r) {
            if (code >= probe.ranges[r].low && code <= std::uint64_t{probe.ranges[r].low} + probe.ranges[r].width)
                return text + i;
        }
    }
    return nullptr;
}

// Finding a character of a probe's ranges with vector instructions finds the first one: for ranges of one code, of
// a few and of all from 256 on, among characters at the ranges' edges and just past them, which differ from those in
// them by a bit, a borrow, the high byte or the sign, in texts of every length up to 70 from unaligned starts.
template <class C>
void expect_probes_one_at_a_time(const std::vector<regex::Probe>& probes, const std::vector<std::uint32_t>& codes)
{
    std::mt19937 random(7);
    int failures = 0;
    for (const regex::Probe& probe : probes) {
        for (const std::size_t offset : {0, 1, 5}) {
            for (std::size_t n = 0; n <= 70; ++n) {
                for (int fill = 0; fill < 60; ++fill) {
                    std::vector<C> block(offset + n);
                    C* text = block.data() + offset;
                    // Mostly one character, so that the first that the probe looks for lies anywhere.
                    for (std::size_t i = 0; i < n; ++i)
                        text[i] = static_cast<C>(random() % 8 != 0 ? codes[0] : codes[random() % codes.size()]);
                    const C* expected = first_probed(text, n, probe);
                    if (regex::find_probed(text, n, probe) == expected)
                        continue;
                    if (++failures <= 5)
                        ADD_FAILURE() << sizeof(C) << "-byte units, " << probe.count << " ranges from "
                                      << probe.ranges[0].low << ", " << n << " units, expected at "
                                      << (expected ? expected - text : -1);
                }
            }
        }
    }
    EXPECT_EQ(failures, 0) << sizeof(C) << "-byte units";
}

std::vector<regex::Probe> probes_up_to(std::uint32_t most_code)
{
    const auto probe = [](std::initializer_list<regex::Probe::Range> ranges) {
        regex::Probe p;
        std::copy(ranges.begin(), ranges.end(), p.ranges.begin());
        p.count = ranges.size();
        return p;
    };
    std::vector<regex::Probe> probes = {
        probe({{'A', 25}}), probe({{'z', 0}}), probe({{0, 0}}), probe({{0xFF, 0}}), probe({{0x80, 0x7F}}),
        probe({{'0', 9}, {'_', 0}, {'a', 25}}),
    };
    if (most_code > 0xFF) {
        probes.push_back(probe({{'A', 25}, {256, most_code - 256}}));
        probes.push_back(probe({{256, most_code - 256}}));
    }
    return probes;
}

TEST(PatternAnalysis, FindsWhatAProbeLooksForAsOneCharacterAtATime)
{
    const std::vector<std::uint32_t> narrow = {' ', '@', 'A', 'Z', '[', 'a', 'y', 'z', '{', '/', '0', '9', ':',
                                               '^', '_', '`', 0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0xC1};
    expect_probes_one_at_a_time<char>(probes_up_to(0xFF), narrow);
    std::vector<std::uint32_t> wide = narrow;
    wide.insert(wide.end(), {0x0100, 0x0141, 0x017A, 0x4100, 0x7A00, 0x0180, 0x8000, 0xFF00, 0xFFFF});
    expect_probes_one_at_a_time<char16_t>(probes_up_to(0xFFFF), wide);
    wide.insert(wide.end(), {0x10041, 0x100FF, 0x7FFFFFFF, 0x80000000, 0x80000041, 0xFFFFFFFF});
    expect_probes_one_at_a_time<char32_t>(probes_up_to(0xFFFFFFFF), wide);
}

// What the analysis gives a probe, and how a search finds where matches begin: the first characters as ranges, with
// the units past 255 as one; none where a single first character or a character at a distance is found instead,
// after a multiline ^, or where the first characters take more ranges than a probe holds.
TEST(PatternAnalysis, DescribesTheFirstCharactersAsRanges)
{
    using regex::Scan;
    const std::uint32_t most_wide = std::numeric_limits<std::make_unsigned_t<wchar_t>>::max();
    // A bracket leaves the units past 255 to its matcher, which begins() asks.
    const std::pair<std::uint32_t, std::uint32_t> high = {256, most_wide - 256};
    const Scan pair = regex::library_finds_by_vectors<wchar_t> ? Scan::unit : Scan::pair;
    const struct {
        const wchar_t* pattern;
        std::int32_t flags;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
        Scan scan;
    } cases[] = {
        {L"[A-Z][a-z]+ing", 0, {{'A', 25}, high}, Scan::ranges},
        {L"a|b|[d-f]", 0, {{'a', 1}, {'d', 2}, high}, Scan::ranges},
        {L"(?:a|c)(?:x|y)", 0, {{'a', 0}, {'c', 0}}, Scan::ranges},
        {L"[\u0400-\u04ff]+!", 0, {high}, Scan::ranges},
        {L"(?:\u0416|\u0417)x|yz", 0, {{'y', 0}, high}, Scan::ranges},
        {L"\\d{3}-\\d{4}", 0, {}, Scan::at_distance},
        {L"\\bzebra\\b", 0, {}, pair},
        {L"a.", 0, {}, Scan::unit},
        {L"(\\w+)@(\\w+)\\.com", 0, {}, Scan::characters},
        {L"[aceg]x|hy", 0, {}, Scan::characters},
        {L"^a|b", regex::REGEX_MULTILINE, {}, Scan::characters},
        {L"^[ab]", 0, {}, Scan::none},
    };
    for (const auto& c : cases) {
        const std::wstring wide = c.pattern;
        const std::string shown_pattern(wide.begin(), wide.end());
        const regex::WideRegex pattern(c.pattern, regex::syntax_options(c.flags));
        const auto& starts = regex::start_positions(pattern);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
        for (std::size_t r = 0; r < starts.probe.count; ++r)
            ranges.emplace_back(starts.probe.ranges[r].low, starts.probe.ranges[r].width);
        EXPECT_EQ(ranges, c.ranges) << shown_pattern;
        EXPECT_EQ(starts.scan, c.scan) << shown_pattern;
    }
}
