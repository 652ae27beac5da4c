#pragma once
// Typed iterator methods: C++20 coroutines returning Ref<IEnumerator<T>> or Ref<IEnumerable<T>>.
//
//   Ref<IEnumerable<int32_t>> Evens(int32_t n) {   // a member or free function
//     Ref<String> label = "evens"_s;               // locals live in a collected, scanned frame
//     for (int32_t i = 0; i < n; i += 2) co_yield i;
//   }
//   for (auto e = Evens(6)->GetTypedEnumerator(); e->MoveNext();) Use(e->get_TypedCurrent());
//
// The body runs once. An enumerable hands every enumerator the values produced so far and runs
// the body further only for values nobody has seen yet, so enumerating twice gives the same
// values (the body's side effects happen once, not once per enumeration: a C++ frame cannot be
// started over). Reset raises not-supported, as for every iterator; Dispose stops the body; an
// exception thrown by the body leaves MoveNext and ends the iterator. Only methods returning the
// non-generic System.Collections.IEnumerator are coroutines to the engine's scheduler, but any of
// these enumerators can be handed to StartCoroutine.
#include <coroutine>
#include <cstddef>

#include "scriptrt/Collections.h"

namespace scriptrt
{

const ClassInfo* IteratorDefinitionClass();
const ClassInfo* ArrayEnumerableDefinitionClass();
void* AllocIteratorFrame(std::size_t size);

template<class T, bool Enumerable>
struct TypedIteratorPromise;

template<class T>
class Iterator final : public System::Object,
                       public System::Collections::Generic::IEnumerable<T>,
                       public System::Collections::Generic::IEnumerator<T>
{
    SCRIPT_CLASS_TEMPLATE(Iterator, System::Object);
    SCRIPT_REFLECT_TEMPLATE_IN(
        "mscorlib.dll", "", "Iterator`1", &::scriptrt::IteratorDefinitionClass, (T), SCRIPT_PRIVATE_FIELD(source_),
        SCRIPT_PRIVATE_FIELD(produced_), SCRIPT_PRIVATE_FIELD(current_), SCRIPT_PRIVATE_FIELD(frame_),
        SCRIPT_PRIVATE_FIELD(index_), SCRIPT_PRIVATE_FIELD(buffered_), SCRIPT_METHOD(MoveNext),
        ::scriptrt::detail::Member<::scriptrt::detail::kMethod>(
            "get_Current", [](auto* p) { return &std::remove_pointer_t<decltype(p)>::get_TypedCurrent; }),
        SCRIPT_METHOD(Reset), SCRIPT_METHOD(Dispose), SCRIPT_IMPLEMENTS(System::Collections::Generic::IEnumerable<T>),
        SCRIPT_IMPLEMENTS(System::Collections::Generic::IEnumerator<T>));

public:
    bool MoveNext() override
    {
        Iterator* source = source_.get();
        if (!buffered_)
            return source->Step();
        if (index_ < 0)
            return false;
        if (index_ >= source->produced_->get_Count() && !source->Step())
        {
            index_ = -1;
            current_ = T{};
            return false;
        }
        current_ = (*source->produced_)[index_++];
        return true;
    }
    T get_TypedCurrent() override { return current_; }
    Ref<System::Object> get_Current() override { return ToObjectArgument(current_); }
    void Reset() override { RaiseNotSupported("Specified method is not supported."); }
    void Dispose() override
    {
        if (buffered_)
            index_ = -1;
        else
            Stop();
    }
    // A new walk over the same values.
    Ref<System::Collections::Generic::IEnumerator<T>> GetTypedEnumerator() override
    {
        Ref<Iterator> walk = ::scriptrt::New<Iterator>();
        if (!walk.object())
            RaiseOutOfMemory();
        walk->source_ = source_;
        walk->buffered_ = true;
        return walk;
    }
    Ref<System::Collections::IEnumerator> GetBoxedEnumerator() override
    {
        return Ref<System::Collections::IEnumerator>(GetTypedEnumerator());
    }

private:
    template<class U, bool E>
    friend struct TypedIteratorPromise;

    // Runs the body to its next value: into current_, and for an enumerable also into the
    // values produced so far. False once the body has ended.
    bool Step()
    {
        if (!frame_)
            return false;
        auto handle = std::coroutine_handle<>::from_address(frame_);
        try
        {
            handle.resume();
        }
        catch (...)
        {
            Stop();
            throw;
        }
        if (handle.done())
        {
            Stop();
            current_ = T{};
            return false;
        }
        return true;
    }
    void Yield(const T& value)
    {
        current_ = value;
        if (produced_)
            produced_->Add(value);
    }
    void Stop()
    {
        if (!frame_)
            return;
        auto handle = std::coroutine_handle<>::from_address(frame_);
        frame_ = nullptr;
        handle.destroy();
    }

    Ref<Iterator> source_; // the iterator that owns the body; itself for the one the call returned
    Ref<System::Collections::Generic::List<T>> produced_; // an enumerable's values so far
    T current_;
    void* frame_; // the coroutine frame (collected memory); null once ended
    int32_t index_;
    bool buffered_; // walks the produced values (enumerables and their enumerators)
};

template<class T, bool Enumerable>
struct TypedIteratorPromise
{
    static void* operator new(std::size_t size) { return AllocIteratorFrame(size); }
    static void operator delete(void*) noexcept {} // the collector reclaims the frame

    Ref<Iterator<T>> get_return_object()
    {
        Ref<Iterator<T>> it = ::scriptrt::New<Iterator<T>>();
        if (!it.object())
            RaiseOutOfMemory();
        it->frame_ = std::coroutine_handle<TypedIteratorPromise>::from_promise(*this).address();
        it->source_ = it;
        if constexpr (Enumerable)
        {
            it->produced_ = System::Collections::Generic::List<T>::New();
            it->buffered_ = true;
        }
        iterator = it.get();
        return it;
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    template<class V>
    std::suspend_always yield_value(const V& value)
    {
        iterator->Yield(T(value));
        return {};
    }
    void return_void() noexcept {}
    void unhandled_exception() { throw; }

    Iterator<T>* iterator = nullptr;
};

// An array seen through IEnumerable`1 (arrays keep their element data right after their header,
// so they cannot carry interface bases themselves). Each walk reads the array as it is then;
// arrays have no version, so writing elements during a walk is allowed, as in the class library.
//
//   for (auto e = scriptrt::AsEnumerable(values)->GetTypedEnumerator(); e->MoveNext();) ...
template<class T>
class ArrayEnumerable final : public System::Object, public System::Collections::Generic::IEnumerable<T>
{
    SCRIPT_CLASS_TEMPLATE(ArrayEnumerable, System::Object);
    SCRIPT_REFLECT_TEMPLATE_IN("mscorlib.dll", "", "ArrayEnumerable`1", &::scriptrt::ArrayEnumerableDefinitionClass,
                               (T), SCRIPT_PRIVATE_FIELD(array_), SCRIPT_TYPED_GET_ENUMERATOR(),
                               SCRIPT_IMPLEMENTS(System::Collections::Generic::IEnumerable<T>));

public:
    static Ref<ArrayEnumerable> Over(Ref<Array<T>> array)
    {
        Ref<ArrayEnumerable> e = ::scriptrt::New<ArrayEnumerable>();
        if (!e.object())
            RaiseOutOfMemory();
        e->array_ = array;
        return e;
    }
    Ref<System::Collections::Generic::IEnumerator<T>> GetTypedEnumerator() override
    {
        return System::Collections::Generic::CollectionEnumerator<ArrayEnumerable, T>::Over(this);
    }
    Ref<System::Collections::IEnumerator> GetBoxedEnumerator() override
    {
        return System::Collections::Generic::CollectionEnumerator<ArrayEnumerable, T>::Over(this);
    }
    int32_t EnumerationVersion() const { return 0; }
    bool EnumerateAt(int32_t& position, T& out) const
    {
        if (!array_ || position >= array_->get_Length())
            return false;
        out = array_.get()->data()[position++];
        return true;
    }

private:
    Ref<Array<T>> array_;
};

template<class T>
Ref<System::Collections::Generic::IEnumerable<T>> AsEnumerable(Ref<Array<T>> array)
{
    if (!array)
        RaiseArgumentNull("array");
    return ArrayEnumerable<T>::Over(array);
}

} // namespace scriptrt

template<class T, class... A>
struct std::coroutine_traits<scriptrt::Ref<System::Collections::Generic::IEnumerator<T>>, A...>
{
    using promise_type = scriptrt::TypedIteratorPromise<T, false>;
};

template<class T, class... A>
struct std::coroutine_traits<scriptrt::Ref<System::Collections::Generic::IEnumerable<T>>, A...>
{
    using promise_type = scriptrt::TypedIteratorPromise<T, true>;
};
