/*
 * Keeps the whole state of a pretended Excel, message box and registry in one static object, which
 * a test scripts beforehand and reads afterwards. A callback through excel4v is recorded first;
 * then xlFree releases handed-out blocks, while another function number goes to the test's answer
 * function if one is set. Blocks made by excel_string and excel_array are entered in a set,
 * give_back takes them out, and outstanding reports how many remain. reset renews the scripted
 * state but not that set, so blocks still out carry over into the next count.
 */
#include "fake_platform.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <set>

#include "lumo/platform.h"

namespace fake {

namespace {

std::set<void*>& handed_out()
{
    static std::set<void*> blocks;
    return blocks;
}

// erase both tests and removes an address, so freeing a block a second time, or a string that was
// not handed out, does nothing. Elements go before their array, because they are read from it.
void give_back(const XLOPER& x)
{
    if (x.xltype == xltypeStr && handed_out().erase(x.val.str)) {
        delete[] x.val.str;
    }
    else if (x.xltype == xltypeMulti && handed_out().erase(x.val.array.lparray)) {
        for (std::size_t k = 0; k < size(x); ++k)
            give_back(x.val.array.lparray[k]);
        delete[] x.val.array.lparray;
    }
}

}  // namespace

Platform& platform()
{
    static Platform p;
    return p;
}

void reset()
{
    platform() = Platform{};
}

char* excel_string(const std::string& text)
{
    char* block = new char[text.size() + 1];
    // The length goes in front and no null follows: "abc" becomes 3, 'a', 'b', 'c'. One byte holds
    // the length, so the text must not exceed 255 characters.
    block[0] = static_cast<char>(text.size());
    std::memcpy(block + 1, text.data(), text.size());
    handed_out().insert(block);
    return block;
}

XLOPER excel_array(const OPER& value)
{
    XLOPER x;
    x.xltype = xltypeMulti;
    x.val.array.rows = static_cast<std::uint16_t>(value.rows());
    x.val.array.columns = static_cast<std::uint16_t>(value.columns());
    x.val.array.lparray = new XLOPER[value.size()];
    handed_out().insert(x.val.array.lparray);
    for (std::size_t k = 0; k < value.size(); ++k) {
        const XLOPER& element = value[k];
        // This copy still points at the text inside value; a text element then gets a block of its
        // own, which give_back can free separately.
        x.val.array.lparray[k] = element;
        if (element.xltype == xltypeStr)
            x.val.array.lparray[k].val.str = excel_string(std::string(lumo::text_view(element)));
    }
    return x;
}

int outstanding()
{
    return static_cast<int>(handed_out().size());
}

}  // namespace fake

namespace lumo::platform {

namespace {

// Calculation threads call back at once (a call polling for Esc, say), as Excel lets them.
std::recursive_mutex& callback_lock()
{
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

int excel4v(int xlfn, XLOPER* result, int count, XLOPER** opers)
{
    // Held while answer runs, so the lock has to be recursive for an answer that calls back in on
    // the same thread.
    std::lock_guard hold(callback_lock());
    fake::Call call{xlfn, {}};
    for (int i = 0; i < count; ++i)
        call.args.emplace_back(*opers[i]);
    // Recorded before xlFree releases anything, as the copies must be taken while the arguments'
    // texts still exist.
    fake::platform().calls.push_back(call);
    if (xlfn == xlFree) {
        for (int i = 0; i < count; ++i)
            fake::give_back(*opers[i]);
        return xlretSuccess;
    }
    if (fake::platform().answer)
        return fake::platform().answer(xlfn, result, count, opers);
    if (result)
        result->xltype = xltypeNil;
    return xlretSuccess;
}

int xlcallver()
{
    return fake::platform().version;
}

void* executable_module()
{
    return &fake::platform();
}

void* find_procedure(void*, const char* name)
{
    std::lock_guard hold(callback_lock());
    ++fake::platform().lookups12;
    if (std::strcmp(name, "MdCallBack12") != 0)
        return nullptr;
    return reinterpret_cast<void*>(fake::platform().callback12);
}

int message_box(const char* text, const char* caption, unsigned style)
{
    static std::atomic<int> open{0};
    const int now = ++open;
    // Written by two threads at once only if two boxes are open at once.
    fake::platform().most_boxes_open = std::max(fake::platform().most_boxes_open, now);
    fake::platform().boxes.push_back({text, caption, style});
    // Gives another thread the chance to enter while this box still counts as open, so that
    // overlapping boxes show in most_boxes_open.
    std::this_thread::yield();
    --open;
    return fake::platform().answer_box;
}

namespace {

std::string& key_name(key_handle key)
{
    return *static_cast<std::string*>(key);
}

}  // namespace

// The handle is a heap string holding the subkey, owned by the caller until reg_close_key. On
// failure no handle is written.
long reg_create_key(key_handle, const char* subkey, std::uint32_t, std::uint32_t, key_handle* result)
{
    if (fake::platform().create_key_status != 0)
        return fake::platform().create_key_status;
    *result = new std::string(subkey);
    return 0;
}

long reg_query_value(key_handle key, const char* name, std::uint32_t* type, unsigned char* data, std::uint32_t* size)
{
    auto& registry = fake::platform().registry;
    auto it = registry.find(key_name(key) + "\\" + name);
    if (it == registry.end())
        return 2;  // ERROR_FILE_NOT_FOUND
    *type = it->second.type;
    // size brings in the buffer's capacity and takes out the value's length: 4 bytes asked for
    // with room for 2 give 234 and a size of 4, with data untouched.
    if (it->second.data.size() > *size) {
        *size = static_cast<std::uint32_t>(it->second.data.size());
        return 234;  // ERROR_MORE_DATA
    }
    std::memcpy(data, it->second.data.data(), it->second.data.size());
    *size = static_cast<std::uint32_t>(it->second.data.size());
    return 0;
}

long reg_set_value(key_handle key, const char* name, std::uint32_t type, const unsigned char* data, std::uint32_t size)
{
    fake::platform().registry[key_name(key) + "\\" + name] = {type, {data, data + size}};
    return 0;
}

long reg_close_key(key_handle key)
{
    delete static_cast<std::string*>(key);
    return 0;
}

}  // namespace lumo::platform
