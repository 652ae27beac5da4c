#include "Kits/Packages/JsonMapper/JsonMapper.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "scriptrt/Box.h"
#include "scriptrt/Collections.h"
#include "scriptrt/DateTime.h"
#include "scriptrt/Embedding.h"
#include "scriptrt/Invoke.h"
#include "scriptrt/Reflect.h"

namespace JsonMapping
{
using scriptrt::ClassInfo;
using System::Object;
using System::String;

namespace
{
// ---- Member lists ----

struct Member
{
    std::u16string name;
    const scriptrt::FieldInfo* field = nullptr;
    const scriptrt::PropertyInfo* property = nullptr;
    const ClassInfo* type = nullptr;
};

struct MemberList
{
    std::vector<Member> members;
    const Member* Find(const char16_t* name, int32_t length) const
    {
        for (const Member& m : members)
            if (int32_t(m.name.size()) == length && std::memcmp(m.name.data(), name, size_t(length) * 2) == 0)
                return &m;
        return nullptr;
    }
};

std::u16string Wide(const char* text)
{
    std::u16string out;
    for (; *text; ++text)
        out.push_back(char16_t(uint8_t(*text)));
    return out;
}

bool IsPublicInstanceGetter(const scriptrt::MethodInfo* m)
{
    return m && !m->IsStatic() && (m->flags & scriptrt::kMethodAccessMask) == scriptrt::kMethodPublic &&
           m->ParamCount() == 0 && m->returnType && m->returnType->klass;
}

void Collect(const ClassInfo* k, MemberList& list)
{
    if (k->parent)
        Collect(k->parent, list);
    for (const scriptrt::FieldInfo& f : k->fields)
    {
        if (f.IsStatic() || (f.flags & scriptrt::kFieldLiteral) ||
            (f.flags & scriptrt::kFieldAccessMask) != scriptrt::kFieldPublic || !f.type || !f.type->klass)
            continue;
        if (scriptrt::FieldHasAttribute(&f, JsonIgnoreAttribute::Class()))
            continue;
        list.members.push_back({Wide(f.name), &f, nullptr, f.type->klass});
    }
    for (const scriptrt::PropertyInfo& p : k->properties)
    {
        if (!IsPublicInstanceGetter(p.getter))
            continue;
        Member m{Wide(p.name), nullptr, &p, p.getter->returnType->klass};
        // A property a derived class declares again replaces the base's.
        bool replaced = false;
        for (Member& existing : list.members)
            if (existing.property && existing.name == m.name)
            {
                existing = m;
                replaced = true;
            }
        if (!replaced)
            list.members.push_back(m);
    }
}

// The member lists and converters, read without a lock on every value: readers take the current
// snapshot; a change copies it, adds to the copy and publishes the copy. Snapshots are never freed
// (there is one per mapped class and per registration), so a reader's snapshot stays valid.
struct Snapshot
{
    std::unordered_map<const ClassInfo*, const MemberList*> members;
    std::unordered_map<const ClassInfo*, JsonConverterBase*> converters; // kept alive by Statics
};

struct Tables
{
    std::mutex lock;
    std::atomic<const Snapshot*> current{new Snapshot()};
    std::vector<std::unique_ptr<const Snapshot>> retired;
    std::vector<std::unique_ptr<MemberList>> lists;

    // Runs `change` on a copy of the current snapshot and publishes the copy (under the lock).
    template<class F>
    void Change(F&& change)
    {
        const Snapshot* old = current.load(std::memory_order_acquire);
        auto copy = std::make_unique<Snapshot>(*old);
        change(*copy);
        retired.emplace_back(old);
        current.store(copy.release(), std::memory_order_release);
    }
};

Tables& T()
{
    static Tables* tables = new Tables();
    return *tables;
}

const MemberList& MembersOf(const ClassInfo* k)
{
    Tables& t = T();
    {
        const Snapshot* s = t.current.load(std::memory_order_acquire);
        if (auto it = s->members.find(k); it != s->members.end())
            return *it->second;
    }
    std::lock_guard<std::mutex> guard(t.lock);
    const Snapshot* s = t.current.load(std::memory_order_acquire);
    if (auto it = s->members.find(k); it != s->members.end())
        return *it->second;
    auto list = std::make_unique<MemberList>();
    Collect(k, *list);
    const MemberList* made = list.get();
    t.lists.push_back(std::move(list));
    t.Change([&](Snapshot& copy) { copy.members[k] = made; });
    return *made;
}

JsonConverterBase* ConverterOf(const ClassInfo* k)
{
    const Snapshot* s = T().current.load(std::memory_order_acquire);
    if (s->converters.empty())
        return nullptr;
    for (const ClassInfo* c = k; c; c = c->IsValueType() ? nullptr : c->parent)
        if (auto it = s->converters.find(c); it != s->converters.end())
            return it->second;
    return nullptr;
}

// ---- Kinds of types ----

const ClassInfo* DateTimeClass()
{
    return scriptrt::ClassOf<System::DateTime>();
}

bool IsList(const ClassInfo* k)
{
    return k->inflated && k->genericDefinitionClass == scriptrt::ListDefinitionClass();
}

bool IsDictionary(const ClassInfo* k)
{
    return k->inflated && k->genericDefinitionClass == scriptrt::DictionaryDefinitionClass();
}

const scriptrt::FieldInfo& FieldNamed(const ClassInfo* k, const char* name)
{
    const scriptrt::FieldInfo* f = scriptrt::ClassGetFieldFromName(k, name);
    if (!f)
        Fail(String::Format("{0} has no field {1}"_s, String::FromUTF8(scriptrt::ClassGetFullName(k)),
                            String::FromUTF8(name)));
    return *f;
}

template<class V>
V& At(void* base, int32_t offset)
{
    return *reinterpret_cast<V*>(static_cast<char*>(base) + offset);
}

Ref<String> TypeName(const ClassInfo* k)
{
    return String::FromUTF8(scriptrt::ClassGetFullName(k));
}

[[noreturn]] void Unsupported(const ClassInfo* k)
{
    Fail(String::Format("The mapper cannot handle values of type {0}"_s, TypeName(k)));
}

void Rethrow(System::Object* exception)
{
    if (exception)
        scriptrt::detail::RethrowObject(exception);
}

// ---- Writing ----

struct Out
{
    JsonWriter* writer;
    int32_t depth = 0;
};

void WriteObject(Out& out, System::Object* value);
void WriteValue(Out& out, const ClassInfo* k, const void* address);

struct Nest
{
    explicit Nest(int32_t& d) : depth(d)
    {
        if (++depth > kMaxDepth)
            Fail(String::Format("Nesting deeper than {0} levels (is there a reference cycle?)"_s, kMaxDepth));
    }
    ~Nest() { --depth; }
    int32_t& depth;
};

void WriteMembers(Out& out, const ClassInfo* k, System::Object* object, const void* valueAddress)
{
    Nest nest(out.depth);
    out.writer->WriteObjectStart();
    for (const Member& m : MembersOf(k).members)
    {
        if (m.field)
        {
            const char* base =
                valueAddress ? static_cast<const char*>(valueAddress) - 16 : reinterpret_cast<const char*>(object);
            out.writer->WritePropertyName(m.name.data(), int32_t(m.name.size()));
            WriteValue(out, m.type, base + m.field->offset);
            continue;
        }
        if (valueAddress)
            continue; // accessors of structs are not called: the value is its fields
        System::Object* exception = nullptr;
        System::Object* result = scriptrt::RuntimeInvoke(m.property->getter, object, nullptr, &exception);
        Rethrow(exception);
        out.writer->WritePropertyName(m.name.data(), int32_t(m.name.size()));
        if (m.type->IsValueType() && result)
            WriteValue(out, m.type, scriptrt::UnboxAddress(result));
        else
            WriteObject(out, result);
    }
    out.writer->WriteObjectEnd();
}

void WriteElements(Out& out, const ClassInfo* element, const char* data, int64_t count)
{
    Nest nest(out.depth);
    out.writer->WriteArrayStart();
    for (int64_t i = 0; i < count; ++i)
        WriteValue(out, element, data + i * element->elementSize);
    out.writer->WriteArrayEnd();
}

void WriteDictionary(Out& out, const ClassInfo* k, System::Object* dictionary)
{
    const ClassInfo* keyClass = k->genericArguments[0];
    const ClassInfo* valueClass = k->genericArguments[1];
    if (keyClass != scriptrt::Core().string)
        Fail(String::Format("Dictionary keys must be strings to be written as JSON, not {0}"_s, TypeName(keyClass)));
    const int32_t count = At<int32_t>(dictionary, FieldNamed(k, "count").offset);
    auto* hashes = At<scriptrt::Array<int32_t>*>(dictionary, FieldNamed(k, "entryHash").offset);
    auto* keys = At<scriptrt::Array<Ref<String>>*>(dictionary, FieldNamed(k, "entryKey").offset);
    auto* values = At<System::Array*>(dictionary, FieldNamed(k, "entryValue").offset);
    Nest nest(out.depth);
    out.writer->WriteObjectStart();
    for (int32_t i = 0; i < count; ++i)
    {
        if (hashes->data()[i] < 0)
            continue; // a freed entry
        out.writer->WritePropertyName(keys->data()[i]);
        WriteValue(out, valueClass, reinterpret_cast<const char*>(values) + 32 + int64_t(i) * valueClass->elementSize);
    }
    out.writer->WriteObjectEnd();
}

void WriteObject(Out& out, System::Object* value)
{
    if (!value)
    {
        out.writer->WriteNull();
        return;
    }
    const ClassInfo* k = value->GetClassInfo();
    if (k->IsValueType())
    {
        WriteValue(out, k, scriptrt::UnboxAddress(value));
        return;
    }
    if (JsonConverterBase* converter = ConverterOf(k))
    {
        converter->Write(Ref<Object>(value), Ref<JsonWriter>(out.writer));
        return;
    }
    if (k == scriptrt::Core().string)
        out.writer->Write(Ref<String>(static_cast<String*>(value)));
    else if (k->IsArray())
    {
        if (k->rank != 1)
            Unsupported(k);
        auto* array = static_cast<System::Array*>(value);
        WriteElements(out, k->elementClass, reinterpret_cast<const char*>(array) + 32, array->get_LongLength());
    }
    else if (IsList(k))
    {
        auto* items = At<System::Array*>(value, FieldNamed(k, "_items").offset);
        const int32_t size = At<int32_t>(value, FieldNamed(k, "_size").offset);
        WriteElements(out, k->genericArguments[0], items ? reinterpret_cast<const char*>(items) + 32 : nullptr,
                      items ? size : 0);
    }
    else if (IsDictionary(k))
        WriteDictionary(out, k, value);
    else if (k->kind == scriptrt::ClassKind::Class)
        WriteMembers(out, k, value, nullptr);
    else
        Unsupported(k);
}

void WriteValue(Out& out, const ClassInfo* k, const void* address)
{
    if (!k->IsValueType())
    {
        WriteObject(out, *static_cast<System::Object* const*>(address));
        return;
    }
    if (JsonConverterBase* converter = ConverterOf(k))
    {
        converter->Write(Ref<Object>(scriptrt::BoxValue(k, address)), Ref<JsonWriter>(out.writer));
        return;
    }
    JsonWriter* w = out.writer;
    const ClassInfo* numeric = k->IsEnum() && k->enumBaseType ? k->enumBaseType->klass : k;
    switch (numeric->typeCode)
    {
        case scriptrt::kTypeBoolean: w->Write(*static_cast<const bool*>(address)); return;
        case scriptrt::kTypeChar: w->Write(String::FromUTF16(static_cast<const char16_t*>(address), 1)); return;
        case scriptrt::kTypeI1: w->Write(int32_t(*static_cast<const int8_t*>(address))); return;
        case scriptrt::kTypeU1: w->Write(int32_t(*static_cast<const uint8_t*>(address))); return;
        case scriptrt::kTypeI2: w->Write(int32_t(*static_cast<const int16_t*>(address))); return;
        case scriptrt::kTypeU2: w->Write(int32_t(*static_cast<const uint16_t*>(address))); return;
        case scriptrt::kTypeI4: w->Write(*static_cast<const int32_t*>(address)); return;
        case scriptrt::kTypeU4: w->Write(int64_t(*static_cast<const uint32_t*>(address))); return;
        case scriptrt::kTypeI8: w->Write(*static_cast<const int64_t*>(address)); return;
        case scriptrt::kTypeU8: w->WriteUInt64(*static_cast<const uint64_t*>(address)); return;
        case scriptrt::kTypeR4: w->WriteSingle(*static_cast<const float*>(address)); return;
        case scriptrt::kTypeR8: w->Write(*static_cast<const double*>(address)); return;
        default: break;
    }
    if (k == DateTimeClass())
    {
        w->Write(static_cast<const System::DateTime*>(address)->ToString("O"_s));
        return;
    }
    if (scriptrt::IsNullableClass(k))
    {
        const scriptrt::FieldInfo& has = FieldNamed(k, "hasValue");
        const scriptrt::FieldInfo& value = FieldNamed(k, "value");
        const char* base = static_cast<const char*>(address) - 16;
        if (*reinterpret_cast<const bool*>(base + has.offset))
            WriteValue(out, value.type->klass, base + value.offset);
        else
            w->WriteNull();
        return;
    }
    if (k->kind == scriptrt::ClassKind::Struct)
    {
        WriteMembers(out, k, nullptr, address);
        return;
    }
    Unsupported(k);
}

// ---- Reading ----

struct In
{
    JsonReader* reader;
    int32_t depth = 0;
};

const char* TokenWords(JsonToken token)
{
    switch (token)
    {
        case JsonToken::ObjectStart: return "an object";
        case JsonToken::ArrayStart: return "an array";
        case JsonToken::Int:
        case JsonToken::Long: return "a whole number";
        case JsonToken::Double: return "a number with a fraction";
        case JsonToken::String: return "a string";
        case JsonToken::Boolean: return "a boolean";
        case JsonToken::Null: return "null";
        default: return "a misplaced token";
    }
}

[[noreturn]] void Mismatch(In& in, const ClassInfo* k)
{
    Fail(String::Format("Cannot read {0} as {1}"_s, String::FromUTF8(TokenWords(in.reader->get_Token())), TypeName(k)),
         in.reader->get_Position());
}

[[noreturn]] void OutOfRange(In& in, const ClassInfo* k)
{
    Fail(String::Format("The number does not fit in {0}"_s, TypeName(k)), in.reader->get_Position());
}

void ReadValue(In& in, const ClassInfo* k, void* address);
System::Object* ReadObject(In& in, const ClassInfo* k);

// An integer token as a value of `k`'s integer type, range-checked.
template<class V>
void StoreInteger(In& in, const ClassInfo* k, void* address)
{
    const JsonToken token = in.reader->get_Token();
    if (token != JsonToken::Int && token != JsonToken::Long)
        Mismatch(in, k);
    const int64_t n = in.reader->LongValue();
    if constexpr (std::is_same_v<V, uint64_t>)
    {
        if (n < 0)
            OutOfRange(in, k);
    }
    else if (n < int64_t(std::numeric_limits<V>::min()) || n > int64_t(std::numeric_limits<V>::max()))
        OutOfRange(in, k);
    *static_cast<V*>(address) = V(n);
}

bool IsNumber(JsonToken token)
{
    return token == JsonToken::Int || token == JsonToken::Long || token == JsonToken::Double;
}

System::DateTime ParseDate(In& in)
{
    Ref<String> text = in.reader->StringValue();
    try
    {
        if (text->get_Length() > 0 && text->Chars()[text->get_Length() - 1] == u'Z')
        {
            System::DateTime local = System::DateTime::Parse(text->Substring(0, text->get_Length() - 1));
            return System::DateTime::SpecifyKind(local, System::DateTimeKind::Utc);
        }
        return System::DateTime::Parse(text);
    }
    catch (scriptrt::Catch<System::FormatException>)
    {
    }
    catch (scriptrt::Catch<System::ArgumentException>)
    {
    }
    Fail("Not a date and time in ISO 8601 form"_s, in.reader->get_Position());
}

void ReadMembers(In& in, const ClassInfo* k, System::Object* object, void* valueAddress)
{
    Nest nest(in.depth);
    if (in.reader->get_Token() != JsonToken::ObjectStart)
        Mismatch(in, k);
    const MemberList& list = MembersOf(k);
    for (;;)
    {
        in.reader->Read();
        if (in.reader->get_Token() == JsonToken::ObjectEnd)
            return;
        int32_t length = 0;
        const char16_t* name = in.reader->StringChars(length);
        const Member* m = list.Find(name, length);
        in.reader->Read();
        if (!m || (m->property && (valueAddress || !m->property->setter || m->property->setter->ParamCount() != 1)))
        {
            in.reader->SkipValue();
            continue;
        }
        if (m->field)
        {
            char* base = valueAddress ? static_cast<char*>(valueAddress) - 16 : reinterpret_cast<char*>(object);
            ReadValue(in, m->type, base + m->field->offset);
            continue;
        }
        System::Object* exception = nullptr;
        if (m->type->IsValueType())
        {
            Ref<Object> box(scriptrt::BoxValue(m->type, nullptr));
            ReadValue(in, m->type, scriptrt::UnboxAddress(box.object()));
            void* args[] = {scriptrt::UnboxAddress(box.object())};
            scriptrt::RuntimeInvoke(m->property->setter, object, args, &exception);
        }
        else
        {
            Ref<Object> value(ReadObject(in, m->type));
            void* args[] = {value.object()};
            scriptrt::RuntimeInvoke(m->property->setter, object, args, &exception);
        }
        Rethrow(exception);
    }
}

System::Object* NewInstance(In& in, const ClassInfo* k)
{
    System::Object* object = scriptrt::ObjectNew(k);
    if (!object)
        Fail(String::Format("Cannot create an instance of {0}"_s, TypeName(k)), in.reader->get_Position());
    Ref<Object> keep(object);
    scriptrt::RunConstructors(object);
    return object;
}

System::Object* ReadArray(In& in, const ClassInfo* element, const ClassInfo* shown)
{
    if (in.reader->get_Token() != JsonToken::ArrayStart)
        Mismatch(in, shown);
    Nest nest(in.depth);
    const int32_t n = in.reader->CountArrayElements();
    Ref<Object> array(scriptrt::NewArray(element, n));
    char* data = reinterpret_cast<char*>(array.object()) + 32;
    for (int32_t i = 0; i < n; ++i)
    {
        in.reader->Read();
        ReadValue(in, element, data + int64_t(i) * element->elementSize);
    }
    in.reader->Read(); // the array's end
    return array.object();
}

System::Object* ReadDictionary(In& in, const ClassInfo* k)
{
    const ClassInfo* keyClass = k->genericArguments[0];
    const ClassInfo* valueClass = k->genericArguments[1];
    if (keyClass != scriptrt::Core().string)
        Fail(String::Format("Dictionary keys must be strings to be read from JSON, not {0}"_s, TypeName(keyClass)),
             in.reader->get_Position());
    if (in.reader->get_Token() != JsonToken::ObjectStart)
        Mismatch(in, k);
    Nest nest(in.depth);
    Ref<Object> dictionary(NewInstance(in, k));
    const scriptrt::MethodInfo* setItem = scriptrt::FindMethodWithFlags(k, "set_Item", 2, 0);
    for (;;)
    {
        in.reader->Read();
        if (in.reader->get_Token() == JsonToken::ObjectEnd)
            return dictionary.object();
        Ref<String> key = in.reader->StringValue();
        in.reader->Read();
        Ref<Object> value;
        void* args[2] = {key.object(), nullptr};
        if (valueClass->IsValueType())
        {
            value = Ref<Object>(scriptrt::BoxValue(valueClass, nullptr));
            ReadValue(in, valueClass, scriptrt::UnboxAddress(value.object()));
            args[1] = scriptrt::UnboxAddress(value.object());
        }
        else
        {
            value = Ref<Object>(ReadObject(in, valueClass));
            args[1] = value.object();
        }
        System::Object* exception = nullptr;
        scriptrt::RuntimeInvoke(setItem, dictionary.object(), args, &exception);
        Rethrow(exception);
    }
}

// A value of no declared type: numbers, bools and strings boxed, objects as
// Dictionary<String,Object>, arrays as List<Object>.
System::Object* ReadUntyped(In& in)
{
    JsonReader* r = in.reader;
    switch (r->get_Token())
    {
        case JsonToken::Int: return scriptrt::Box(r->IntValue()).object();
        case JsonToken::Long: return scriptrt::Box(r->LongValue()).object();
        case JsonToken::Double: return scriptrt::Box(r->DoubleValue()).object();
        case JsonToken::Boolean: return scriptrt::Box(r->BoolValue()).object();
        case JsonToken::String: return r->StringValue().object();
        case JsonToken::Null: return nullptr;
        case JsonToken::ObjectStart:
            return ReadDictionary(in, System::Collections::Generic::Dictionary<Ref<String>, Ref<Object>>::Class());
        case JsonToken::ArrayStart:
        {
            Nest nest(in.depth);
            auto list = System::Collections::Generic::List<Ref<Object>>::New();
            for (r->Read(); r->get_Token() != JsonToken::ArrayEnd; r->Read())
                list->Add(Ref<Object>(ReadUntyped(in)));
            return list.object();
        }
        default: Fail("Unexpected token"_s, r->get_Position());
    }
}

// A reference-typed value (the reader on its first token).
System::Object* ReadObject(In& in, const ClassInfo* k)
{
    if (JsonConverterBase* converter = ConverterOf(k))
    {
        Ref<Object> value = converter->Read(Ref<JsonReader>(in.reader));
        if (value != nullptr && !scriptrt::IsSubclassOf(value->GetClassInfo(), k))
            Fail(String::Format("The converter of {0} gave a {1}"_s, TypeName(k), TypeName(value->GetClassInfo())),
                 in.reader->get_Position());
        return value.object();
    }
    const JsonToken token = in.reader->get_Token();
    if (token == JsonToken::Null)
        return nullptr;
    if (k == scriptrt::Core().object)
        return ReadUntyped(in);
    if (k == scriptrt::Core().string)
    {
        if (token != JsonToken::String)
            Mismatch(in, k);
        return in.reader->StringValue().object();
    }
    if (k->IsArray())
    {
        if (k->rank != 1)
            Unsupported(k);
        return ReadArray(in, k->elementClass, k);
    }
    if (IsList(k))
    {
        Ref<Object> items(ReadArray(in, k->genericArguments[0], k));
        System::Object* list = NewInstance(in, k);
        At<System::Object*>(list, FieldNamed(k, "_items").offset) = items.object();
        At<int32_t>(list, FieldNamed(k, "_size").offset) = static_cast<System::Array*>(items.object())->get_Length();
        return list;
    }
    if (IsDictionary(k))
        return ReadDictionary(in, k);
    if (k->kind != scriptrt::ClassKind::Class)
        Unsupported(k);
    if (token != JsonToken::ObjectStart)
        Mismatch(in, k);
    Ref<Object> object(NewInstance(in, k));
    ReadMembers(in, k, object.object(), nullptr);
    return object.object();
}

void ReadValue(In& in, const ClassInfo* k, void* address)
{
    if (!k->IsValueType())
    {
        *static_cast<System::Object**>(address) = ReadObject(in, k);
        return;
    }
    JsonReader* r = in.reader;
    if (JsonConverterBase* converter = ConverterOf(k))
    {
        Ref<Object> value = converter->Read(Ref<JsonReader>(r));
        if (value == nullptr)
            std::memset(address, 0, k->valueSize);
        else if (!scriptrt::UnboxWidening(value.object(), k, address))
            Fail(String::Format("The converter of {0} gave a {1}"_s, TypeName(k), TypeName(value->GetClassInfo())),
                 r->get_Position());
        return;
    }
    const JsonToken token = r->get_Token();
    if (scriptrt::IsNullableClass(k))
    {
        const scriptrt::FieldInfo& has = FieldNamed(k, "hasValue");
        const scriptrt::FieldInfo& value = FieldNamed(k, "value");
        char* base = static_cast<char*>(address) - 16;
        std::memset(address, 0, k->valueSize);
        if (token != JsonToken::Null)
        {
            ReadValue(in, value.type->klass, base + value.offset);
            *reinterpret_cast<bool*>(base + has.offset) = true;
        }
        return;
    }
    if (k->IsEnum())
    {
        if (token == JsonToken::String)
        {
            Ref<Object> parsed;
            try
            {
                parsed = System::Enum::Parse(Ref<System::Type>(scriptrt::ClassGetTypeObject(k)), r->StringValue());
            }
            catch (scriptrt::Catch<System::ArgumentException>)
            {
                Fail(String::Format("{0} is not a name of {1}"_s, r->StringValue(), TypeName(k)), r->get_Position());
            }
            catch (scriptrt::Catch<System::OverflowException>)
            {
                OutOfRange(in, k);
            }
            std::memcpy(address, scriptrt::UnboxAddress(parsed.object()), k->valueSize);
            return;
        }
        ReadValue(in, k->enumBaseType->klass, address);
        return;
    }
    switch (k->typeCode)
    {
        case scriptrt::kTypeBoolean:
            if (token != JsonToken::Boolean)
                Mismatch(in, k);
            *static_cast<bool*>(address) = r->BoolValue();
            return;
        case scriptrt::kTypeChar:
        {
            int32_t length = 0;
            const char16_t* text = token == JsonToken::String ? r->StringChars(length) : nullptr;
            if (length != 1)
                Mismatch(in, k);
            *static_cast<char16_t*>(address) = text[0];
            return;
        }
        case scriptrt::kTypeI1: return StoreInteger<int8_t>(in, k, address);
        case scriptrt::kTypeU1: return StoreInteger<uint8_t>(in, k, address);
        case scriptrt::kTypeI2: return StoreInteger<int16_t>(in, k, address);
        case scriptrt::kTypeU2: return StoreInteger<uint16_t>(in, k, address);
        case scriptrt::kTypeI4: return StoreInteger<int32_t>(in, k, address);
        case scriptrt::kTypeU4: return StoreInteger<uint32_t>(in, k, address);
        case scriptrt::kTypeI8: return StoreInteger<int64_t>(in, k, address);
        case scriptrt::kTypeU8: return StoreInteger<uint64_t>(in, k, address);
        case scriptrt::kTypeR4:
        {
            if (!IsNumber(token))
                Mismatch(in, k);
            const double d = r->DoubleValue();
            if (std::fabs(d) > double(std::numeric_limits<float>::max()))
                OutOfRange(in, k);
            *static_cast<float*>(address) = float(d);
            return;
        }
        case scriptrt::kTypeR8:
            if (!IsNumber(token))
                Mismatch(in, k);
            *static_cast<double*>(address) = r->DoubleValue();
            return;
        default: break;
    }
    if (k == DateTimeClass())
    {
        if (token != JsonToken::String)
            Mismatch(in, k);
        *static_cast<System::DateTime*>(address) = ParseDate(in);
        return;
    }
    if (k->kind == scriptrt::ClassKind::Struct)
    {
        ReadMembers(in, k, nullptr, address);
        return;
    }
    Unsupported(k);
}

const ClassInfo* ClassOfType(Ref<System::Type> type)
{
    if (type == nullptr)
        scriptrt::RaiseArgumentNull("type");
    return scriptrt::ClassFromTypeObject(type.object());
}

Ref<Object> ReadTop(JsonReader* reader, const ClassInfo* k)
{
    In in{reader};
    if (k->IsValueType())
    {
        Ref<Object> box(scriptrt::BoxValue(k, nullptr));
        ReadValue(in, k, scriptrt::UnboxAddress(box.object()));
        return box;
    }
    return Ref<Object>(ReadObject(in, k));
}
} // namespace

// ---- Converter base ----

Ref<System::Type> JsonConverterBase::get_ConvertedType()
{
    scriptrt::Throw(System::NotSupportedException::New());
}

void JsonConverterBase::Write(Ref<Object>, Ref<JsonWriter>)
{
    scriptrt::Throw(System::NotSupportedException::New());
}

Ref<Object> JsonConverterBase::Read(Ref<JsonReader>)
{
    scriptrt::Throw(System::NotSupportedException::New());
}

void JsonConverterBase::SkipToObjectEnd(Ref<JsonReader> reader)
{
    // Objects and arrays nested in the skipped members are skipped whole: stopping at the first
    // end of an object would leave the rest of this object to be read as its parent's members.
    int32_t depth = 0;
    JsonToken token = reader->get_Token();
    while (token != JsonToken::ObjectEnd || depth > 0)
    {
        reader->Read();
        token = reader->get_Token();
        if (token == JsonToken::ObjectStart || token == JsonToken::ArrayStart)
            ++depth;
        else if ((token == JsonToken::ObjectEnd || token == JsonToken::ArrayEnd) && depth > 0)
        {
            --depth;
            token = JsonToken::None; // it closed a nested value, not this object
        }
    }
}

// ---- Mapper ----

JsonMapper::Statics& JsonMapper::S()
{
    static Statics s{System::Collections::Generic::List<Ref<JsonConverterBase>>::New()};
    return s;
}

Ref<String> JsonMapper::ToJson(Ref<Object> value)
{
    Ref<JsonWriter> writer = JsonWriter::New();
    ToJson(value, writer);
    return writer->ToString();
}

void JsonMapper::ToJson(Ref<Object> value, Ref<JsonWriter> writer)
{
    if (writer == nullptr)
        scriptrt::RaiseArgumentNull("writer");
    Out out{writer.get()};
    WriteObject(out, value.object());
}

Ref<Object> JsonMapper::ToObject(Ref<String> json, Ref<System::Type> type)
{
    const ClassInfo* k = ClassOfType(type);
    Ref<JsonReader> reader = JsonReader::New(json);
    reader->Read();
    return ReadTop(reader.get(), k);
}

Ref<Object> JsonMapper::ReadValue(Ref<JsonReader> reader, Ref<System::Type> type)
{
    const ClassInfo* k = ClassOfType(type);
    reader->Read();
    return ReadTop(reader.get(), k);
}

void JsonMapper::Populate(Ref<Object> target, Ref<String> json)
{
    if (target == nullptr)
        scriptrt::RaiseArgumentNull("target");
    Ref<JsonReader> reader = JsonReader::New(json);
    reader->Read();
    In in{reader.get()};
    const ClassInfo* k = target->GetClassInfo();
    if (k->IsValueType())
        Unsupported(k);
    ReadMembers(in, k, target.object(), nullptr);
}

void JsonMapper::RegisterConverter(Ref<JsonConverterBase> converter)
{
    const ClassInfo* k = ClassOfType(converter->get_ConvertedType());
    Tables& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    S().converters->Add(converter);
    t.Change([&](Snapshot& copy) { copy.converters[k] = converter.get(); });
}

void JsonMapper::UnregisterConverter(Ref<System::Type> type)
{
    const ClassInfo* k = ClassOfType(type);
    Tables& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    t.Change([&](Snapshot& copy) { copy.converters.erase(k); });
}

Ref<JsonConverterBase> JsonMapper::ConverterFor(Ref<System::Type> type)
{
    return Ref<JsonConverterBase>(ConverterOf(ClassOfType(type)));
}

Ref<scriptrt::Array<Ref<System::Reflection::MemberInfo>>> JsonMapper::GetMembers(Ref<System::Type> type)
{
    const MemberList& list = MembersOf(ClassOfType(type));
    auto result = scriptrt::Array<Ref<System::Reflection::MemberInfo>>::New(int64_t(list.members.size()));
    for (size_t i = 0; i < list.members.size(); ++i)
    {
        const Member& m = list.members[i];
        if (m.field)
            (*result)[int32_t(i)] = scriptrt::FieldObject(m.field);
        else
            (*result)[int32_t(i)] = scriptrt::PropertyObject(m.property);
    }
    return result;
}
} // namespace JsonMapping

SCRIPT_REFLECT(JsonMapping::JsonIgnoreAttribute, "JsonMapping", SCRIPT_CTOR());
SCRIPT_REFLECT(JsonMapping::JsonConverterBase, "JsonMapping", SCRIPT_PROPERTY(ConvertedType), SCRIPT_METHOD(Write),
               SCRIPT_METHOD(Read), SCRIPT_METHOD(SkipToObjectEnd));
SCRIPT_REFLECT(JsonMapping::JsonMapper, "JsonMapping",
               SCRIPT_METHOD_SIG(ToJson, scriptrt::Ref<System::String>(scriptrt::Ref<System::Object>)),
               SCRIPT_METHOD_SIG(ToObject, scriptrt::Ref<System::Object>(scriptrt::Ref<System::String>,
                                                                         scriptrt::Ref<System::Type>)),
               SCRIPT_METHOD(Populate), SCRIPT_METHOD(RegisterConverter), SCRIPT_METHOD(UnregisterConverter),
               SCRIPT_METHOD(ConverterFor), SCRIPT_METHOD(GetMembers));
