// The non-generic Stack with the class library's growth (10 slots, then doubling), messages and
// enumerator states.
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/ObjectCollections.h"

#include "scriptrt/Exception.h"
#include "scriptrt/Failures.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(System::Collections::Stack, "System.Collections", SCRIPT_PRIVATE_FIELD(_array),
               SCRIPT_PRIVATE_FIELD(_size), SCRIPT_PRIVATE_FIELD(_version), SCRIPT_CTOR(),
               SCRIPT_METHOD_SIG(ctor, void(int32_t)), SCRIPT_PROPERTY(Count), SCRIPT_METHOD(Push), SCRIPT_METHOD(Pop),
               SCRIPT_METHOD(Peek), SCRIPT_METHOD(Contains), SCRIPT_METHOD(Clear), SCRIPT_METHOD(ToArray),
               ::scriptrt::detail::Member<::scriptrt::detail::kMethod>(
                   "GetEnumerator", [](auto* p) { return &std::remove_pointer_t<decltype(p)>::GetBoxedEnumerator; }),
               SCRIPT_IMPLEMENTS(System::Collections::IEnumerable));
SCRIPT_REFLECT(System::Collections::Stack::StackEnumerator, "System.Collections", SCRIPT_PRIVATE_FIELD(_stack),
               SCRIPT_PRIVATE_FIELD(_currentElement), SCRIPT_PRIVATE_FIELD(_index), SCRIPT_PRIVATE_FIELD(_version),
               SCRIPT_NESTED_IN(System::Collections::Stack), SCRIPT_IMPLEMENTS(System::Collections::IEnumerator),
               SCRIPT_METHOD(MoveNext), SCRIPT_PROPERTY(Current), SCRIPT_METHOD(Reset));

namespace System::Collections
{

namespace
{

constexpr int32_t kDefaultCapacity = 10;

Ref<scriptrt::Array<Ref<Object>>> NewSlots(int32_t n)
{
    auto a = scriptrt::Array<Ref<Object>>::New(n);
    if (!a.object())
        scriptrt::RaiseOutOfMemory();
    return a;
}

[[noreturn]] void RaiseModified()
{
    scriptrt::RaiseInvalidOperation("Collection was modified; enumeration operation may not execute.");
}

} // namespace

void Stack::ctor()
{
    _array = NewSlots(kDefaultCapacity);
}

void Stack::ctor(int32_t initialCapacity)
{
    if (initialCapacity < 0)
        scriptrt::RaiseArgumentOutOfRange("initialCapacity", "Non-negative number required.");
    _array = NewSlots(initialCapacity < kDefaultCapacity ? kDefaultCapacity : initialCapacity);
}

void Stack::Push(Ref<Object> obj)
{
    if (!_array.object())
        ctor();
    if (_size == _array->get_Length())
    {
        auto next = NewSlots(2 * _array->get_Length());
        for (int32_t i = 0; i < _size; ++i)
            next->data()[i] = _array->data()[i];
        _array = next;
    }
    _array->data()[_size++] = obj;
    ++_version;
}

Ref<Object> Stack::Pop()
{
    if (_size == 0)
        scriptrt::RaiseInvalidOperation("Stack empty.");
    ++_version;
    Ref<Object> top = _array->data()[--_size];
    _array->data()[_size] = nullptr; // let the collector have it
    return top;
}

Ref<Object> Stack::Peek()
{
    if (_size == 0)
        scriptrt::RaiseInvalidOperation("Stack empty.");
    return _array->data()[_size - 1];
}

bool Stack::Contains(Ref<Object> obj)
{
    for (int32_t i = _size - 1; i >= 0; --i)
    {
        Object* item = _array->data()[i].object();
        if (obj.object() == nullptr ? item == nullptr : item && item->Equals(obj))
            return true;
    }
    return false;
}

void Stack::Clear()
{
    for (int32_t i = 0; i < _size; ++i)
        _array->data()[i] = nullptr;
    _size = 0;
    ++_version;
}

Ref<scriptrt::Array<Ref<Object>>> Stack::ToArray()
{
    auto out = NewSlots(_size);
    for (int32_t i = 0; i < _size; ++i)
        out->data()[i] = _array->data()[_size - 1 - i];
    return out;
}

Ref<IEnumerator> Stack::GetBoxedEnumerator()
{
    Ref<StackEnumerator> e = StackEnumerator::New();
    if (!e.object())
        scriptrt::RaiseOutOfMemory();
    e->_stack = Ref<Stack>(this);
    e->_version = _version;
    e->_index = -2;
    return Ref<IEnumerator>(e);
}

bool Stack::iterator::operator!=(const iterator&) const
{
    if (version_ != s_->_version)
        RaiseModified();
    return index_ >= 0;
}

bool Stack::StackEnumerator::MoveNext()
{
    if (_version != _stack->_version)
        RaiseModified();
    if (_index == -2)
    {
        _index = _stack->_size - 1;
    }
    else if (_index >= 0)
    {
        --_index;
    }
    if (_index >= 0)
    {
        _currentElement = _stack->_array->data()[_index];
        return true;
    }
    _index = -1;
    _currentElement = nullptr;
    return false;
}

Ref<Object> Stack::StackEnumerator::get_Current()
{
    if (_index == -2)
        scriptrt::RaiseInvalidOperation("Enumeration has not started. Call MoveNext.");
    if (_index == -1)
        scriptrt::RaiseInvalidOperation("Enumeration already finished.");
    return _currentElement;
}

void Stack::StackEnumerator::Reset()
{
    if (_version != _stack->_version)
        RaiseModified();
    _index = -2;
    _currentElement = nullptr;
}

} // namespace System::Collections
