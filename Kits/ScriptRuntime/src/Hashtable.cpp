// ArrayList and Hashtable with the class library's algorithms (Hashtable: double hashing,
// collision bits, load factor 0.72, enumeration from the last bucket down).
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/Hashtable.h"

#include <cstring>

#include "scriptrt/Collections.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(System::Collections::ArrayList, "System.Collections", SCRIPT_PRIVATE_FIELD(_items),
               SCRIPT_PRIVATE_FIELD(_size), SCRIPT_PRIVATE_FIELD(_version), SCRIPT_PROPERTY(Count),
               SCRIPT_PROPERTY(Item), SCRIPT_METHOD(Add), SCRIPT_METHOD(Clear));
SCRIPT_REFLECT(System::Collections::Hashtable, "System.Collections", SCRIPT_PRIVATE_FIELD(keys),
               SCRIPT_PRIVATE_FIELD(values), SCRIPT_PRIVATE_FIELD(hashColl), SCRIPT_PRIVATE_FIELD(count),
               SCRIPT_PRIVATE_FIELD(occupancy), SCRIPT_PRIVATE_FIELD(loadsize), SCRIPT_PRIVATE_FIELD(version),
               SCRIPT_PROPERTY(Count), SCRIPT_PROPERTY(Item), SCRIPT_METHOD(ContainsKey), SCRIPT_METHOD(Remove),
               SCRIPT_METHOD(Clear));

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
