// The internal-call registry: names to native functions, with ABI strings.
#include "scriptrt/ICall.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "scriptrt/Log.h"

extern "C"
{
    extern const scriptrt::InternalCallStub __start_scriptrt_icalls[] __attribute__((weak));
    extern const scriptrt::InternalCallStub __stop_scriptrt_icalls[] __attribute__((weak));
}

namespace scriptrt
{

namespace
{

struct Entry
{
    void* function = nullptr;
    std::string abi;
    void* leaf = nullptr; // the same call under the leaf convention, when registered so
    std::string leafAbi;
};

struct Registry
{
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
    // Names whose registration replaced another function (a fake in a test, or two areas
    // registering the same name, where the later one silently wins).
    std::set<std::string> replaced;
};

Registry& State()
{
    static Registry* registry = new Registry; // immortal: late stubs may still resolve
    return *registry;
}

// Arguments in the same integer register class fit: references, pointers and 64-bit integers.
bool Fits(char a, char b)
{
    if (a == b)
        return true;
    auto wide = [](char c) { return c == 'o' || c == 'p' || c == 'l'; };
    return wide(a) && wide(b);
}

bool AbiFits(const std::string& registered, const char* wanted)
{
    if (registered.size() != strlen(wanted))
        return false;
    for (size_t i = 0; i < registered.size(); ++i)
        if (!Fits(registered[i], wanted[i]))
            return false;
    return true;
}

const Entry* Find(Registry& r, const char* text)
{
    if (auto it = r.entries.find(text); it != r.entries.end())
        return &it->second;
    const char* paren = strchr(text, '(');
    if (!paren)
        return nullptr;
    if (auto it = r.entries.find(std::string(text, size_t(paren - text))); it != r.entries.end())
        return &it->second;
    return nullptr;
}

} // namespace

namespace detail
{

void RegisterInternalCall(const char* name, void* function, const char* abi)
{
    if (!name || !*name || !function)
    {
        Log(LogLevel::Error, "RegisterInternalCall: a name and a function are required (%s)", name ? name : "null");
        return;
    }
    Registry& r = State();
    std::lock_guard lock(r.mutex);
    Entry& entry = r.entries[name];
    if (entry.function != nullptr && entry.function != function)
        r.replaced.insert(name);
    entry = Entry{function, abi ? abi : "", nullptr, {}};
}

void RegisterLeafInternalCall(const char* name, void* function, const char* abi, void* leaf, const char* leafAbi)
{
    if (!name || !*name || !function || !leaf)
    {
        Log(LogLevel::Error, "RegisterInternalCall: a name and a function are required (%s)", name ? name : "null");
        return;
    }
    Registry& r = State();
    std::lock_guard lock(r.mutex);
    Entry& entry = r.entries[name];
    if (entry.function != nullptr && entry.function != function)
        r.replaced.insert(name);
    entry = Entry{function, abi ? abi : "", leaf, leafAbi ? leafAbi : ""};
}

void* ResolveInternalCall(const char* text, const char* abi)
{
    if (!text)
        return nullptr;
    Registry& r = State();
    std::lock_guard lock(r.mutex);
    const Entry* e = Find(r, text);
    if (!e)
        return nullptr;
    // A leaf stub takes the leaf function; without one it misses like any other mismatch.
    const bool leaf = abi && abi[0] == 'L' && e->leaf;
    const std::string& registered = leaf ? e->leafAbi : e->abi;
    if (abi && abi[0] == 'L' && !leaf)
    {
        Log(LogLevel::Error, "Internal call %s: registered as (%s), called as (%s)", text, e->abi.c_str(), abi);
        return nullptr;
    }
    if (abi && !registered.empty() && !AbiFits(registered, abi))
    {
        Log(LogLevel::Error, "Internal call %s: registered as (%s), called as (%s)", text, registered.c_str(), abi);
        return nullptr;
    }
    return leaf ? e->leaf : e->function;
}

} // namespace detail

bool HasInternalCall(const char* text)
{
    if (!text)
        return false;
    Registry& r = State();
    std::lock_guard lock(r.mutex);
    return Find(r, text) != nullptr;
}

int InternalCallCount()
{
    Registry& r = State();
    std::lock_guard lock(r.mutex);
    return int(r.entries.size());
}

std::vector<std::string> TakeReplacedInternalCalls()
{
    Registry& r = State();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names(r.replaced.begin(), r.replaced.end());
    r.replaced.clear();
    return names;
}

const InternalCallStub* InternalCallStubsBegin()
{
    return __start_scriptrt_icalls;
}
const InternalCallStub* InternalCallStubsEnd()
{
    return __start_scriptrt_icalls ? __stop_scriptrt_icalls : __start_scriptrt_icalls;
}

int CountUnresolvedInternalCallStubs(void (*report)(const InternalCallStub&))
{
    int misses = 0;
    for (const InternalCallStub* s = InternalCallStubsBegin(); s != InternalCallStubsEnd(); ++s)
    {
        if (detail::ResolveInternalCall(s->text, s->abi))
            continue;
        ++misses;
        if (report)
            report(*s);
    }
    return misses;
}

} // namespace scriptrt
