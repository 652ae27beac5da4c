#pragma once
// The non-generic collections System.Collections.ArrayList and System.Collections.Hashtable.
// Values are objects: numbers go in boxed and keep their type, so a boxed Int32 1 and a boxed
// Double 1 are different keys, as in the class library.
//
//   auto table = System::Collections::Hashtable::New();
//   table->set_Item(scriptrt::Box(1), "one"_s);
//   for (auto entry : *table) entry.Key ...      // the class library's (bucket) order
#include "scriptrt/Array.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Object.h"

namespace System::Collections
{

using scriptrt::Ref;

struct DictionaryEntry
{ // "System.Collections.DictionaryEntry"
    SCRIPT_STRUCT(DictionaryEntry);
    Ref<Object> Key;
    Ref<Object> Value;
    Ref<Object> get_Key() const { return Key; }
    Ref<Object> get_Value() const { return Value; }
};

// The non-generic collection interfaces.
class ICollection : public IEnumerable
{ // "System.Collections.ICollection"
    SCRIPT_INTERFACE(ICollection);

public:
    virtual int32_t get_Count() = 0;
};

class IList : public ICollection
{ // "System.Collections.IList"
    SCRIPT_INTERFACE(IList);

public:
    virtual Ref<Object> get_Item(int32_t index) = 0;
    virtual void set_Item(int32_t index, Ref<Object> value) = 0;
    virtual int32_t Add(Ref<Object> value) = 0;
    virtual bool Contains(Ref<Object> value) = 0;
    virtual int32_t IndexOf(Ref<Object> value) = 0;
    virtual void Insert(int32_t index, Ref<Object> value) = 0;
    virtual void Remove(Ref<Object> value) = 0;
    virtual void RemoveAt(int32_t index) = 0;
    virtual void Clear() = 0;
};

class IDictionaryEnumerator : public IEnumerator
{ // "System.Collections.IDictionaryEnumerator"
    SCRIPT_INTERFACE(IDictionaryEnumerator);

public:
    virtual Ref<Object> get_Key() = 0;
    virtual Ref<Object> get_Value() = 0;
    virtual DictionaryEntry get_Entry() = 0;
};

class IDictionary : public ICollection
{ // "System.Collections.IDictionary"
    SCRIPT_INTERFACE(IDictionary);

public:
    virtual Ref<Object> get_Item(Ref<Object> key) = 0;
    virtual void set_Item(Ref<Object> key, Ref<Object> value) = 0;
    virtual Ref<ICollection> get_Keys() = 0;
    virtual Ref<ICollection> get_Values() = 0;
    virtual void Add(Ref<Object> key, Ref<Object> value) = 0;
    virtual bool Contains(Ref<Object> key) = 0;
    virtual void Remove(Ref<Object> key) = 0;
    virtual void Clear() = 0;
    // "GetEnumerator" (IEnumerable's has the same name and another result).
    virtual Ref<IDictionaryEnumerator> GetDictionaryEnumerator() = 0;
};

class ArrayList : public Object
{ // "System.Collections.ArrayList"
    SCRIPT_CLASS(ArrayList, Object);

public:
    int32_t get_Count() const { return _size; }
    int32_t Add(Ref<Object> value);
    void Insert(int32_t index, Ref<Object> value);
    void RemoveAt(int32_t index);
    void Remove(Ref<Object> value);
    int32_t IndexOf(Ref<Object> value);
    bool Contains(Ref<Object> value) { return IndexOf(value) >= 0; }
    void Clear();
    Ref<Object> get_Item(int32_t index);
    void set_Item(int32_t index, Ref<Object> value);

    class iterator
    {
    public:
        iterator(ArrayList* l) : l_(l), index_(0), version_(l->_version) {}
        Ref<Object> operator*() const { return l_->_items->data()[index_]; }
        iterator& operator++()
        {
            ++index_;
            return *this;
        }
        bool operator!=(const iterator&) const;

    private:
        ArrayList* l_;
        int32_t index_;
        int32_t version_;
    };
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(this); }

private:
    Ref<scriptrt::Array<Ref<Object>>> _items;
    int32_t _size;
    int32_t _version;
};

class Hashtable : public Object, public IDictionary
{ // "System.Collections.Hashtable"
    SCRIPT_CLASS(Hashtable, Object);

public:
    void ctor() {}
    void ctor(int32_t capacity); // buckets for `capacity` entries; negative raises ArgumentOutOfRangeException
    int32_t get_Count() override { return count; }
    void Add(Ref<Object> key, Ref<Object> value) override { Insert(key, value, true); }
    void set_Item(Ref<Object> key, Ref<Object> value) override { Insert(key, value, false); }
    Ref<Object> get_Item(Ref<Object> key) override; // null when absent
    bool ContainsKey(Ref<Object> key);
    bool Contains(Ref<Object> key) override { return ContainsKey(key); }
    void Remove(Ref<Object> key) override;
    void Clear() override;
    // A new table with the same entries (inserted from the last bucket down, as the class library does).
    Ref<Object> Clone();
    // Live views over the keys and the values, in enumeration order.
    Ref<ICollection> get_Keys() override;
    Ref<ICollection> get_Values() override;
    // From the last bucket down; a change to the table makes the enumerator raise invalid-operation.
    Ref<IDictionaryEnumerator> GetDictionaryEnumerator() override;
    Ref<IEnumerator> GetBoxedEnumerator() override;

    // What an enumerator's Current gives.
    enum class Walk : int32_t
    {
        Keys = 1,
        Values = 2,
        Entries = 3
    };

    class HashtableEnumerator final : public Object, public IDictionaryEnumerator
    { // "System.Collections.Hashtable/HashtableEnumerator"
        SCRIPT_CLASS(HashtableEnumerator, Object);

    public:
        bool MoveNext() override;
        Ref<Object> get_Current() override;
        void Reset() override;
        Ref<Object> get_Key() override;
        Ref<Object> get_Value() override;
        DictionaryEntry get_Entry() override;

    private:
        friend class Hashtable;
        void CheckCurrent();
        Ref<Hashtable> table_;
        Ref<Object> currentKey_;
        Ref<Object> currentValue_;
        int32_t bucket_;
        int32_t version_;
        int32_t walk_;
        bool current_;
    };

    // Keys or Values: a view that counts and enumerates the table.
    class View final : public Object, public ICollection
    { // "System.Collections.Hashtable/View"
        SCRIPT_CLASS(View, Object);

    public:
        int32_t get_Count() override { return table_->count; }
        Ref<IEnumerator> GetBoxedEnumerator() override;

    private:
        friend class Hashtable;
        Ref<Hashtable> table_;
        int32_t walk_;
    };

    class iterator
    {
    public:
        explicit iterator(Hashtable* t);
        DictionaryEntry operator*() const;
        iterator& operator++();
        bool operator!=(const iterator&) const;

    private:
        Hashtable* t_;
        int32_t bucket_;
        int32_t version_;
    };
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(this); }

private:
    Ref<HashtableEnumerator> NewEnumerator(Walk walk);
    void Initialize();
    void Insert(Ref<Object> key, Ref<Object> value, bool add);
    int32_t Find(Ref<Object> key);
    void Rehash(int32_t size);
    bool IsFree(int32_t i) const;

    // The class library's buckets as three parallel arrays; a removed key is the keys array itself.
    Ref<scriptrt::Array<Ref<Object>>> keys;
    Ref<scriptrt::Array<Ref<Object>>> values;
    Ref<scriptrt::Array<int32_t>> hashColl;
    int32_t count;
    int32_t occupancy;
    int32_t loadsize;
    int32_t version;
};

} // namespace System::Collections
