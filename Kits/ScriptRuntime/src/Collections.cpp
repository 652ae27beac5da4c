// Generic collections: the definitions' class records, closed-type building and the
// type-erased storage work of List`1 and Dictionary`2.
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/Collections.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "Internal.h"
#include "scriptrt/Log.h"

SCRIPT_REFLECT(System::Collections::Generic::KeyNotFoundException, "System.Collections.Generic");
SCRIPT_REFLECT(System::IDisposable, "System", SCRIPT_METHOD(Dispose));

void System::Collections::Generic::KeyNotFoundException::ctor()
{
    _message = String::FromUTF8("The given key was not present in the dictionary.");
}

namespace scriptrt
{

namespace
{

constinit ClassInfo g_listDefinition{};
constinit ClassInfo g_dictionaryDefinition{};
constinit ClassInfo g_hashSetDefinition{};
constinit ClassInfo g_queueDefinition{};
constinit ClassInfo g_stackDefinition{};
constinit ClassInfo g_nullableDefinition{};
constinit ClassInfo g_iEnumerableDefinition{};
constinit ClassInfo g_iEnumeratorDefinition{};
constinit ClassInfo g_collectionEnumeratorDefinition{};
constinit ClassInfo g_keyValuePairDefinition{};
constinit ClassInfo g_iCollectionDefinition{};
constinit ClassInfo g_iListDefinition{};
constinit ClassInfo g_dictionaryEnumeratorDefinition{};
constinit ClassInfo g_keyCollectionDefinition{};
constinit ClassInfo g_valueCollectionDefinition{};

void BuildDefinition(ClassBuilder& b, ClassInfo* k, const char* name)
{
    k->genericDefinition = true;
    b.Begin({name, "System.Collections.Generic", "mscorlib.dll", ClassKind::Class, 16, 8, false, false,
             &System::Object::Class, nullptr});
}

Registrar g_listRegistrar(
    &g_listDefinition, +[](ClassBuilder& b) { BuildDefinition(b, &g_listDefinition, "List`1"); }, "mscorlib.dll");
Registrar g_dictionaryRegistrar(
    &g_dictionaryDefinition, +[](ClassBuilder& b) { BuildDefinition(b, &g_dictionaryDefinition, "Dictionary`2"); },
    "mscorlib.dll");
Registrar g_hashSetRegistrar(
    &g_hashSetDefinition, +[](ClassBuilder& b) { BuildDefinition(b, &g_hashSetDefinition, "HashSet`1"); },
    "mscorlib.dll");
Registrar g_queueRegistrar(
    &g_queueDefinition, +[](ClassBuilder& b) { BuildDefinition(b, &g_queueDefinition, "Queue`1"); }, "mscorlib.dll");
Registrar g_stackRegistrar(
    &g_stackDefinition, +[](ClassBuilder& b) { BuildDefinition(b, &g_stackDefinition, "Stack`1"); }, "mscorlib.dll");
Registrar g_collectionEnumeratorRegistrar(
    &g_collectionEnumeratorDefinition,
    +[](ClassBuilder& b) { BuildDefinition(b, &g_collectionEnumeratorDefinition, "CollectionEnumerator`2"); },
    "mscorlib.dll");
Registrar g_keyValuePairRegistrar(
    &g_keyValuePairDefinition,
    +[](ClassBuilder& b) { BuildDefinition(b, &g_keyValuePairDefinition, "KeyValuePair`2"); }, "mscorlib.dll");
// The open interfaces: records of kind interface, without a parent.
void BuildInterfaceDefinition(ClassBuilder& b, ClassInfo* k, const char* name)
{
    k->genericDefinition = true;
    b.Begin({name, "System.Collections.Generic", "mscorlib.dll", ClassKind::Interface, 8, 8, true, false, nullptr,
             nullptr});
}
Registrar g_iEnumerableRegistrar(
    &g_iEnumerableDefinition,
    +[](ClassBuilder& b) { BuildInterfaceDefinition(b, &g_iEnumerableDefinition, "IEnumerable`1"); }, "mscorlib.dll");
Registrar g_iEnumeratorRegistrar(
    &g_iEnumeratorDefinition,
    +[](ClassBuilder& b) { BuildInterfaceDefinition(b, &g_iEnumeratorDefinition, "IEnumerator`1"); }, "mscorlib.dll");
Registrar g_iCollectionRegistrar(
    &g_iCollectionDefinition,
    +[](ClassBuilder& b) { BuildInterfaceDefinition(b, &g_iCollectionDefinition, "ICollection`1"); }, "mscorlib.dll");
Registrar g_iListRegistrar(
    &g_iListDefinition, +[](ClassBuilder& b) { BuildInterfaceDefinition(b, &g_iListDefinition, "IList`1"); },
    "mscorlib.dll");
// The classes nested in Dictionary`2 ("Dictionary`2/KeyCollection"), generic over its arguments.
void BuildDictionaryNested(ClassBuilder& b, ClassInfo* k, const char* name)
{
    BuildDefinition(b, k, name);
    const Extra nested{Extra::kNestedIn, 0, &DictionaryDefinitionClass, nullptr};
    b.AddExtras(&nested, 1);
}
Registrar g_dictionaryEnumeratorRegistrar(
    &g_dictionaryEnumeratorDefinition,
    +[](ClassBuilder& b) { BuildDictionaryNested(b, &g_dictionaryEnumeratorDefinition, "Enumerator"); },
    "mscorlib.dll");
Registrar g_keyCollectionRegistrar(
    &g_keyCollectionDefinition,
    +[](ClassBuilder& b) { BuildDictionaryNested(b, &g_keyCollectionDefinition, "KeyCollection"); }, "mscorlib.dll");
Registrar g_valueCollectionRegistrar(
    &g_valueCollectionDefinition,
    +[](ClassBuilder& b) { BuildDictionaryNested(b, &g_valueCollectionDefinition, "ValueCollection"); },
    "mscorlib.dll");
Registrar g_nullableRegistrar(
    &g_nullableDefinition,
    +[](ClassBuilder& b) {
        // Only the closed types are value types; the open definition is a bare record like the others.
        g_nullableDefinition.genericDefinition = true;
        b.Begin({"Nullable`1", "System", "mscorlib.dll", ClassKind::Class, 16, 8, false, true, &System::Object::Class,
                 nullptr});
    },
    "mscorlib.dll");

// The class library's prime sizes for hash tables.
constexpr int32_t kPrimes[] = {
    3,      7,       11,      17,      23,      29,      37,      47,      59,      71,      89,      107,
    131,    163,     197,     239,     293,     353,     431,     521,     631,     761,     919,     1103,
    1327,   1597,    1931,    2333,    2801,    3371,    4049,    4861,    5839,    7013,    8419,    10103,
    12143,  14591,   17519,   21023,   25229,   30293,   36353,   43627,   52361,   62851,   75431,   90523,
    108631, 130363,  156437,  187751,  225307,  270371,  324449,  389357,  467237,  560689,  672827,  807403,
    968897, 1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};

bool IsPrime(int32_t n)
{
    if ((n & 1) == 0)
        return n == 2;
    for (int32_t d = 3; int64_t(d) * d <= n; d += 2)
        if (n % d == 0)
            return false;
    return true;
}

} // namespace

const ClassInfo* ListDefinitionClass()
{
    return &g_listDefinition;
}
const ClassInfo* DictionaryDefinitionClass()
{
    return &g_dictionaryDefinition;
}
const ClassInfo* NullableDefinitionClass()
{
    return &g_nullableDefinition;
}
bool IsNullableClass(const ClassInfo* klass)
{
    return klass && klass->inflated && klass->genericDefinitionClass == &g_nullableDefinition &&
           klass->genericArguments.count == 1 && klass->fields.count == 2;
}
void RaiseNullableEmpty()
{
    Throw(System::InvalidOperationException::New(String::FromUTF8("Nullable object must have a value.")));
}
const ClassInfo* IEnumerableDefinitionClass()
{
    return &g_iEnumerableDefinition;
}
const ClassInfo* IEnumeratorDefinitionClass()
{
    return &g_iEnumeratorDefinition;
}
const ClassInfo* KeyValuePairDefinitionClass()
{
    return &g_keyValuePairDefinition;
}
const ClassInfo* CollectionEnumeratorDefinitionClass()
{
    return &g_collectionEnumeratorDefinition;
}
const ClassInfo* ICollectionDefinitionClass()
{
    return &g_iCollectionDefinition;
}
const ClassInfo* IListDefinitionClass()
{
    return &g_iListDefinition;
}
const ClassInfo* DictionaryEnumeratorDefinitionClass()
{
    return &g_dictionaryEnumeratorDefinition;
}
const ClassInfo* DictionaryKeyCollectionDefinitionClass()
{
    return &g_keyCollectionDefinition;
}
const ClassInfo* DictionaryValueCollectionDefinitionClass()
{
    return &g_valueCollectionDefinition;
}
const ClassInfo* HashSetDefinitionClass()
{
    return &g_hashSetDefinition;
}
const ClassInfo* QueueDefinitionClass()
{
    return &g_queueDefinition;
}
const ClassInfo* StackDefinitionClass()
{
    return &g_stackDefinition;
}

const ClassInfo* BuildInflatedClass(ClassInfo* storage, ClassGetter definition, const ClassInfo* const* arguments,
                                    int argumentCount, void (*build)(ClassBuilder&))
{
    return BuildInflatedClassIn(storage, "mscorlib.dll", ClassKind::Class, definition, arguments, argumentCount, build);
}

const ClassInfo* BuildInflatedClassIn(ClassInfo* storage, const char* image, ClassKind kind, ClassGetter definition,
                                      const ClassInfo* const* arguments, int argumentCount,
                                      void (*build)(ClassBuilder&))
{
    std::lock_guard lock(internal::MetadataMutex());
    if (storage->built)
        return storage;
    internal::BuildCoreClasses();
    storage->inflated = true;
    storage->genericDefinitionClass = definition();
    auto** args = new const ClassInfo*[size_t(argumentCount)];
    for (int i = 0; i < argumentCount; ++i)
        args[i] = arguments[i];
    storage->genericArguments = {args, uint32_t(argumentCount)};
    internal::BuildWith(storage, image, build);
    if (kind != ClassKind::Class)
        storage->kind = kind;
    internal::RegisterLateClass(storage);
    return storage;
}

void BuildGenericDefinition(ClassBuilder& b, ClassInfo* storage, const char* nameSpace, const char* name,
                            const char* image, ClassGetter parent)
{
    storage->genericDefinition = true;
    b.Begin({name, nameSpace, image, ClassKind::Class, 16, 8, false, false, parent, nullptr});
}

void RaiseKeyNotFound()
{
    Throw(Make<System::Collections::Generic::KeyNotFoundException>());
}

namespace detail
{

System::Array* ListNewItems(const ClassInfo* elementClass, int32_t capacity, System::Array* old, int32_t size)
{
    auto* items = static_cast<System::Array*>(NewArray(elementClass, capacity));
    if (!items)
        RaiseOutOfMemory();
    if (old && size > 0)
        memcpy(items->ElementAddress(0), old->ElementAddress(0), size_t(size) * items->ElementSize());
    return items;
}

void ListMove(System::Array* items, int32_t from, int32_t to, int32_t count)
{
    memmove(items->ElementAddress(to), items->ElementAddress(from), size_t(count) * items->ElementSize());
}

void ListClear(System::Array* items, int32_t index, int32_t count)
{
    if (items && count > 0)
        memset(items->ElementAddress(index), 0, size_t(count) * items->ElementSize());
}

int32_t HashPrime(int32_t min)
{
    if (min < 0)
        RaiseArgument("Hashtable's capacity overflowed and went negative. Check load factor, capacity and the current "
                      "size of the table.");
    for (int32_t p : kPrimes)
        if (p >= min)
            return p;
    for (int32_t i = min | 1; i < INT32_MAX; i += 2)
        if (IsPrime(i) && (i - 1) % 101 != 0)
            return i;
    return min;
}

int32_t HashExpandPrime(int32_t oldSize)
{
    const int32_t newSize = oldSize > 0x7FEFFFFD / 2 ? 0x7FEFFFFD : 2 * oldSize;
    return oldSize > 0x7FEFFFFD / 2 ? newSize : HashPrime(newSize);
}

void SortPositions(int32_t* order, int32_t count, int32_t (*compare)(void* context, int32_t a, int32_t b),
                   void* context)
{
    for (int32_t i = 0; i < count; ++i)
        order[i] = i;
    if (count < 2)
        return;
    // Short runs by insertion, then merges of neighbouring runs; every loop is bounded by the
    // positions themselves, never by what the comparison answered before.
    constexpr int64_t kRun = 16;
    for (int64_t lo = 0; lo < count; lo += kRun)
    {
        const int64_t hi = std::min<int64_t>(lo + kRun, count);
        for (int64_t i = lo + 1; i < hi; ++i)
        {
            const int32_t v = order[i];
            int64_t j = i;
            while (j > lo && compare(context, v, order[j - 1]) < 0)
            {
                order[j] = order[j - 1];
                --j;
            }
            order[j] = v;
        }
    }
    if (count <= kRun)
        return;
    std::vector<int32_t> scratch(static_cast<size_t>(count));
    int32_t* from = order;
    int32_t* to = scratch.data();
    for (int64_t width = kRun; width < count; width *= 2)
    {
        for (int64_t lo = 0; lo < count; lo += 2 * width)
        {
            const int64_t mid = std::min<int64_t>(lo + width, count);
            const int64_t hi = std::min<int64_t>(lo + 2 * width, count);
            int64_t i = lo, j = mid, k = lo;
            // Already in order (or a lone run): a plain copy.
            if (mid < hi && compare(context, from[mid], from[mid - 1]) < 0)
            {
                // Equal items keep their order: the right one goes first only when it is less.
                while (i < mid && j < hi)
                    to[k++] = compare(context, from[j], from[i]) < 0 ? from[j++] : from[i++];
            }
            while (i < mid)
                to[k++] = from[i++];
            while (j < hi)
                to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    if (from != order)
        memcpy(order, from, sizeof(int32_t) * size_t(count));
}

void CheckCopyTo(const System::Array* array, int32_t index, int32_t count)
{
    if (!array)
        RaiseArgumentNull("array");
    if (index < 0 || index > array->get_Length())
        RaiseArgumentOutOfRange("index", "Non-negative number required.");
    if (array->get_Length() - index < count)
        RaiseArgument("Destination array is not long enough to copy all the items in the collection. Check array "
                      "index and length.");
}

void RaiseCompareFailed(Ref<System::Exception> inner)
{
    Throw(System::InvalidOperationException::New(String::FromUTF8("Failed to compare two elements in the array."),
                                                 inner));
}

void RaiseReadOnlyView(bool keys)
{
    RaiseNotSupported(keys ? "Mutating a key collection derived from a dictionary is not allowed."
                           : "Mutating a value collection derived from a dictionary is not allowed.");
}

void RaiseCollectionModified()
{
    RaiseInvalidOperation("Collection was modified; enumeration operation may not execute.");
}
void RaiseDuplicateKey()
{
    RaiseArgument("An item with the same key has already been added.");
}

} // namespace detail

} // namespace scriptrt
