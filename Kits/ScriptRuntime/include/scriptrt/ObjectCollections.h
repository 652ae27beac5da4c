#pragma once
// The non-generic System.Collections.Stack: a last-in first-out stack of objects (null allowed)
// that enumerates and copies out in pop order, as the class library's does.
//
//   auto s = System::Collections::Stack::New();
//   s->Push("a"_s); s->Push(scriptrt::Box(2));
//   s->Pop();                                   // the boxed 2; an empty stack raises invalid-operation
//   for (Ref<Object> o : *s) ...                // top to bottom; pushing meanwhile raises
#include "scriptrt/Array.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Object.h"

namespace System::Collections
{

using scriptrt::Ref;

class Stack : public Object, public IEnumerable
{ // "System.Collections.Stack"
    SCRIPT_CLASS(Stack, Object);

public:
    void ctor();
    void ctor(int32_t initialCapacity); // negative raises ArgumentOutOfRangeException

    int32_t get_Count() const { return _size; }
    void Push(Ref<Object> obj);
    Ref<Object> Pop();
    Ref<Object> Peek();
    bool Contains(Ref<Object> obj);
    void Clear();
    Ref<scriptrt::Array<Ref<Object>>> ToArray();
    Ref<IEnumerator> GetBoxedEnumerator() override;

    class iterator
    {
    public:
        iterator(Stack* s) : s_(s), index_(s->_size - 1), version_(s->_version) {}
        Ref<Object> operator*() const { return s_->_array->data()[index_]; }
        iterator& operator++()
        {
            --index_;
            return *this;
        }
        bool operator!=(const iterator&) const;

    private:
        Stack* s_;
        int32_t index_;
        int32_t version_;
    };
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(this); }

    class StackEnumerator final : public Object, public IEnumerator
    { // "System.Collections.Stack/StackEnumerator"
        SCRIPT_CLASS(StackEnumerator, Object);

    public:
        bool MoveNext() override;
        Ref<Object> get_Current() override;
        void Reset() override;

    private:
        friend class Stack;
        Ref<Stack> _stack;
        Ref<Object> _currentElement;
        int32_t _index; // -2 before the start, -1 after the end, else the slot of Current
        int32_t _version;
    };

private:
    friend class StackEnumerator;
    Ref<scriptrt::Array<Ref<Object>>> _array;
    int32_t _size;
    int32_t _version;
};

} // namespace System::Collections
