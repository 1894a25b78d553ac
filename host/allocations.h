// The memory the stand-in hands out behind its results, as Excel does: texts
// and arrays that the caller must give back with xlFree. Every block is kept
// until then, so the report shows each result never given back and each xlFree
// of something that was never handed out. Threads share the blocks, so they
// are locked.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "host/value_text.h"
#include "lumo/oper.h"

namespace host {

class Allocations {
public:
    // Fills result with value; a text or an array stays owned here and reaches
    // the caller as a record pointing into it.
    template <class X>
    void hand_out(XOPER<X> value, X& result, std::string origin)
    {
        const void* block = block_of(value);
        static_cast<X&>(result) = value;
        std::lock_guard lock(mutex_);
        if (block)
            blocks_.emplace(block, Block{std::move(value), std::move(origin), handed_out_++});
    }

    // xlFree of one record: gives back the block behind it.
    template <class X>
    void free(const X& x)
    {
        X plain = without_free_bits(x);
        if (plain.xltype != xltypeStr && plain.xltype != xltypeMulti)
            return;
        std::lock_guard lock(mutex_);
        if (blocks_.erase(block_of(plain)) == 0)
            bad_frees_.push_back(std::string("xlFree of ") + (plain.xltype == xltypeStr ? "a text" : "an array") +
                                 " that the stand-in never handed out");
    }

    // One line per block never given back and per bad xlFree; empty when clean.
    std::vector<std::string> report() const;

    void clear();

private:
    template <class X>
    static const void* block_of(const X& x)
    {
        if (x.xltype == xltypeStr)
            return x.val.str;
        if (x.xltype == xltypeMulti)
            return x.val.array.lparray;
        return nullptr;
    }

    struct Block {
        std::variant<OPER, OPER12> value;
        std::string origin;
        std::size_t order;
    };

    mutable std::mutex mutex_;
    std::map<const void*, Block> blocks_;
    std::vector<std::string> bad_frees_;
    std::size_t handed_out_ = 0;
};

}  // namespace host
