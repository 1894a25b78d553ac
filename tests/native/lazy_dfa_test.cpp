// The lazy automaton against the facility alone: every answer it gives to "does the whole subject match" and "does
// a search find a match" is the facility's, over a corpus of patterns (the fuzzer's seeds, hand-picked quirks and
// generated ones) times subjects times flag sets, in both widths; patterns it refuses are answered by the facility.
#include "regex/facility.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "regex/compiled_pattern.h"
#include "regex/flags.h"
#include "regex/functions.h"
#include "regex/operations.h"
#include "regex/pattern_numbers.h"
#include "bench/workload_table.h"
#include "tests/facility_alone.h"
#include "tests/widened.h"

namespace {

using regex::Question;
using namespace regex;

// The facility's own answer, or none when it gives up.
template <class C>
std::optional<bool> facility_answer(Question question, const std::basic_string<C>& subject,
                                    const regex::BasicRegex<C>& pattern, std::int32_t flags)
{
    // A pattern that backtracks without end would hang the corpus run, so the walk gets a limit of
    // 200,000. The budget_exhausted it throws becomes nullopt, which compare takes as nothing to
    // compare with, not as a difference.
    try {
        regex::Bounded walk(200'000, regex::StepBudget::default_depth);
        if (question == Question::whole)
            return regex::matches(walk, std::basic_string_view<C>(subject), pattern, flags);
        // The search returns its groups, and an empty result means that nothing was found. A match
        // of no characters still fills group 0, so it counts as found.
        return !regex::first_match(walk, std::basic_string_view<C>(subject), pattern, flags).empty();
    }
    catch (const regex::budget_exhausted&) {
        return std::nullopt;
    }
}

// Where the facility's first match lies, as offsets, (-1, -1) for none; none when the facility gives up.
template <class C>
std::optional<std::pair<std::ptrdiff_t, std::ptrdiff_t>> facility_place(const std::basic_string<C>& subject,
                                                                        const regex::BasicRegex<C>& pattern,
                                                                        std::int32_t flags)
{
    try {
        regex::Bounded walk(200'000, regex::StepBudget::default_depth);
        const auto found = regex::first_match(walk, std::basic_string_view<C>(subject), pattern, flags);
        if (found.empty())
            return std::pair<std::ptrdiff_t, std::ptrdiff_t>{-1, -1};
        // Offsets from the subject's start can be set beside the automaton's place, which compare
        // turns into offsets the same way. An empty match at the start is (0, 0), so (-1, -1)
        // stays free to mean no match.
        const C* const first = subject.data();
        return std::pair{found[0].first.base() - first, found[0].second.base() - first};
    }
    catch (const regex::budget_exhausted&) {
        return std::nullopt;
    }
}

// What a comparison found: how many answers the automaton gave, and the first difference.
struct Tally {
    // Counts one for each subject, question and flag set, including the patterns the automaton
    // refuses, so answered / compared is the share it settles over the whole corpus.
    std::size_t compared = 0;
    std::size_t answered = 0;
    // A pattern counts once for each flag set it compiles under in each call of compare: a
    // hand-picked one, run over three subject lists with eleven flag sets, adds up to 33.
    std::size_t patterns = 0;
    std::size_t regular = 0;
    // Of the regular patterns, those whose matches the automaton tells the place of, and the places it told.
    std::size_t ends_known = 0;
    // Told places include a told "no match". Like every and replaced, this counts what the
    // automaton delivered, even where the facility gave up and there was nothing to hold it
    // against.
    std::size_t places = 0;
    std::size_t every = 0;
    std::size_t replaced = 0;
    // Empty as long as all comparisons agree. Each writer tests that it is empty first, so the
    // earliest difference is kept, and the tests check it against "".
    std::string first_difference;
};

// The formats the replaces compare, with the format flags they are read under: every rule of both syntaxes, for a
// pattern without groups.
const std::pair<const char*, std::int32_t> formats[] = {
    {"<$&>", 0},
    {"$`|$'", 0},
    {"$$$0$00$1$01$10$", 0},
    {"x$", REGEX_FORMAT_FIRST_ONLY},
    {"[&\\0\\1\\\\\\", REGEX_FORMAT_SED},
    {"-$&-", REGEX_FORMAT_NO_COPY},
};

// Where the facility finds every match (for_every_match), as offsets; none when it gives up.
template <class C>
std::optional<std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>>> facility_places(
    const std::basic_string<C>& subject, const regex::BasicRegex<C>& pattern, std::int32_t flags)
{
    try {
        regex::Bounded walk(200'000, regex::StepBudget::default_depth);
        std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> places;
        // Places are gathered in the order the walk reports them, empty matches included. If the
        // budget runs out midway the partial list is dropped with the exception, so a caller gets
        // the full list or none.
        regex::for_every_match(walk, std::basic_string_view<C>(subject), pattern, flags, [&](const auto& found) {
            places.emplace_back(regex::address(found[0].first) - subject.data(),
                                regex::address(found[0].second) - subject.data());
        });
        return places;
    }
    catch (const regex::budget_exhausted&) {
        return std::nullopt;
    }
}

// The facility's replace, or none when it gives up.
template <class C>
std::optional<std::basic_string<C>> facility_replaced(const std::basic_string<C>& subject,
                                                      const regex::BasicRegex<C>& pattern,
                                                      const std::basic_string<C>& format, std::int32_t flags)
{
    try {
        regex::Bounded walk(200'000, regex::StepBudget::default_depth);
        return facility_alone::facility_replaced(walk, std::basic_string_view<C>(subject), pattern,
                                                 std::basic_string_view<C>(format), flags);
    }
    catch (const regex::budget_exhausted&) {
        return std::nullopt;
    }
}

// The number printed is a yes or no as 1 or 0, an offset, or -1 for none. For "terminated" it is
// the automaton's own answer to the same subject passed with its length, or -1 if it gave none.
std::string shown(const std::string& pattern, const std::string& subject, std::int32_t flags, const char* what,
                  std::ptrdiff_t expected)
{
    return "pattern /" + pattern + "/ subject \"" + subject + "\" flags " + std::to_string(flags) + " " + what +
           ": facility " + std::to_string(expected);
}

// Needs a pattern that has an automaton, since dfa() is dereferenced unchecked; compare calls it
// only once knows_ends() has held. An automaton that declines returns no list, and that is neither
// counted nor a difference.
template <class C>
void compare_every_match(Tally& tally, const std::string& pattern_text, const std::string& subject_text,
                         const regex::CompiledPattern<C>& compiled, const std::basic_string<C>& subject,
                         std::int32_t flags)
{
    const auto every = regex::every_place(*compiled.dfa(), std::basic_string_view<C>(subject), flags);
    if (!every)
        return;
    ++tally.every;
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> offsets;
    // The places are views into the subject itself, so subtracting its data pointer gives offsets.
    // The whole vectors are then compared: a missing match, an extra empty one or another order
    // all count as a difference.
    for (const auto& place : *every)
        offsets.emplace_back(place.data() - subject.data(), place.data() + place.size() - subject.data());
    const auto facility = facility_places(subject, compiled, flags);
    if (facility && *facility != offsets && tally.first_difference.empty())
        tally.first_difference = "pattern /" + pattern_text + "/ subject \"" + subject_text + "\" flags " +
                                 std::to_string(flags) + ": every match differs";
}

// Like compare_every_match, needs a pattern with an automaton. The output limit is max_size(), so
// length plays no part in whether the automaton carries the replace through; a false return leaves
// the case uncounted.
template <class C>
void compare_replace(Tally& tally, const std::string& pattern_text, const std::string& subject_text,
                     const regex::CompiledPattern<C>& compiled, const std::basic_string<C>& subject,
                     const std::pair<const char*, std::int32_t>& format_and_flags, std::int32_t flags)
{
    const auto& [format_text, format_flags] = format_and_flags;
    const auto format = widened<C>(format_text);
    std::basic_string<C> replaced;
    if (!regex::replaced_by_automaton(replaced, replaced.max_size(), *compiled.dfa(),
                                      std::basic_string_view<C>(subject), std::basic_string_view<C>(format),
                                      flags | format_flags))
        return;
    ++tally.replaced;
    // The facility gets the same combined flags as the automaton. The format flags change the
    // result as much as the match flags do: REGEX_FORMAT_NO_COPY, for one, leaves out the text
    // between matches.
    const auto facility = facility_replaced(subject, compiled, format, flags | format_flags);
    if (facility && *facility != replaced && tally.first_difference.empty())
        tally.first_difference = "pattern /" + pattern_text + "/ subject \"" + subject_text + "\" format \"" +
                                 format_text + "\" flags " + std::to_string(flags | format_flags) +
                                 ": the replaces differ";
}

// Puts one pattern through every flag set and subject. The checks narrow as they go: both
// questions for any pattern, then the first match's place if the automaton knows ends, then every
// match or a replace if the pattern has no groups. Results add to the tally, so one tally can
// serve many calls.
template <class C>
void compare(Tally& tally, const std::string& pattern_text, const std::vector<std::string>& subjects,
             const std::vector<std::int32_t>& flag_sets)
{
    for (const std::int32_t flags : flag_sets) {
        const auto pattern = widened<C>(pattern_text);
        std::unique_ptr<regex::CompiledPattern<C>> compiled;
        // Generated patterns and fuzzer seeds may be invalid, so a throw from the number check or
        // the compilation just ends the work on this pattern, its remaining flag sets included.
        // Nothing is tallied for the set that threw.
        try {
            regex::check_pattern_numbers(std::basic_string_view<C>(pattern));
            // Compiled anew for each flag set, because the syntax options are derived from the
            // flags and the compiled pattern depends on them.
            compiled = std::make_unique<regex::CompiledPattern<C>>(pattern.begin(), pattern.end(),
                                                                   regex::syntax_options(flags));
        }
        catch (const std::exception&) {
            return;
        }
        ++tally.patterns;
        tally.regular += compiled->dfa() != nullptr;
        // dfa() is null for a pattern the automaton refuses, hence the test before asking it. The
        // flag is kept because the place checks further down depend on it for each subject.
        const bool ends_known = compiled->dfa() && compiled->dfa()->knows_ends();
        tally.ends_known += ends_known;
        for (std::size_t k = 0; k < subjects.size(); ++k) {
            const std::string& subject_text = subjects[k];
            const auto subject = widened<C>(subject_text);
            for (const Question question : {Question::whole, Question::any}) {
                // Each question starts with a fresh budget, so what one costly subject uses up
                // cannot turn the next question's answer into a refusal.
                regex::StepBudget budget;
                const auto known = compiled->dfa() ? compiled->dfa()->answer(question, subject,
                                                                             regex::facility_flags(flags), budget)
                                                   : std::nullopt;
                ++tally.compared;
                // Read up to its terminating null character, a subject holding none has the same answer.
                if (compiled->dfa() && subject.find(C()) == subject.npos) {
                    regex::StepBudget terminated_budget;
                    const auto terminated = compiled->dfa()->answer(question, subject.c_str(),
                                                                    regex::facility_flags(flags), terminated_budget);
                    // The two optionals are compared as they are: both refusing is agreement,
                    // while an answer in one form and a refusal in the other is a difference, just
                    // like a yes against a no.
                    if (terminated != known && tally.first_difference.empty())
                        tally.first_difference = shown(pattern_text, subject_text, flags, "terminated",
                                                       known ? *known : -1);
                }
                // A refusal is skipped only after the terminated form has been checked, so that
                // check covers refused questions as well.
                if (!known)
                    continue;
                ++tally.answered;
                const auto expected = facility_answer(question, subject, *compiled, flags);
                if (expected && *expected != *known && tally.first_difference.empty())
                    tally.first_difference = shown(pattern_text, subject_text, flags,
                                                   question == Question::whole ? "whole" : "any", *expected);
            }
            if (!ends_known)
                continue;
            // Two kinds of nothing come back here: an empty optional means the automaton could not
            // tell and the subject is skipped, while a place whose begin is null is a definite "no
            // match" and gets compared.
            const auto place = regex::known_first_match(*compiled, std::basic_string_view<C>(subject), flags);
            if (!place)
                continue;
            ++tally.places;
            const auto expected = facility_place(subject, *compiled, flags);
            // A null begin becomes -1 for both ends, the pair facility_place uses for no match.
            // Subtracting the subject's pointer from a null one would not give a usable offset.
            const std::ptrdiff_t begin = place->begin ? place->begin - subject.data() : -1;
            const std::ptrdiff_t end = place->begin ? place->end - subject.data() : -1;
            // The end is looked at only when the begins agree, so the message names the first
            // offset that is wrong.
            if (expected && tally.first_difference.empty()) {
                if (expected->first != begin)
                    tally.first_difference = shown(pattern_text, subject_text, flags, "begin", expected->first);
                else if (expected->second != end)
                    tally.first_difference = shown(pattern_text, subject_text, flags, "end", expected->second);
            }
            // Every match for odd subjects, a replace for even ones.
            if (compiled->mark_count() != 0)
                continue;
            // Even subjects take the six formats in turn: k = 0 uses the first, k = 2 the second,
            // k = 10 the sixth and k = 12 the first again. A list of at least twelve subjects can
            // thus reach them all.
            if (k % 2 != 0)
                compare_every_match(tally, pattern_text, subject_text, *compiled, subject, flags);
            else
                compare_replace(tally, pattern_text, subject_text, *compiled, subject,
                                formats[k / 2 % std::size(formats)], flags);
        }
    }
}

// Quirks of the facility and of the add-in's flags, by hand.
const std::vector<std::string> hand_picked = {
    "", "a", "abc", "a|b", "a*", "a+", "a?", "(a)", "(?:ab)+c", "[abc]", "[^abc]", "[a-c]+", "\\d+", "\\w+\\s\\w+",
    ".", ".*", "a.c", "^", "$", "^$", "^a", "a$", "^a$", "^a|b$", "\\b", "\\B", "\\ba", "a\\b", "\\Ba", "a\\B",
    "\\bab\\b", "x*", "()*", "(|a)*b", "(a|)+", "(a*)*", "(a*)*b", "(a*)+$", "(?:)*a", "(?:a?)*?b", "(a+)+b", "a{0}",
    "(|a)*", "(?:a||b)*?c", "a{0}b", "a{2}", "a{1,3}", "a{2,}", "a{0,1}?", "(?:a|ab)(?:c|bcd)(?:d*)", "(a|aa)*c",
    "[\\b]", "[\\s\\S]", "\\n", "^\\n", "\\n$", "^.*$", "(?:^|,)a", "a(?:$|,)", "\\w*\\b", "\\b\\w*", "[é]", "[a-é]",
    "É", "\\x41",
    "a*?", "a+?b", "(?:a|b)*?a", "[^\\n]*", "(\\w+)\\s\\1", "\\1(a)", "(?=a)a", "(?!a)b", "a(?=b)", "(a)|\\1b",
};

// Each set added here multiplies the work: with the 400 short subjects and two questions, eleven
// sets make 8,800 questions for one pattern.
const std::vector<std::int32_t> flag_sets = {
    0,
    REGEX_MATCH_NOT_BOL,
    REGEX_MATCH_NOT_EOL,
    REGEX_MATCH_NOT_BOW | REGEX_MATCH_NOT_EOW,
    REGEX_MATCH_NOT_NULL,
    REGEX_MATCH_CONTINUOUS,
    REGEX_MATCH_NOT_BOL | REGEX_MATCH_NOT_BOW | REGEX_MATCH_PREV_AVAIL,
    REGEX_ICASE,
    REGEX_MULTILINE,
    REGEX_MULTILINE | REGEX_MATCH_NOT_BOL | REGEX_MATCH_NOT_EOL | REGEX_MATCH_NOT_NULL,
    REGEX_MULTILINE | REGEX_MATCH_NOT_BOW | REGEX_MATCH_CONTINUOUS,
};

// Every subject of up to three characters over a small alphabet that tells the assertions and classes apart.
std::vector<std::string> short_subjects()
{
    // Seven characters give 1 + 7 + 49 + 343 = 400 subjects, the empty one first.
    const std::string alphabet = "ab \n_1\xe9";
    std::vector<std::string> subjects = {""};
    for (std::size_t begin = 0, length = 1; length <= 3; ++length) {
        // begin and end mark off the subjects one character shorter than those being made: 0 to 1,
        // then 1 to 8, then 8 to 57. end is read before the inner loop because the vector grows
        // inside it, and indices are used because push_back may move the elements.
        const std::size_t end = subjects.size();
        for (std::size_t k = begin; k < end; ++k) {
            for (const char c : alphabet)
                subjects.push_back(subjects[k] + c);
        }
        begin = end;
    }
    return subjects;
}

// Takes the generator by reference, so each call moves it on and later draws depend on the count
// asked for. Changing that count also changes the patterns compared_on_corpus generates
// afterwards.
std::vector<std::string> longer_subjects(std::mt19937& random, std::size_t count)
{
    const std::string alphabet = "aabbcc \n\r,_19A\xc9\xe9";
    std::vector<std::string> subjects;
    for (std::size_t k = 0; k < count; ++k) {
        // Lengths run from 4 to 23. In the 16-character alphabet a, b and c stand twice, so each
        // is drawn one time in eight and short runs of them are common enough for the patterns to
        // match.
        std::string s(4 + random() % 20, ' ');
        for (char& c : s)
            c = alphabet[random() % alphabet.size()];
        subjects.push_back(s);
    }
    return subjects;
}

// Subjects long enough for the searches that pass over text (LazyDfa::passing_pays): the shorter ones joined.
std::vector<std::string> joined_subjects(const std::vector<std::string>& parts, std::size_t count)
{
    std::vector<std::string> subjects;
    for (std::size_t k = 0; k < count; ++k) {
        std::string s;
        // Starts at part k and wraps round until the length reaches 64 + 12k: at least 64
        // characters for k = 0 and 148 for k = 7. The parts must not be an empty list, which would
        // divide by zero, nor all be empty strings, which would never end the loop.
        for (std::size_t i = k; s.size() < 64 + 12 * k; ++i)
            s += parts[i % parts.size()];
        subjects.push_back(s);
    }
    return subjects;
}

// A random pattern of classes, alternations, anchors, groups, back-references, lookaheads and repeats.
std::string generated_pattern(std::mt19937& random, int depth = 0)
{
    static const char* const atoms[] = {"a", "b", "c", " ", "\\n", "[ab]", "[^a]", "[a-c]", "\\w", "\\W", "\\s",
                                        "\\d", ".", "^", "$", "\\b", "\\B", "", "_", "\xe9", "A"};
    // The empty entry stands three times among thirteen, so about a quarter of the pieces are left
    // without a repeat.
    static const char* const repeats[] = {"", "", "", "*", "+", "?", "*?", "+?", "{0}", "{2}", "{1,3}", "{0,2}?",
                                          "{2,}"};
    std::string out;
    const int parts = 1 + static_cast<int>(random() % 4);
    for (int p = 0; p < parts; ++p) {
        // Of twelve picks, three make a group, two an alternation, one a lookahead, one a
        // back-reference and five an atom. At depth 2 the first six fall through to atoms as well,
        // which ends the recursion.
        const unsigned pick = random() % 12;
        std::string piece;
        if (depth < 2 && pick < 3)
            piece = "(" + generated_pattern(random, depth + 1) + ")";
        else if (depth < 2 && pick < 5)
            piece = "(?:" + generated_pattern(random, depth + 1) + "|" + generated_pattern(random, depth + 1) + ")";
        else if (depth < 2 && pick == 5)
            piece = (random() % 2 ? "(?=" : "(?!") + generated_pattern(random, depth + 1) + ")";
        else if (pick == 6)
            piece = "\\1";
        else
            piece = atoms[random() % std::size(atoms)];
        const std::string repeat = repeats[random() % std::size(repeats)];
        // A repeat after an empty piece would attach to whatever stands before it: "a*" followed
        // by "" and "+" would read "a*+". Anchors and word boundaries go without one too.
        // Lookaheads are not in this list, and compare drops any result that does not compile.
        const bool assertion = piece == "^" || piece == "$" || piece == "\\b" || piece == "\\B" || piece.empty();
        out += assertion ? piece : piece + repeat;
    }
    return out;
}

std::vector<std::string> seed_patterns()
{
    std::vector<std::string> patterns;
    // The directory's order is unspecified, which can change only which difference is reported
    // first: the seeds draw nothing from the random generator.
    for (const auto& entry : std::filesystem::directory_iterator(LUMO_FUZZ_SEEDS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The pattern starts after six leading bytes and runs to the next null character or the
        // end, cut to 255. With "a+" and a null after the six bytes, find gives 8 and the length
        // is 2; with no null, npos - 6 is still huge and substr stops at the end.
        if (input.size() > 6)
            patterns.push_back(input.substr(6, input.find('\0', 6) - 6).substr(0, 255));
    }
    return patterns;
}

template <class C>
Tally compared_on_corpus()
{
    // The seed is fixed, so a difference can be met again on the next run. The subjects are drawn
    // before the patterns, and moving either draw changes the corpus.
    std::mt19937 random(20261225);
    const auto shorts = short_subjects();
    const auto longs = longer_subjects(random, 36);
    const auto joined = joined_subjects(longs, 8);
    Tally tally;
    for (const std::string& p : hand_picked) {
        compare<C>(tally, p, shorts, flag_sets);
        compare<C>(tally, p, longs, flag_sets);
        compare<C>(tally, p, joined, flag_sets);
    }
    // The seeds get a tally of their own: their differences are checked here, and their counts
    // stay out of the shares the caller tests on the returned tally.
    Tally seeds;
    for (const std::string& p : seed_patterns())
        compare<C>(seeds, p, longs, {0, REGEX_MATCH_NOT_NULL, REGEX_MULTILINE});
    std::printf("fuzzer seeds: %zu of %zu answers from the automaton; %zu of %zu compiled patterns regular\n",
                seeds.answered, seeds.compared, seeds.regular, seeds.patterns);
    EXPECT_EQ(seeds.first_difference, "");
    // Generated patterns meet the long and joined subjects, while only every tenth, 20 in all,
    // also runs over the 400 short ones, which cost the most.
    for (int k = 0; k < 200; ++k) {
        const std::string p = generated_pattern(random);
        compare<C>(tally, p, longs, flag_sets);
        compare<C>(tally, p, joined, {0, REGEX_MATCH_NOT_BOL, REGEX_MULTILINE | REGEX_MATCH_NOT_NULL});
        if (k % 10 == 0)
            compare<C>(tally, p, shorts, flag_sets);
    }
    return tally;
}

template <class C>
class LazyDfaCorpus : public ::testing::Test {};
using Widths = ::testing::Types<char, wchar_t>;
TYPED_TEST_SUITE(LazyDfaCorpus, Widths);

TYPED_TEST(LazyDfaCorpus, EveryAnswerIsTheFacilitys)
{
    const Tally tally = compared_on_corpus<TypeParam>();
    EXPECT_EQ(tally.first_difference, "");
    // Most of the corpus is regular, and the automaton answers nearly all of it.
    EXPECT_GT(tally.regular * 2, tally.patterns);
    // Shares are compared by multiplying, so nothing is divided: answered * 2 > compared means
    // more than half, and ends_known * 3 > regular * 2 more than two thirds. A corpus that
    // produced nothing fails, since 0 is not greater than 0.
    EXPECT_GT(tally.answered * 2, tally.compared);
    std::printf("%zu of %zu answers from the automaton; %zu of %zu compiled patterns regular\n", tally.answered,
                tally.compared, tally.regular, tally.patterns);
    // Most regular patterns have no repetition of what may be empty, and the automaton places their matches.
    EXPECT_GT(tally.ends_known * 3, tally.regular * 2);
    std::printf("%zu of the regular patterns' matches placed by the automaton (%zu places, %zu searches for every "
                "match, %zu replaces)\n",
                tally.ends_known, tally.places, tally.every, tally.replaced);
}

// The benchmarks' realistic patterns are regular: the automaton answers every question about their cells.
TEST(LazyDfa, AnswersTheRealisticPatterns)
{
    for (const Workload& w : workloads) {
        const std::string p = w.pattern;
        const regex::CompiledPattern<char> compiled(p.begin(), p.end(), std::regex_constants::ECMAScript);
        // The shortened and the empty subject ask the same pattern about text that may no longer
        // match. substr(5) throws for a subject under five characters, so a workload needs at
        // least that many.
        for (const std::string& subject : {std::string(w.subject), std::string(w.subject).substr(5), std::string()}) {
            for (const Question question : {Question::whole, Question::any}) {
                regex::StepBudget budget;
                const auto known = compiled.dfa()->answer(question, subject, {}, budget);
                // Stops the test here because the next line dereferences the answer. That line
                // also fails if the facility gives up, since an empty optional equals neither true
                // nor false.
                ASSERT_TRUE(known) << w.name;
                EXPECT_EQ(*known, facility_answer(question, subject, compiled, 0)) << w.name << " " << subject;
            }
        }
    }
}

TEST(LazyDfa, RefusesBackReferencesAndLookaheads)
{
    for (const char* p : {"(a)\\1", "(?=a)a", "(?!b)a", "a(?=(b))"}) {
        const regex::CompiledPattern<char> compiled(p, p + std::strlen(p), std::regex_constants::ECMAScript);
        EXPECT_EQ(compiled.dfa(), nullptr) << p;
        // On a run of a's without a b, (a+)+ can split n characters in 2^(n-1) ways, 8 for four,
        // and a backtracking matcher tries them all. The refused construct in front keeps the
        // whole pattern from the automaton, so the exception shows that the facility did the
        // walking.
        EXPECT_THROW(regex::match<char>("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", p + std::string("|(a+)+b"), 0,
                                        regex::Stack::caller),
                     regex::budget_exhausted)
            << "the facility answers, within its budget";
    }
}

// A pattern whose automaton needs more states than its bound: the facility answers the call.
TEST(LazyDfa, PastItsStatesTheFacilityAnswers)
{
    // Whether a text matches depends on its twelfth character from the end, so a deterministic
    // automaton has to remember the last twelve: 2^12 = 4,096 states. The random subject of 3,000
    // characters keeps leading it into new ones.
    const std::string p = "(a|b)*a(a|b){11}";
    std::mt19937 random(7);
    std::string subject(3000, 'a');
    for (char& c : subject)
        c = random() % 2 ? 'a' : 'b';
    const regex::CompiledPattern<char> compiled(p.begin(), p.end(), std::regex_constants::ECMAScript);
    regex::StepBudget budget;
    // Tests for an empty optional, a refusal, not for the answer "no". The pattern does have an
    // automaton; it is the walk over this subject that gives up.
    EXPECT_FALSE(compiled.dfa()->answer(Question::whole, subject, {}, budget));
    regex::Unbounded walk;
    const bool expected = regex::matches(walk, std::string_view(subject), compiled, 0);
    EXPECT_EQ(regex::match<char>(subject, p, 0, regex::Stack::may_move), expected);
}

// A match the facility gave up on is now answered, whole-text or search.
TEST(LazyDfa, AnswersWhereTheFacilityGaveUp)
{
    // Forty a's can be cut into ones and twos in 165,580,141 ways (four a's in 5), and without a c
    // each of them fails, so backtracking runs out of budget.
    const std::string subject(40, 'a');
    const std::string p = "(a|aa)*c";
    EXPECT_THROW(
        {
            regex::Bounded walk;
            regex::matches(walk, std::string_view(subject), regex::Regex(p), 0);
        },
        regex::budget_exhausted);
    EXPECT_FALSE(regex::match<char>(subject, p, 0, regex::Stack::caller));
    std::string replaced;
    // With no match the subject comes out unchanged. The same string then takes the next result,
    // where REGEX_FORMAT_NO_COPY drops all unmatched text, so that call must replace the old
    // content rather than add to it.
    regex::replace<char>(replaced, 255, subject, p, "x", 0, regex::Stack::caller);
    EXPECT_EQ(replaced, subject);
    regex::replace<char>(replaced, 255, subject, p, "x", REGEX_FORMAT_NO_COPY, regex::Stack::caller);
    EXPECT_EQ(replaced, "");
}

// Threads that share one pattern grow its automaton at once and each get the facility's answers.
TEST(LazyDfa, ThreadsShareOneAutomaton)
{
    const std::string p = "(?:\\w+@)?[a-c]+\\.(?:com|org)$";
    const regex::CompiledPattern<char> compiled(p.begin(), p.end(), std::regex_constants::ECMAScript);
    std::vector<std::thread> threads;
    // Sized before the threads start and not resized after, so each thread can add to its own
    // element without a lock.
    std::vector<int> differences(4);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // pattern and the counters are shared by reference, which the joins below make valid.
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            for (const std::string& subject : longer_subjects(random, 200)) {
                // The form ending in "cab.org" matches whatever stands before it, so every thread
                // meets matches as well as failures. Each asks 600 questions.
                for (const std::string& s : {subject, "ab@" + subject + ".com", subject + "cab.org"}) {
                    regex::StepBudget budget;
                    const auto known = compiled.dfa()->answer(Question::any, s, {}, budget);
                    regex::Unbounded walk;
                    // A refusal counts as a difference too, and is tested first so that an empty
                    // answer is not dereferenced.
                    differences[static_cast<std::size_t>(t)] +=
                        !known || *known != !regex::first_match(walk, std::string_view(s), compiled, 0).empty();
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(differences, std::vector<int>(4));
}

}  // namespace

constexpr std::ptrdiff_t unlimited = std::numeric_limits<std::ptrdiff_t>::max();

// How far the facility's paths go: exactly, where every path is one run of a class, and never less than the longest
// match the facility finds from any position, over the realistic patterns and a few of every kind.
TEST(LazyDfa, LongestPathBoundsTheFacilitysPaths)
{
    // A path is what the matcher reads, whether or not it ends in a match: "\\w+@" reads the two
    // characters of "ab" before it misses the @, so the bound is 2 although nothing matches. "b"
    // reads none of "aaa" and gives 0.
    const struct {
        const char* pattern;
        std::string subject;
        std::size_t longest;
    } exact[] = {
        {"a+", "xaaaay", 4},
        {"\\w+@", "ab cd", 2},
        {".*", std::string(1000, 'a'), 1000},
        {"b", "aaa", 0},
    };
    for (const auto& c : exact) {
        const regex::CompiledPattern<char> compiled(c.pattern, c.pattern + std::strlen(c.pattern),
                                                    std::regex_constants::ECMAScript);
        regex::StepBudget budget;
        EXPECT_EQ(compiled.dfa()->longest_path(c.subject, {}, unlimited, budget), c.longest) << c.pattern;
    }
    std::vector<const char*> patterns = {"[A-Z][a-z]+ing", "a.*b|c", "(?:ab|a)*c", "x*", "\\bfoo\\b", "^a+$",
                                         "(a|b)*a(a|b){3}"};
    for (const Workload& w : workloads)
        patterns.push_back(w.pattern);
    const std::string subjects[] = {"key=value; k2=v2 and Singing aab ababc", "xxxx foo cccc aaab\naaaa",
                                    std::string(300, 'a') + "b" + std::string(300, 'a')};
    for (const char* p : patterns) {
        const regex::CompiledPattern<char> compiled(p, p + std::strlen(p), std::regex_constants::ECMAScript);
        for (const std::string& subject : subjects) {
            std::size_t longest_match = 0;
            // from goes up to the size itself, since a pattern such as "x*" can still match
            // emptily at the end.
            for (std::size_t from = 0; from <= subject.size(); ++from) {
                regex::Unbounded walk;
                const auto found = regex::match_known_to_begin(walk, std::string_view(subject), from, compiled, 0);
                if (!found.empty())
                    longest_match = std::max(longest_match, static_cast<std::size_t>(found.length(0)));
            }
            regex::StepBudget budget;
            // The bound may exceed the longest match, as a path can read further and then fail;
            // hence the check is for at least that length, not equality.
            const auto longest = compiled.dfa()->longest_path(subject, {}, unlimited, budget);
            ASSERT_TRUE(longest) << p;
            EXPECT_GE(*longest, longest_match) << p << " on " << subject.substr(0, 40);
        }
    }
}

// In a long subject the search that asks the automaton tries the facility's matcher only where a match begins, so
// the bound leaves out what no match holds, down to the length below which every position is tried; a walk that
// would read more than it is allowed to gives no bound.
TEST(LazyDfa, LongestPathPassesOverWhatNoMatchHolds)
{
    const std::string_view word_at = "\\w+@x";
    const regex::CompiledPattern<char> required(word_at.begin(), word_at.end(), std::regex_constants::ECMAScript);
    // The only match is "b@x" at the end, but a matcher tried at the first a would read all 1000
    // before missing the @. The two checks below get different bounds from the same text.
    const std::string words = std::string(1000, 'a') + " b@x";
    regex::StepBudget budget;
    EXPECT_EQ(required.dfa()->longest_path(words, {}, unlimited, budget), regex::LazyDfa<char>::passing_pays);
    // match_continuous allows a match only at the start, so that position is tried although no
    // match begins there, and its whole run of 1000 counts.
    EXPECT_EQ(required.dfa()->longest_path(words, std::regex_constants::match_continuous, unlimited, budget), 1000u);

    const std::string_view anything = ".*";
    const regex::CompiledPattern<char> any(anything.begin(), anything.end(), std::regex_constants::ECMAScript);
    const std::string long_run(10'000, 'a');
    EXPECT_EQ(any.dfa()->longest_path(long_run, {}, unlimited, budget), 10'000u);
    // The third argument caps how far the walk may read: 8192 is too little for a path of 10,000,
    // and in the next check 99 is one short of the 100 characters.
    EXPECT_FALSE(any.dfa()->longest_path(long_run, {}, 8192, budget));
    EXPECT_FALSE(any.dfa()->longest_path(std::string(100, 'a'), std::regex_constants::match_continuous, 99, budget));
}
