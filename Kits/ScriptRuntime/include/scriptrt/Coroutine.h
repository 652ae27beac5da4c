#pragma once
// Iterator methods as C++20 coroutines.
//
//   Ref<IEnumerator> Reload() {                 // a member or free function
//     Ref<String> label = "reloading"_s;        // locals live in a collected, scanned frame
//     co_yield WaitForSeconds::New(2.5f);        // anything convertible to Ref<Object>, or nullptr
//     co_yield Inner();                          // another iterator, for the scheduler to nest
//     loaded = true;
//   }
//   Ref<IEnumerator> it = Reload();             // nothing runs until the first MoveNext
//   while (it->MoveNext()) Use(it->get_Current());
//
// An exception thrown by the body leaves MoveNext and ends the iterator (later MoveNext calls
// return false). A stopped iterator is simply dropped: its frame is collected without running
// destructors, so locals must be trivially destructible (Ref, numbers, value types).
#include <coroutine>
#include <cstddef>

#include "scriptrt/Box.h"
#include "scriptrt/Object.h"

namespace System::Collections
{

class IEnumerator : public scriptrt::Interface
{ // "System.Collections.IEnumerator"
    SCRIPT_INTERFACE(IEnumerator);

public:
    virtual bool MoveNext() = 0;
    virtual scriptrt::Ref<System::Object> get_Current() = 0;
    virtual void Reset() = 0;
};

class IEnumerable : public scriptrt::Interface
{ // "System.Collections.IEnumerable"
    SCRIPT_INTERFACE(IEnumerable);

public:
    // "GetEnumerator" (a distinct C++ name: generic collections have their own GetEnumerator).
    virtual scriptrt::Ref<IEnumerator> GetBoxedEnumerator() = 0;
};

} // namespace System::Collections

namespace scriptrt
{

[[noreturn]] void RaiseNotSupported(const char* message);

struct IteratorPromise;

// The managed object a coroutine call returns.
class CoroutineEnumerator final : public System::Object, public System::Collections::IEnumerator
{
    SCRIPT_CLASS(CoroutineEnumerator, System::Object);

public:
    bool MoveNext() override;
    Ref<System::Object> get_Current() override { return current_; }
    void Reset() override;
    bool IsFinished() const { return frame_ == nullptr; }

private:
    friend struct IteratorPromise;
    Ref<System::Object> current_;
    void* frame_; // the coroutine frame (collected memory); null once finished
};

struct IteratorPromise
{
    static void* operator new(std::size_t size);
    static void operator delete(void*) noexcept {} // the collector reclaims the frame

    Ref<System::Collections::IEnumerator> get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    template<class V>
    std::suspend_always yield_value(const V& value)
    {
        enumerator->current_ = ToObjectArgument(value);
        return {};
    }
    void return_void() noexcept {}
    void unhandled_exception() { throw; } // leaves through MoveNext; the frame counts as finished

    CoroutineEnumerator* enumerator = nullptr;
};

} // namespace scriptrt

template<class... A>
struct std::coroutine_traits<scriptrt::Ref<System::Collections::IEnumerator>, A...>
{
    using promise_type = scriptrt::IteratorPromise;
};
