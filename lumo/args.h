// The description of one worksheet function, macro command or stand-alone
// documentation topic: the elements handed to xlfRegister, one argument record
// per argument, and the texts the help generator turns into a topic.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lumo/ensure.h"
#include "lumo/excel.h"
#include "lumo/oper.h"

namespace lumo {

// The 32-bit djb2 hash of a topic's name: 5381, then times 33 plus each
// character taken unsigned.
template <class C>
std::uint32_t topic_hash(std::basic_string_view<C> text)
{
    std::uint32_t hash = 5381;
    for (C c : text)
        hash = hash * 33 + static_cast<std::make_unsigned_t<C>>(c);
    return hash;
}

inline std::uint32_t topic_hash(const char* text)
{
    return topic_hash(std::string_view(text));
}

// The add-in's full path as Excel reports it, fetched once per process.
template <class X = XLOPER>
const XOPER<X>& module_text()
{
    static const XOPER<X> path = Excel<X>(xlGetName).value();
    return path;
}

// The type name of a type text's first letter, for the documentation.
template <class X>
const char* ArgType(const X& type)
{
    ensure(type.xltype == xltypeStr);
    ensure(type.val.str[0] > 0);
    switch (type.val.str[1]) {
    case 'A':
    case 'L':
        return "Bool";
    case 'B':
    case 'E':
        return "Num";
    case 'C':
    case 'D':
    case 'F':
    case 'G':
        return "Str";
    case 'H':
        return "Int";
    case 'I':
    case 'M':
        return "Short";
    case 'J':
    case 'N':
        return "Long";
    case 'K':
        return "Array";
    case 'P':
        return "Range";
    case 'R':
        return "Reference";
    case '!':
        return "Volatile";
    case '#':
        return "Uncalced";
    case '$':
        return "ThreadSafe";
    case '&':
        return "ClusterSafe";
    default:
        return "???Unknown???";
    }
}

// Whether a macro type element holds the number n, as a number or an integer.
template <class X>
bool is_macro_type(const X& element, int n)
{
    return (element.xltype == xltypeNum && element.val.num == n) || (element.xltype == xltypeInt && element.val.w == n);
}

// A text of a description: of the description's width, or, for a wide
// description, narrow text taken byte for byte as Latin-1, so that one table
// of ASCII texts can describe a function in both widths.
template <class X>
class DescriptionText {
public:
    using xchar = typename traits<X>::xchar;

    DescriptionText(const xchar* text) : text_(text) {}

    template <class C>
        requires(std::is_same_v<C, char> && !std::is_same_v<xchar, char>)
    DescriptionText(const C* narrow)
    {
        for (; *narrow; ++narrow)
            text_.push_back(static_cast<xchar>(static_cast<unsigned char>(*narrow)));
    }

    const xchar* c_str() const { return text_.c_str(); }

private:
    std::basic_string<xchar> text_;
};

template <class X>
class XArgs {
public:
    using xchar = typename traits<X>::xchar;
    using string = std::basic_string<xchar>;
    using Text = DescriptionText<X>;

    struct Argument {
        XOPER<X> type;
        XOPER<X> name;
        XOPER<X> help;
    };

    // A worksheet function: its return type, exported procedure and name.
    XArgs(const Text& type, const Text& procedure, const Text& function_text)
    {
        guard([&] {
            arg_ = XOPER<X>(1, 10);
            arg_[1] = procedure.c_str();
            arg_[2] = type.c_str();
            arg_[3] = function_text.c_str();
            arg_[4] = empty;
            arg_[5] = 1.0;
        });
    }

    // A macro command: its exported procedure and name.
    XArgs(const Text& procedure, const Text& command_text)
    {
        guard([&] {
            arg_ = XOPER<X>(1, 6);
            arg_[1] = procedure.c_str();
            arg_[3] = command_text.c_str();
            arg_[5] = 2.0;
        });
    }

    // A stand-alone topic: its name, which is also its category.
    explicit XArgs(const Text& name)
    {
        guard([&] {
            arg_ = XOPER<X>(1, 7);
            arg_[5] = -1.0;
            arg_[6] = name.c_str();
            topic_id_ = topic_hash(std::basic_string_view<xchar>(name.c_str()));
        });
    }

    // Declares the next argument: its type letters join the type text, its
    // name the argument text, and its help becomes the next element.
    XArgs& AddArg(const Text& type, const Text& name, const Text& help)
    {
        guard([&] {
            ensure(!thread_safe_);
            arg_[2].append(type.c_str());
            if (static_cast<double>(arg_[4]) != 0)
                arg_[4].append(separator);
            arg_[4].append(name.c_str());
            arg_.push_back(XOPER<X>(help.c_str()));
            args_.push_back({type.c_str(), name.c_str(), help.c_str()});
        });
        return *this;
    }

    // Marks a worksheet function that Excel may call on several threads at
    // once; it follows the arguments, as the mark ends the type text.
    XArgs& ThreadSafe()
    {
        guard([&] {
            arg_[2].append(thread_safe_mark);
            thread_safe_ = true;
        });
        return *this;
    }

    // Registers the function only where Excel has no function of its own by its name. The probe is a small
    // formula that calls Excel's function, such as =F("a"), which Excel is asked to evaluate when the add-in opens:
    // only where it answers #NAME? is the description registered. Elsewhere it is left out, without an alert, and
    // its topic is still in the help file.
    XArgs& OnlyWhereExcelLacks(const char* probe)
    {
        guard([&] { probe_ = probe; });
        return *this;
    }

    XArgs& Category(const Text& category)
    {
        guard([&] { arg_[6] = category.c_str(); });
        return *this;
    }

    XArgs& FunctionHelp(const Text& help)
    {
        guard([&] { arg_[9] = help.c_str(); });
        return *this;
    }

    // Sets both documentation texts; the first call gives a function its topic.
    XArgs& Documentation(const Text& text, const Text& related)
    {
        guard([&] {
            documentation_ = text.c_str();
            related_topics_ = related.c_str();
            if (topic_id_ == 0)
                topic_id_ = topic_hash(lumo::text_view(arg_[3]));
        });
        return *this;
    }

    XOPER<X>& operator[](std::size_t i) { return arg_[i]; }
    const XOPER<X>& operator[](std::size_t i) const { return arg_[i]; }

    std::size_t size() const { return ::size(arg_); }

    const Argument& Arg(std::size_t i) const
    {
        ensure(i != 0);
        return args_.at(i - 1);
    }

    const XOPER<X>& ArgumentHelp(std::size_t i) const
    {
        ensure(i > 0);
        ensure(9 + i < arg_.size());
        return arg_[9 + i];
    }

    std::size_t arg_count() const { return args_.size(); }
    const string& documentation() const { return documentation_; }
    const string& related_topics() const { return related_topics_; }
    std::uint32_t topic_id() const { return topic_id_; }

    // The formula that asks Excel whether it has the function itself; empty for a description always registered.
    const std::string& probe() const { return probe_; }

    // Whether the framework has registered the description with Excel, or left it out at the last opening because
    // Excel has a function of its own.
    enum class Presence { unregistered, registered, left_to_excel };
    Presence presence() const { return presence_; }
    void set_presence(Presence presence) { presence_ = presence; }

    // What went wrong while the description was built, if anything. Building
    // happens during static construction, where nobody could catch a failure,
    // so the builders keep it for registration to report.
    const std::string& build_failure() const { return build_failure_; }

    // The argument pointers for xlfRegister: the module text first, then
    // elements 1 on, with the help topic rewritten. Static storage of the
    // width, valid until the next call.
    X** pointers()
    {
        ensure(size() < limits<X>::maxargs);
        static std::array<X*, limits<X>::maxargs> array{};
        const XOPER<X>& module = module_text<X>();
        array[0] = as_record(module);
        if (topic_id_ != 0)
            arg_[8] = help_topic(module);
        for (std::size_t i = 1; i < size(); ++i)
            array[i] = as_record(arg_[i]);
        return array.data();
    }

private:
    static constexpr xchar empty[] = {0};
    static constexpr xchar separator[] = {',', ' ', 0};
    static constexpr xchar thread_safe_mark[] = {'$', 0};

    // The compiled help file beside the add-in, "!" and the topic id.
    XOPER<X> help_topic(const XOPER<X>& module) const
    {
        string path(lumo::text_view(module));
        if (path.size() >= 3)
            path.replace(path.size() - 3, 3, string{'c', 'h', 'm'});
        return Excel(xlfConcatenate, XOPER<X>(path.c_str()), text<X>("!"), XOPER<X>(static_cast<double>(topic_id_)))
            .value();
    }

    template <class F>
    void guard(F step)
    {
        if (!build_failure_.empty())
            return;
        try {
            step();
        }
        catch (const std::exception& e) {
            build_failure_ = e.what();
        }
    }

    std::vector<Argument> args_;
    XOPER<X> arg_;
    string documentation_;
    string related_topics_;
    std::uint32_t topic_id_ = 0;
    bool thread_safe_ = false;
    std::string probe_;
    Presence presence_ = Presence::unregistered;
    std::string build_failure_;
};

}  // namespace lumo
