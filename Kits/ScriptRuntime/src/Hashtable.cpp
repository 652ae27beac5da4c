// ArrayList and Hashtable with the class library's algorithms (Hashtable: double hashing,
// collision bits, load factor 0.72, enumeration from the last bucket down).
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/Hashtable.h"

#include <cstdint>
#include <cstring>

#include "scriptrt/Box.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(System::Collections::ArrayList, "System.Collections", SCRIPT_PRIVATE_FIELD(_items),
               SCRIPT_PRIVATE_FIELD(_size), SCRIPT_PRIVATE_FIELD(_version), SCRIPT_PROPERTY(Count),
               SCRIPT_PROPERTY(Item), SCRIPT_METHOD(Add), SCRIPT_METHOD(Clear));
namespace
{
// IDictionary.GetEnumerator and IEnumerable.GetEnumerator: C++ names apart, one managed name.
#define SCRIPTRT_GET_ENUMERATOR_AS(m)                        \
    ::scriptrt::detail::Member<::scriptrt::detail::kMethod>( \
        "GetEnumerator", [](auto* p) { return &std::remove_pointer_t<decltype(p)>::m; })
} // namespace

SCRIPT_REFLECT(System::Collections::DictionaryEntry, "System.Collections", SCRIPT_FIELD(Key), SCRIPT_FIELD(Value),
               SCRIPT_PROPERTY(Key), SCRIPT_PROPERTY(Value));
SCRIPT_REFLECT(System::Collections::ICollection, "System.Collections", SCRIPT_PROPERTY(Count),
               SCRIPT_IMPLEMENTS(System::Collections::IEnumerable));
SCRIPT_REFLECT(System::Collections::IList, "System.Collections", SCRIPT_PROPERTY(Item), SCRIPT_METHOD(Add),
               SCRIPT_METHOD(Contains), SCRIPT_METHOD(IndexOf), SCRIPT_METHOD(Insert), SCRIPT_METHOD(Remove),
               SCRIPT_METHOD(RemoveAt), SCRIPT_METHOD(Clear), SCRIPT_IMPLEMENTS(System::Collections::ICollection));
SCRIPT_REFLECT(System::Collections::IDictionaryEnumerator, "System.Collections", SCRIPT_PROPERTY(Key),
               SCRIPT_PROPERTY(Value), SCRIPT_PROPERTY(Entry), SCRIPT_IMPLEMENTS(System::Collections::IEnumerator));
SCRIPT_REFLECT(System::Collections::IDictionary, "System.Collections", SCRIPT_PROPERTY(Item), SCRIPT_PROPERTY(Keys),
               SCRIPT_PROPERTY(Values), SCRIPT_METHOD(Add), SCRIPT_METHOD(Contains), SCRIPT_METHOD(Remove),
               SCRIPT_METHOD(Clear), SCRIPTRT_GET_ENUMERATOR_AS(GetDictionaryEnumerator),
               SCRIPT_IMPLEMENTS(System::Collections::ICollection));
SCRIPT_REFLECT(System::Collections::Hashtable, "System.Collections", SCRIPT_PRIVATE_FIELD(keys),
               SCRIPT_PRIVATE_FIELD(values), SCRIPT_PRIVATE_FIELD(hashColl), SCRIPT_PRIVATE_FIELD(count),
               SCRIPT_PRIVATE_FIELD(occupancy), SCRIPT_PRIVATE_FIELD(loadsize), SCRIPT_PRIVATE_FIELD(version),
               SCRIPT_CTOR(), SCRIPT_METHOD_SIG(ctor, void(int32_t)), SCRIPT_PROPERTY(Count), SCRIPT_PROPERTY(Item),
               SCRIPT_METHOD(ContainsKey), SCRIPT_METHOD(Contains), SCRIPT_METHOD(Add), SCRIPT_METHOD(Remove),
               SCRIPT_METHOD(Clear), SCRIPT_METHOD(Clone), SCRIPT_PROPERTY(Keys), SCRIPT_PROPERTY(Values),
               SCRIPTRT_GET_ENUMERATOR_AS(GetDictionaryEnumerator),
               SCRIPT_IMPLEMENTS(System::Collections::IDictionary));
SCRIPT_REFLECT(System::Collections::Hashtable::HashtableEnumerator, "System.Collections", SCRIPT_PRIVATE_FIELD(table_),
               SCRIPT_PRIVATE_FIELD(currentKey_), SCRIPT_PRIVATE_FIELD(currentValue_), SCRIPT_PRIVATE_FIELD(bucket_),
               SCRIPT_PRIVATE_FIELD(version_), SCRIPT_PRIVATE_FIELD(walk_), SCRIPT_PRIVATE_FIELD(current_),
               SCRIPT_NESTED_IN(System::Collections::Hashtable), SCRIPT_METHOD(MoveNext), SCRIPT_PROPERTY(Current),
               SCRIPT_METHOD(Reset), SCRIPT_PROPERTY(Key), SCRIPT_PROPERTY(Value), SCRIPT_PROPERTY(Entry),
               SCRIPT_IMPLEMENTS(System::Collections::IDictionaryEnumerator));
SCRIPT_REFLECT(System::Collections::Hashtable::View, "System.Collections", SCRIPT_PRIVATE_FIELD(table_),
               SCRIPT_PRIVATE_FIELD(walk_), SCRIPT_NESTED_IN(System::Collections::Hashtable), SCRIPT_PROPERTY(Count),
               SCRIPTRT_GET_ENUMERATOR_AS(GetBoxedEnumerator), SCRIPT_IMPLEMENTS(System::Collections::ICollection));

namespace System::Collections
{

namespace
{

bool KeyEquals(Object* a, const Ref<Object>& b)
{
    if (a == b.object())
        return true;
    return a && b.object() && a->Equals(b);
}

constexpr float kLoadFactor = 0.72f;

} // namespace

// ---- ArrayList ----------------------------------------------------------------------------

int32_t ArrayList::Add(Ref<Object> value)
{
    const int32_t capacity = _items ? _items->get_Length() : 0;
    if (_size == capacity)
    {
        _items = Ref<scriptrt::Array<Ref<Object>>>(static_cast<scriptrt::Array<Ref<Object>>*>(
            scriptrt::detail::ListNewItems(Object::Class(), capacity == 0 ? 4 : capacity * 2, _items.get(), _size)));
    }
    _items->data()[_size] = value;
    ++_version;
    return _size++;
}

void ArrayList::Insert(int32_t index, Ref<Object> value)
{
    if (uint32_t(index) > uint32_t(_size))
        scriptrt::RaiseArgumentOutOfRange("index", "Index must be within the bounds of the List.");
    Add(nullptr);
    scriptrt::detail::ListMove(_items.get(), index, index + 1, _size - 1 - index);
    _items->data()[index] = value;
}

void ArrayList::RemoveAt(int32_t index)
{
    if (uint32_t(index) >= uint32_t(_size))
        scriptrt::RaiseArgumentOutOfRange(
            "index", "Index was out of range. Must be non-negative and less than the size of the collection.");
    --_size;
    scriptrt::detail::ListMove(_items.get(), index + 1, index, _size - index);
    _items->data()[_size] = nullptr;
    ++_version;
}

void ArrayList::Remove(Ref<Object> value)
{
    const int32_t i = IndexOf(value);
    if (i >= 0)
        RemoveAt(i);
}

int32_t ArrayList::IndexOf(Ref<Object> value)
{
    for (int32_t i = 0; i < _size; ++i)
        if (KeyEquals(_items->data()[i].object(), value))
            return i;
    return -1;
}

void ArrayList::Clear()
{
    scriptrt::detail::ListClear(_items.get(), 0, _size);
    _size = 0;
    ++_version;
}

Ref<Object> ArrayList::get_Item(int32_t index)
{
    if (uint32_t(index) >= uint32_t(_size))
        scriptrt::RaiseArgumentOutOfRange(
            "index", "Index was out of range. Must be non-negative and less than the size of the collection.");
    return _items->data()[index];
}

void ArrayList::set_Item(int32_t index, Ref<Object> value)
{
    if (uint32_t(index) >= uint32_t(_size))
        scriptrt::RaiseArgumentOutOfRange(
            "index", "Index was out of range. Must be non-negative and less than the size of the collection.");
    _items->data()[index] = value;
    ++_version;
}

bool ArrayList::iterator::operator!=(const iterator&) const
{
    if (version_ != l_->_version)
        scriptrt::detail::RaiseCollectionModified();
    return index_ < l_->_size;
}

// ---- Hashtable ----------------------------------------------------------------------------

void Hashtable::ctor(int32_t capacity)
{
    if (capacity < 0)
        scriptrt::RaiseArgumentOutOfRange("capacity", "Non-negative number required.");
    const double raw = double(capacity) / kLoadFactor;
    if (raw > double(INT32_MAX))
        scriptrt::RaiseArgument("Hashtable's capacity overflowed and went negative. Check load factor, capacity and "
                                "the current size of the table.");
    const int32_t size = raw > 3 ? scriptrt::detail::HashPrime(int32_t(raw)) : 3;
    keys = scriptrt::Array<Ref<Object>>::New(size);
    values = scriptrt::Array<Ref<Object>>::New(size);
    hashColl = scriptrt::Array<int32_t>::New(size);
    loadsize = int32_t(kLoadFactor * float(size));
}

Ref<Object> Hashtable::Clone()
{
    Ref<Hashtable> copy = Hashtable::New(count);
    for (int32_t bucket = keys ? keys->get_Length() : 0; bucket-- > 0;)
        if (!IsFree(bucket))
            copy->set_Item(keys->data()[bucket], values->data()[bucket]);
    copy->version = version;
    return copy;
}

Ref<Hashtable::HashtableEnumerator> Hashtable::NewEnumerator(Walk walk)
{
    Ref<HashtableEnumerator> e = HashtableEnumerator::New();
    if (!e)
        scriptrt::RaiseOutOfMemory();
    e->table_ = Ref<Hashtable>(this);
    e->bucket_ = keys ? keys->get_Length() : 0;
    e->version_ = version;
    e->walk_ = int32_t(walk);
    return e;
}

Ref<IDictionaryEnumerator> Hashtable::GetDictionaryEnumerator()
{
    return Ref<IDictionaryEnumerator>(NewEnumerator(Walk::Entries));
}

Ref<IEnumerator> Hashtable::GetBoxedEnumerator()
{
    return Ref<IEnumerator>(NewEnumerator(Walk::Entries));
}

Ref<ICollection> Hashtable::get_Keys()
{
    Ref<View> v = View::New();
    if (!v)
        scriptrt::RaiseOutOfMemory();
    v->table_ = Ref<Hashtable>(this);
    v->walk_ = int32_t(Walk::Keys);
    return Ref<ICollection>(v);
}

Ref<ICollection> Hashtable::get_Values()
{
    Ref<View> v = View::New();
    if (!v)
        scriptrt::RaiseOutOfMemory();
    v->table_ = Ref<Hashtable>(this);
    v->walk_ = int32_t(Walk::Values);
    return Ref<ICollection>(v);
}

Ref<IEnumerator> Hashtable::View::GetBoxedEnumerator()
{
    return Ref<IEnumerator>(table_->NewEnumerator(Walk(walk_)));
}

bool Hashtable::HashtableEnumerator::MoveNext()
{
    if (version_ != table_->version)
        scriptrt::detail::RaiseCollectionModified();
    while (bucket_ > 0)
    {
        --bucket_;
        if (!table_->IsFree(bucket_))
        {
            currentKey_ = table_->keys->data()[bucket_];
            currentValue_ = table_->values->data()[bucket_];
            current_ = true;
            return true;
        }
    }
    current_ = false;
    return false;
}

void Hashtable::HashtableEnumerator::CheckCurrent()
{
    if (!current_)
        scriptrt::RaiseInvalidOperation("Enumeration has either not started or has already finished.");
}

Ref<Object> Hashtable::HashtableEnumerator::get_Current()
{
    CheckCurrent();
    if (walk_ == int32_t(Walk::Keys))
        return currentKey_;
    if (walk_ == int32_t(Walk::Values))
        return currentValue_;
    return scriptrt::Box(DictionaryEntry{currentKey_, currentValue_});
}

Ref<Object> Hashtable::HashtableEnumerator::get_Key()
{
    CheckCurrent();
    return currentKey_;
}

Ref<Object> Hashtable::HashtableEnumerator::get_Value()
{
    CheckCurrent();
    return currentValue_;
}

DictionaryEntry Hashtable::HashtableEnumerator::get_Entry()
{
    CheckCurrent();
    return DictionaryEntry{currentKey_, currentValue_};
}

void Hashtable::HashtableEnumerator::Reset()
{
    if (version_ != table_->version)
        scriptrt::detail::RaiseCollectionModified();
    current_ = false;
    bucket_ = table_->keys ? table_->keys->get_Length() : 0;
    currentKey_ = nullptr;
    currentValue_ = nullptr;
}

void Hashtable::Initialize()
{
    keys = scriptrt::Array<Ref<Object>>::New(3);
    values = scriptrt::Array<Ref<Object>>::New(3);
    hashColl = scriptrt::Array<int32_t>::New(3);
    loadsize = int32_t(kLoadFactor * 3);
}

bool Hashtable::IsFree(int32_t i) const
{
    Object* k = keys->data()[i].object();
    return k == nullptr || k == keys.object();
}

int32_t Hashtable::Find(Ref<Object> key)
{
    if (!key)
        scriptrt::RaiseArgumentNull("key");
    if (!keys)
        return -1;
    const uint32_t length = uint32_t(keys->get_Length());
    const uint32_t hash = uint32_t(key->GetHashCode()) & 0x7FFFFFFFu;
    const uint32_t incr = 1 + (hash * 101u) % (length - 1);
    uint32_t bucket = hash % length;
    uint32_t tries = 0;
    int32_t coll;
    do
    {
        Object* k = keys->data()[bucket].object();
        coll = hashColl->data()[bucket];
        if (!k)
            return -1;
        if (k != keys.object() && (uint32_t(coll) & 0x7FFFFFFFu) == hash && KeyEquals(k, key))
            return int32_t(bucket);
        bucket = uint32_t((uint64_t(bucket) + incr) % length);
    } while (coll < 0 && ++tries < length);
    return -1;
}

Ref<Object> Hashtable::get_Item(Ref<Object> key)
{
    const int32_t i = Find(key);
    return i < 0 ? Ref<Object>() : values->data()[i];
}

bool Hashtable::ContainsKey(Ref<Object> key)
{
    return Find(key) >= 0;
}

void Hashtable::Insert(Ref<Object> key, Ref<Object> value, bool add)
{
    if (!key)
        scriptrt::RaiseArgumentNull("key");
    if (!keys)
        Initialize();
    if (count >= loadsize)
        Rehash(scriptrt::detail::HashExpandPrime(keys->get_Length()));
    else if (occupancy > loadsize && count > 100)
        Rehash(keys->get_Length());
    const uint32_t length = uint32_t(keys->get_Length());
    const uint32_t hash = uint32_t(key->GetHashCode()) & 0x7FFFFFFFu;
    const uint32_t incr = 1 + (hash * 101u) % (length - 1);
    uint32_t bucket = hash % length;
    int32_t emptySlot = -1;
    uint32_t tries = 0;
    auto place = [&](uint32_t at) {
        values->data()[at] = value;
        keys->data()[at] = key;
        hashColl->data()[at] |= int32_t(hash);
        ++count;
        ++version;
    };
    do
    {
        Object* k = keys->data()[bucket].object();
        int32_t& coll = hashColl->data()[bucket];
        if (emptySlot == -1 && k == keys.object() && coll < 0)
            emptySlot = int32_t(bucket);
        if (!k || (k == keys.object() && (uint32_t(coll) & 0x80000000u) == 0))
        {
            place(emptySlot != -1 ? uint32_t(emptySlot) : bucket);
            return;
        }
        if (k != keys.object() && (uint32_t(coll) & 0x7FFFFFFFu) == hash && KeyEquals(k, key))
        {
            if (add)
                scriptrt::detail::RaiseDuplicateKey();
            values->data()[bucket] = value;
            ++version;
            return;
        }
        if (emptySlot == -1 && coll >= 0)
        {
            coll = int32_t(uint32_t(coll) | 0x80000000u);
            ++occupancy;
        }
        bucket = uint32_t((uint64_t(bucket) + incr) % length);
    } while (++tries < length);
    if (emptySlot != -1)
    {
        place(uint32_t(emptySlot));
        return;
    }
    scriptrt::RaiseInvalidOperation("Hashtable insert failed. Load factor too high. The most common cause is multiple "
                                    "threads writing to the Hashtable simultaneously.");
}

void Hashtable::Rehash(int32_t size)
{
    auto oldKeys = keys;
    auto oldValues = values;
    auto oldColl = hashColl;
    keys = scriptrt::Array<Ref<Object>>::New(size);
    values = scriptrt::Array<Ref<Object>>::New(size);
    hashColl = scriptrt::Array<int32_t>::New(size);
    occupancy = 0;
    const uint32_t length = uint32_t(size);
    for (int32_t i = 0; i < oldKeys->get_Length(); ++i)
    {
        Object* k = oldKeys->data()[i].object();
        if (!k || k == oldKeys.object())
            continue;
        const uint32_t hash = uint32_t(oldColl->data()[i]) & 0x7FFFFFFFu;
        const uint32_t incr = 1 + (hash * 101u) % (length - 1);
        uint32_t bucket = hash % length;
        for (;;)
        {
            if (!keys->data()[bucket].object())
            {
                keys->data()[bucket] = oldKeys->data()[i];
                values->data()[bucket] = oldValues->data()[i];
                hashColl->data()[bucket] |= int32_t(hash);
                break;
            }
            int32_t& coll = hashColl->data()[bucket];
            if (coll >= 0)
            {
                coll = int32_t(uint32_t(coll) | 0x80000000u);
                ++occupancy;
            }
            bucket = uint32_t((uint64_t(bucket) + incr) % length);
        }
    }
    loadsize = int32_t(kLoadFactor * float(size));
    ++version;
}

void Hashtable::Remove(Ref<Object> key)
{
    const int32_t i = Find(key);
    if (i < 0)
        return;
    int32_t& coll = hashColl->data()[i];
    coll = int32_t(uint32_t(coll) & 0x80000000u);
    keys->data()[i] = coll != 0 ? Ref<Object>(keys) : Ref<Object>();
    values->data()[i] = nullptr;
    --count;
    ++version;
}

void Hashtable::Clear()
{
    if (count == 0 && occupancy == 0)
        return;
    const int32_t n = keys->get_Length();
    scriptrt::detail::ListClear(keys.get(), 0, n);
    scriptrt::detail::ListClear(values.get(), 0, n);
    scriptrt::detail::ListClear(hashColl.get(), 0, n);
    count = 0;
    occupancy = 0;
    ++version;
}

Hashtable::iterator::iterator(Hashtable* t) : t_(t), bucket_(t->keys ? t->keys->get_Length() : 0), version_(t->version)
{
    ++*this;
}

Hashtable::iterator& Hashtable::iterator::operator++()
{
    if (version_ != t_->version)
        scriptrt::detail::RaiseCollectionModified();
    do
    {
        --bucket_;
    } while (bucket_ >= 0 && t_->IsFree(bucket_));
    return *this;
}

DictionaryEntry Hashtable::iterator::operator*() const
{
    return {t_->keys->data()[bucket_], t_->values->data()[bucket_]};
}

bool Hashtable::iterator::operator!=(const iterator&) const
{
    if (version_ != t_->version)
        scriptrt::detail::RaiseCollectionModified();
    return bucket_ >= 0;
}

} // namespace System::Collections
