#pragma once
// The non-generic collections System.Collections.ArrayList and System.Collections.Hashtable.
// Values are objects: numbers go in boxed and keep their type, so a boxed Int32 1 and a boxed
// Double 1 are different keys, as in the class library.
//
//   auto table = System::Collections::Hashtable::New();
//   table->set_Item(scriptrt::Box(1), "one"_s);
//   for (auto entry : *table) entry.Key ...      // the class library's (bucket) order
#include "scriptrt/Array.h"
#include "scriptrt/Object.h"

namespace System::Collections
{

using scriptrt::Ref;

struct DictionaryEntry
{
    Ref<Object> Key;
    Ref<Object> Value;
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

class Hashtable : public Object
{ // "System.Collections.Hashtable"
    SCRIPT_CLASS(Hashtable, Object);

public:
    int32_t get_Count() const { return count; }
    void Add(Ref<Object> key, Ref<Object> value) { Insert(key, value, true); }
    void set_Item(Ref<Object> key, Ref<Object> value) { Insert(key, value, false); }
    Ref<Object> get_Item(Ref<Object> key); // null when absent
    bool ContainsKey(Ref<Object> key);
    bool Contains(Ref<Object> key) { return ContainsKey(key); }
    void Remove(Ref<Object> key);
    void Clear();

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
