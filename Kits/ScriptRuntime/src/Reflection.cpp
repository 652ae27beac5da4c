// The managed reflection API over the runtime's records: member objects, Type's member queries,
// type names, InvokeMember and Activator.
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/Reflection.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CorlibReflect.h"
#include "Internal.h"
#include "scriptrt/Box.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Embedding.h"
#include "scriptrt/Invoke.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/ReflectionEnums.h"
#include "scriptrt/String.h"
#include "scriptrt/StringLibrary.h"

using scriptrt::Ref;
namespace R = System::Reflection;

SCRIPT_REFLECT(System::Reflection::MemberInfo, "System.Reflection", SCRIPT_PROPERTY(Name),
               SCRIPT_PROPERTY(DeclaringType), SCRIPT_METHOD(IsDefined), SCRIPT_PROPERTY(MemberType),
               SCRIPT_METHOD_SIG(GetCustomAttributes, Ref<scriptrt::Array<Ref<System::Object>>>(bool)),
               SCRIPT_METHOD_SIG(GetCustomAttributes,
                                 Ref<scriptrt::Array<Ref<System::Object>>>(Ref<System::Type>, bool)));
SCRIPT_REFLECT(System::Reflection::MethodBase, "System.Reflection", SCRIPT_PRIVATE_FIELD(record_),
               SCRIPT_PROPERTY(IsStatic), SCRIPT_PROPERTY(IsPublic), SCRIPT_PROPERTY(IsPrivate),
               SCRIPT_PROPERTY(IsConstructor), SCRIPT_PROPERTY(IsGenericMethodDefinition), SCRIPT_METHOD(GetParameters),
               SCRIPT_METHOD(Invoke));
SCRIPT_REFLECT(System::Reflection::MethodInfo, "System.Reflection", SCRIPT_PROPERTY(ReturnType));
SCRIPT_REFLECT(System::Reflection::ParameterInfo, "System.Reflection", SCRIPT_PRIVATE_FIELD(method_),
               SCRIPT_PRIVATE_FIELD(position_), SCRIPT_PROPERTY(ParameterType), SCRIPT_PROPERTY(Name),
               SCRIPT_PROPERTY(Position), SCRIPT_PROPERTY(IsOut), SCRIPT_PROPERTY(Member), SCRIPT_METHOD(ToString));
SCRIPT_REFLECT(System::Reflection::ParameterModifier, "System.Reflection", SCRIPT_FIELD(_byRef),
               SCRIPTRT_CTOR_SIG(void(int32_t)), SCRIPT_PROPERTY(Item));
SCRIPT_REFLECT(System::Reflection::Binder, "System.Reflection", SCRIPT_METHOD(SelectMethod));
SCRIPTRT_REFLECT_CORLIB(System::RuntimeTypeHandle, "System", SCRIPT_FIELD(m_type), SCRIPT_PROPERTY(Value));
SCRIPT_REFLECT(System::Reflection::FieldInfo, "System.Reflection", SCRIPT_PRIVATE_FIELD(record_),
               SCRIPT_PROPERTY(FieldType), SCRIPT_PROPERTY(IsStatic), SCRIPT_METHOD(GetValue), SCRIPT_METHOD(SetValue));
SCRIPT_REFLECT(System::Reflection::PropertyInfo, "System.Reflection", SCRIPT_PRIVATE_FIELD(record_),
               SCRIPT_PROPERTY(PropertyType), SCRIPT_PROPERTY(CanRead), SCRIPT_PROPERTY(CanWrite),
               SCRIPT_METHOD(GetValue), SCRIPT_METHOD(SetValue), SCRIPT_METHOD(GetGetMethod),
               SCRIPT_METHOD(GetSetMethod));
SCRIPT_REFLECT(System::Reflection::AssemblyName, "System.Reflection", SCRIPT_PRIVATE_FIELD(record_),
               SCRIPT_PROPERTY(Name), SCRIPT_PROPERTY(FullName), SCRIPT_METHOD(ToString));
SCRIPT_REFLECT(System::Reflection::Assembly, "System.Reflection", SCRIPT_PRIVATE_FIELD(record_),
               SCRIPT_PROPERTY(FullName), SCRIPT_METHOD(GetName), SCRIPT_METHOD(ToString),
               SCRIPT_METHOD_SIG(GetType, Ref<System::Type>(Ref<System::String>)),
               SCRIPT_METHOD_SIG(GetType, Ref<System::Type>(Ref<System::String>, bool)), SCRIPT_METHOD(GetTypes));
SCRIPT_REFLECT(System::Reflection::AmbiguousMatchException, "System.Reflection");
SCRIPT_REFLECT(System::Reflection::TargetParameterCountException, "System.Reflection");
SCRIPT_REFLECT(System::Reflection::TargetException, "System.Reflection");
SCRIPT_REFLECT(System::Activator, "System", SCRIPT_METHOD(CreateInstance));

namespace System::Reflection
{
void AmbiguousMatchException::ctor()
{
    _message = String::FromUTF8("Ambiguous matching in method resolution.");
}
void TargetParameterCountException::ctor()
{
    _message = String::FromUTF8("Number of parameter does not match expected count.");
}
void TargetException::ctor()
{
    _message = String::FromUTF8("Non-static method requires a target.");
}
} // namespace System::Reflection

namespace scriptrt
{

struct ReflectionAccess
{
    template<class W>
    static W* Make(const void* record)
    {
        // Member objects are asked for on every reflected call (a property's getter, say), and
        // they never die: each thread keeps a small table of the ones it asked for last, which
        // needs no lock.
        struct Recent
        {
            const void* record;
            System::Object* object;
        };
        thread_local Recent recent[64] = {};
        Recent& cached = recent[(reinterpret_cast<uintptr_t>(record) >> 4) & 63];
        if (cached.record == record)
            return static_cast<W*>(cached.object);
        std::lock_guard lock(internal::MetadataMutex());
        // Records live for the program, and so do their member objects; the map holds pointers to
        // uncollectable memory only.
        static auto* objects = new std::unordered_map<const void*, System::Object*>();
        System::Object*& slot = (*objects)[record];
        if (!slot)
        {
            auto* w = static_cast<W*>(internal::NewUncollectable(W::Class()));
            if (!w)
                return nullptr;
            w->record_ = record;
            slot = w;
        }
        cached = {record, slot};
        return static_cast<W*>(slot);
    }
    template<class W>
    static void SetRecord(W* w, const void* record)
    {
        w->record_ = record;
    }
    static void SetParameter(R::ParameterInfo* p, const void* method, int32_t position)
    {
        p->method_ = method;
        p->position_ = position;
    }
    static const MethodInfo* ParameterMethod(const R::ParameterInfo* p)
    {
        return static_cast<const MethodInfo*>(p->method_);
    }
};

namespace
{
// Parameter objects, one per (method, position), made on first request and never collected.
R::ParameterInfo* ParameterObject(const MethodInfo* method, uint32_t position)
{
    std::lock_guard lock(internal::MetadataMutex());
    static auto* objects = new std::unordered_map<const MethodInfo*, std::vector<R::ParameterInfo*>>();
    std::vector<R::ParameterInfo*>& slots = (*objects)[method];
    if (slots.empty())
    {
        slots.resize(method->parameters.count);
        for (uint32_t i = 0; i < method->parameters.count; ++i)
        {
            auto* p = static_cast<R::ParameterInfo*>(internal::NewUncollectable(R::ParameterInfo::Class()));
            if (p)
                ReflectionAccess::SetParameter(p, method, int32_t(i));
            slots[i] = p;
        }
    }
    return position < slots.size() ? slots[position] : nullptr;
}
} // namespace

Ref<R::MethodInfo> MethodObject(const MethodInfo* method)
{
    return Ref<R::MethodInfo>(method ? ReflectionAccess::Make<R::MethodInfo>(method) : nullptr);
}
Ref<R::FieldInfo> FieldObject(const FieldInfo* field)
{
    return Ref<R::FieldInfo>(field ? ReflectionAccess::Make<R::FieldInfo>(field) : nullptr);
}
Ref<R::PropertyInfo> PropertyObject(const PropertyInfo* property)
{
    return Ref<R::PropertyInfo>(property ? ReflectionAccess::Make<R::PropertyInfo>(property) : nullptr);
}
Ref<R::Assembly> AssemblyObject(const Image* image)
{
    return Ref<R::Assembly>(image ? ReflectionAccess::Make<R::Assembly>(image) : nullptr);
}
namespace
{
// Names are plain objects: the class library makes a new one per GetName call.
Ref<R::AssemblyName> NewAssemblyName(const Image* image)
{
    Ref<R::AssemblyName> name = scriptrt::New<R::AssemblyName>();
    ReflectionAccess::SetRecord(name.get(), image);
    return name;
}
} // namespace

namespace
{

enum : int32_t
{
    kIgnoreCase = 1,
    kDeclaredOnly = 2,
    kInstance = 4,
    kStatic = 8,
    kPublic = 16,
    kNonPublic = 32,
    kFlatten = 64,
    kInvokeMethod = 256,
    kCreateInstance = 512,
    kGetField = 1024,
    kSetField = 2048,
    kGetProperty = 4096,
    kSetProperty = 8192,
};

Ref<System::Type> TypeObject(const ClassInfo* klass)
{
    return Ref<System::Type>(ClassGetTypeObject(klass));
}
Ref<System::Type> TypeObject(const TypeInfo* type)
{
    return TypeObject(type ? type->klass : nullptr);
}

bool NameEquals(const char* a, const char* b, int32_t flags)
{
    if (!a || !b)
        return false;
    return (flags & kIgnoreCase) ? strcasecmp(a, b) == 0 : strcmp(a, b) == 0;
}

// Whether a member of the given access and staticness, found `level` classes above the searched
// one, is visible to a search with `flags`.
bool Visible(bool isPublic, bool isPrivate, bool isStatic, int level, int32_t flags)
{
    if (isStatic ? !(flags & kStatic) : !(flags & kInstance))
        return false;
    if (isPublic ? !(flags & kPublic) : !(flags & kNonPublic))
        return false;
    if (level > 0 && isPrivate)
        return false;
    if (level > 0 && isStatic && !(flags & kFlatten))
        return false;
    return true;
}

bool SameParameters(const MethodInfo* a, const MethodInfo* b)
{
    if (a->parameters.count != b->parameters.count)
        return false;
    for (uint32_t i = 0; i < a->parameters.count; ++i)
        if (a->parameters[i]->klass != b->parameters[i]->klass)
            return false;
    return true;
}

// Methods named `name` (any for null) visible with `flags`, the class's own first; a base method
// with the same name and parameters as one already taken (an override or a hidden one) is left out.
std::vector<const MethodInfo*> CollectMethods(const ClassInfo* klass, const char* name, int32_t flags)
{
    std::vector<const MethodInfo*> out;
    int level = 0;
    for (const ClassInfo* k = klass; k; k = k->parent, ++level)
    {
        size_t taken = out.size();
        for (const MethodInfo& m : k->methods)
        {
            if (m.genericDefinition || !m.name || m.name[0] == '.')
                continue;
            if (name && !NameEquals(m.name, name, flags))
                continue;
            uint16_t access = m.flags & kMethodAccessMask;
            if (!Visible(access == kMethodPublic, access == kMethodPrivate, m.IsStatic(), level, flags))
                continue;
            bool hidden = false;
            for (size_t i = 0; i < taken && !hidden; ++i)
                hidden = strcmp(out[i]->name, m.name) == 0 && SameParameters(out[i], &m);
            if (!hidden)
                out.push_back(&m);
        }
        if (flags & kDeclaredOnly)
            break;
    }
    return out;
}

std::vector<const FieldInfo*> CollectFields(const ClassInfo* klass, const char* name, int32_t flags)
{
    std::vector<const FieldInfo*> out;
    int level = 0;
    for (const ClassInfo* k = klass; k; k = k->parent, ++level)
    {
        for (const FieldInfo& f : k->fields)
        {
            if (name && !NameEquals(f.name, name, flags))
                continue;
            uint16_t access = f.flags & kFieldAccessMask;
            if (Visible(access == kFieldPublic, access == kFieldPrivate, f.IsStatic(), level, flags))
                out.push_back(&f);
        }
        if (flags & kDeclaredOnly)
            break;
    }
    return out;
}

const MethodInfo* AnyAccessor(const PropertyInfo& p)
{
    return p.getter ? p.getter : p.setter;
}

std::vector<const PropertyInfo*> CollectProperties(const ClassInfo* klass, const char* name, int32_t flags)
{
    std::vector<const PropertyInfo*> out;
    int level = 0;
    for (const ClassInfo* k = klass; k; k = k->parent, ++level)
    {
        size_t taken = out.size();
        for (const PropertyInfo& p : k->properties)
        {
            const MethodInfo* a = AnyAccessor(p);
            if (!a || (name && !NameEquals(p.name, name, flags)))
                continue;
            bool isPublic = (p.getter && (p.getter->flags & kMethodAccessMask) == kMethodPublic) ||
                            (p.setter && (p.setter->flags & kMethodAccessMask) == kMethodPublic);
            if (!Visible(isPublic, !isPublic, a->IsStatic(), level, flags))
                continue;
            bool hidden = false;
            for (size_t i = 0; i < taken && !hidden; ++i)
                hidden = strcmp(out[i]->name, p.name) == 0;
            if (!hidden)
                out.push_back(&p);
        }
        if (flags & kDeclaredOnly)
            break;
    }
    return out;
}

template<class W, class Rec>
Ref<Array<Ref<W>>> ToArray(Ref<W> (*wrap)(const Rec*), const std::vector<const Rec*>& records)
{
    auto array = Array<Ref<W>>::New(int64_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i)
        (*array)[int64_t(i)] = wrap(records[i]);
    return array;
}

[[noreturn]] void RaiseNullArgument(const char* name)
{
    Throw(System::ArgumentNullException::New(System::String::FromUTF8(name)));
}

// Rethrows an exception an invoker returned, as it stands: reflective calls do not wrap, and the
// trace recorded at the original throw is kept.
void Rethrow(System::Object* exception)
{
    if (!exception)
        return;
    auto* e = static_cast<System::Exception*>(exception);
    if (e && e->_traceFrames.object())
        e->ScriptThrow();
    Throw(Ref<System::Exception>(e)); // never thrown before (made from a C++ exception): record here
}

// ---- Attributes ----

bool AttributeMatches(const AttributeEntry& e, const ClassInfo* filter)
{
    return e.klass && (!filter || IsSubclassOf(e.klass(), filter));
}

Ref<Array<Ref<System::Object>>> GatherAttributes(const std::vector<const Span<AttributeEntry>*>& levels,
                                                 const ClassInfo* filter)
{
    std::vector<AttributeEntry*> found;
    for (size_t level = 0; level < levels.size(); ++level)
    {
        size_t lower = found.size();
        for (AttributeEntry& e : *levels[level])
        {
            if (!AttributeMatches(e, filter))
                continue;
            // One attribute of a class per member: the lowest declaration wins over inherited ones.
            bool shadowed = false;
            for (size_t i = 0; i < lower && !shadowed; ++i)
                shadowed = found[i]->klass() == e.klass();
            if (!shadowed)
                found.push_back(&e);
        }
    }
    auto array = Array<Ref<System::Object>>::New(int64_t(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        (*array)[int64_t(i)] = Ref<System::Object>(internal::AttributeInstance(*found[i]));
    return array;
}

const ClassInfo* AttributeFilter(const Ref<System::Type>& type)
{
    if (!type)
        RaiseNullArgument("attributeType");
    return type->Info();
}

// ---- Overload choice for InvokeMember ----

// The cost of passing `arg` to a parameter of `type`: 0 exact, 1 widened or a base class, -1 not
// possible.
int ArgumentCost(System::Object* arg, const TypeInfo* type)
{
    const ClassInfo* k = type ? type->klass : nullptr;
    if (!k)
        return -1;
    if (!arg)
        return k->IsValueType() ? -1 : 1;
    const ClassInfo* given = arg->GetClassInfo();
    if (given == k)
        return 0;
    if (k->IsValueType())
    {
        alignas(16) unsigned char scratch[64];
        if (k->valueSize > sizeof scratch)
            return CanUnboxAs(given, k) ? 1 : -1;
        return UnboxWidening(arg, k, scratch) ? 1 : -1;
    }
    return IsSubclassOf(given, k) ? 1 : -1;
}

const MethodInfo* ChooseOverload(const std::vector<const MethodInfo*>& candidates, System::Object** args, int32_t count)
{
    const MethodInfo* best = nullptr;
    int bestCost = 0;
    bool tie = false;
    for (const MethodInfo* m : candidates)
    {
        if (int32_t(m->parameters.count) != count)
            continue;
        int cost = 0;
        for (int32_t i = 0; i < count && cost >= 0; ++i)
        {
            int c = ArgumentCost(args[i], m->parameters[uint32_t(i)]);
            cost = c < 0 ? -1 : cost + c;
        }
        if (cost < 0)
            continue;
        if (!best || cost < bestCost)
        {
            best = m;
            bestCost = cost;
            tie = false;
        }
        else if (cost == bestCost)
        {
            tie = true;
        }
    }
    if (best && tie)
        Throw(System::Reflection::AmbiguousMatchException::New());
    return best;
}

// ---- Type names ----

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Full names ("Ns.Outer/Inner") to classes, in registration order, extended with the classes
// registered since the last lookup (closed generics and arrays appear late).
struct NameIndex
{
    std::unordered_multimap<std::string_view, std::pair<uint32_t, const ClassInfo*>> byName;
    uint32_t indexed = 0;
};

// The registered class of that full name: in `image`, or (null image) the first registered
// anywhere that is not an array class.
const ClassInfo* FindByFullName(const Image* image, std::string_view fullName)
{
    std::string name(fullName);
    for (char& c : name)
        if (c == '+')
            c = '/';
    std::lock_guard lock(internal::MetadataMutex());
    static auto* index = new NameIndex(); // lives as long as the records it points into
    Span<const ClassInfo* const> all = AllClasses();
    for (; index->indexed < all.count; ++index->indexed)
    {
        const ClassInfo* k = all[index->indexed];
        if (k && k->fullName)
            index->byName.emplace(std::string_view(k->fullName), std::make_pair(index->indexed, k));
    }
    const ClassInfo* best = nullptr;
    uint32_t bestOrder = UINT32_MAX;
    auto [from, to] = index->byName.equal_range(std::string_view(name));
    for (auto it = from; it != to; ++it)
    {
        const ClassInfo* k = it->second.second;
        bool fits = image ? k->image == image : !k->IsArray();
        if (fits && it->second.first < bestOrder)
        {
            best = k;
            bestOrder = it->second.first;
        }
    }
    return best;
}

} // namespace

const MethodInfo* FindMethodByBinding(const ClassInfo* klass, const char* name, int32_t bindingFlags,
                                      const ClassInfo* const* types, int32_t typeCount)
{
    if (!klass || !name)
        return nullptr;
    for (const MethodInfo* m : CollectMethods(klass, name, bindingFlags))
    {
        if (typeCount < 0)
            return m;
        if (int32_t(m->parameters.count) != typeCount)
            continue;
        bool same = true;
        for (int32_t i = 0; i < typeCount && same; ++i)
            same = m->parameters[uint32_t(i)]->klass == types[i];
        if (same)
            return m;
    }
    return nullptr;
}

const ClassInfo* ClassFromTypeName(const char* text, size_t length)
{
    if (!text || length == 0)
        return nullptr;
    std::string_view all(text, length);
    size_t comma = all.find(',');
    std::string_view typeName = Trim(all.substr(0, comma));
    if (typeName.empty())
        return nullptr;
    std::string_view assembly;
    if (comma != std::string_view::npos)
    {
        std::string_view rest = all.substr(comma + 1);
        size_t next = rest.find(',');
        assembly = Trim(rest.substr(0, next));
        if (assembly.empty() || assembly.find('=') != std::string_view::npos)
            return nullptr;
        // The remaining parts must each be one of the three known keys with a value.
        while (next != std::string_view::npos)
        {
            rest = rest.substr(next + 1);
            next = rest.find(',');
            std::string_view part = Trim(rest.substr(0, next));
            size_t eq = part.find('=');
            if (eq == std::string_view::npos || eq + 1 >= part.size())
                return nullptr;
            std::string_view key = Trim(part.substr(0, eq));
            if (key != "Version" && key != "Culture" && key != "PublicKeyToken")
                return nullptr;
        }
    }
    if (!assembly.empty())
    {
        const Image* image = ImageFromName(std::string(assembly).c_str());
        return image ? FindByFullName(image, typeName) : nullptr;
    }
    if (const ClassInfo* k = FindByFullName(GetCorlibImage(), typeName))
        return k;
    return FindByFullName(nullptr, typeName);
}

} // namespace scriptrt

// ---- Member objects ----

namespace System::Reflection
{

using scriptrt::Array;

Ref<String> MemberInfo::get_Name()
{
    return String::Empty();
}
Ref<Type> MemberInfo::get_DeclaringType()
{
    return nullptr;
}
const scriptrt::Span<scriptrt::AttributeEntry>* MemberInfo::Attributes(int)
{
    return nullptr;
}
Ref<Array<Ref<Object>>> MemberInfo::GetCustomAttributes(bool inherit)
{
    std::vector<const scriptrt::Span<scriptrt::AttributeEntry>*> levels;
    for (int i = 0; const auto* list = Attributes(i); ++i)
    {
        levels.push_back(list);
        if (!inherit)
            break;
    }
    return scriptrt::GatherAttributes(levels, nullptr);
}
Ref<Array<Ref<Object>>> MemberInfo::GetCustomAttributes(Ref<Type> attributeType, bool inherit)
{
    const scriptrt::ClassInfo* filter = scriptrt::AttributeFilter(attributeType);
    std::vector<const scriptrt::Span<scriptrt::AttributeEntry>*> levels;
    for (int i = 0; const auto* list = Attributes(i); ++i)
    {
        levels.push_back(list);
        if (!inherit)
            break;
    }
    return scriptrt::GatherAttributes(levels, filter);
}
bool MemberInfo::IsDefined(Ref<Type> attributeType, bool inherit)
{
    const scriptrt::ClassInfo* filter = scriptrt::AttributeFilter(attributeType);
    for (int i = 0; const auto* list = Attributes(i); ++i)
    {
        for (const scriptrt::AttributeEntry& e : *list)
            if (scriptrt::AttributeMatches(e, filter))
                return true;
        if (!inherit)
            break;
    }
    return false;
}
MemberTypes MemberInfo::get_MemberType()
{
    const scriptrt::ClassInfo* k = GetClassInfo();
    if (scriptrt::IsSubclassOf(k, FieldInfo::Class()))
        return MemberTypes::Field;
    if (scriptrt::IsSubclassOf(k, PropertyInfo::Class()))
        return MemberTypes::Property;
    if (scriptrt::IsSubclassOf(k, MethodBase::Class()))
    {
        const char* name = static_cast<MethodBase*>(this)->Record()->name;
        return std::strcmp(name, ".ctor") == 0 || std::strcmp(name, "ctor") == 0 ? MemberTypes::Constructor
                                                                                 : MemberTypes::Method;
    }
    return MemberTypes::Custom;
}

Ref<String> MemberInfo::ToString()
{
    return get_Name();
}

// -- MethodBase, MethodInfo, ParameterInfo --

Ref<String> MethodBase::get_Name()
{
    return String::FromUTF8(Record()->name);
}
Ref<Type> MethodBase::get_DeclaringType()
{
    return scriptrt::TypeObject(Record()->klass);
}
bool MethodBase::get_IsStatic()
{
    return Record()->IsStatic();
}
bool MethodBase::get_IsPublic()
{
    return (Record()->flags & scriptrt::kMethodAccessMask) == scriptrt::kMethodPublic;
}
bool MethodBase::get_IsPrivate()
{
    return (Record()->flags & scriptrt::kMethodAccessMask) == scriptrt::kMethodPrivate;
}
bool MethodBase::get_IsConstructor()
{
    const char* name = Record()->name;
    return !Record()->IsStatic() && (std::strcmp(name, ".ctor") == 0 || std::strcmp(name, "ctor") == 0);
}
bool MethodBase::get_IsGenericMethodDefinition()
{
    return Record()->genericDefinition;
}
Ref<Array<Ref<ParameterInfo>>> MethodBase::GetParameters()
{
    const scriptrt::MethodInfo* m = Record();
    auto array = Array<Ref<ParameterInfo>>::New(m->parameters.count);
    for (uint32_t i = 0; i < m->parameters.count; ++i)
        (*array)[i] = Ref<ParameterInfo>(scriptrt::ParameterObject(m, i));
    return array;
}
namespace
{
// The refusals of Invoke, out of line so the checked call stays short.
[[noreturn]] __attribute__((noinline, cold)) void RaiseParameterCount()
{
    scriptrt::Throw(TargetParameterCountException::New());
}
[[noreturn]] __attribute__((noinline, cold)) void RaiseTarget(bool given)
{
    if (!given)
        scriptrt::Throw(TargetException::New());
    scriptrt::Throw(TargetException::New(String::FromUTF8("Object does not match target type.")));
}
} // namespace

Ref<Object> MethodBase::Invoke(Ref<Object> target, Ref<Array<Ref<Object>>> parameters)
{
    const scriptrt::MethodInfo* m = Record();
    int32_t given = parameters ? parameters->get_Length() : 0;
    if (uint32_t(given) != m->parameters.count)
        RaiseParameterCount();
    if (!m->IsStatic())
    {
        if (!target)
            RaiseTarget(false);
        if (target->GetClassInfo() != m->klass && !scriptrt::IsSubclassOf(target->GetClassInfo(), m->klass))
            RaiseTarget(true);
    }
    // A value type's instance method runs on the value inside the box, so it changes the box.
    System::Object* self = target.object();
    if (self && !m->IsStatic() && m->klass->IsValueType())
        self = static_cast<System::Object*>(scriptrt::UnboxAddress(self));
    System::Object* exception = nullptr;
    System::Object** args = given ? reinterpret_cast<System::Object**>(parameters->data()) : nullptr;
    // The boxed invoker straight from the record; a method without one goes the way that logs it.
    const auto* entry = static_cast<const scriptrt::BoxedEntry*>(m->invokeBoxed);
    System::Object* result =
        entry ? entry->boxed(m, self, args, &exception) : scriptrt::RuntimeInvokeBoxed(m, self, args, &exception);
    if (__builtin_expect(exception != nullptr, 0))
        scriptrt::Rethrow(exception);
    return Ref<Object>(result);
}
bool MethodBase::Equals(Ref<Object> other)
{
    return other.object() == this;
}
int32_t MethodBase::GetHashCode()
{
    return int32_t(reinterpret_cast<uintptr_t>(record_) >> 4);
}
const scriptrt::Span<scriptrt::AttributeEntry>* MethodBase::Attributes(int level)
{
    // Level n is the method n overrides up: the same name and parameters on a base class.
    const scriptrt::MethodInfo* m = Record();
    int found = 0;
    for (const scriptrt::ClassInfo* k = m->klass; k; k = k->parent)
        for (const scriptrt::MethodInfo& other : k->methods)
            if (strcmp(other.name, m->name) == 0 && !other.IsStatic() == !m->IsStatic() &&
                scriptrt::SameParameters(&other, m))
            {
                if (found++ == level)
                    return &other.attributes;
                break;
            }
    return nullptr;
}

Ref<Type> MethodInfo::get_ReturnType()
{
    return scriptrt::TypeObject(Record()->returnType);
}
Ref<Array<Ref<Type>>> MethodInfo::GetParameterTypes()
{
    const scriptrt::MethodInfo* m = Record();
    auto array = Array<Ref<Type>>::New(m->parameters.count);
    for (uint32_t i = 0; i < m->parameters.count; ++i)
        (*array)[i] = scriptrt::TypeObject(m->parameters[i]);
    return array;
}
Ref<String> MethodInfo::ToString()
{
    const scriptrt::MethodInfo* m = Record();
    std::string text = m->returnType && m->returnType->klass ? m->returnType->klass->name : "Void";
    text += ' ';
    text += m->name;
    text += '(';
    for (uint32_t i = 0; i < m->parameters.count; ++i)
    {
        if (i)
            text += ", ";
        const scriptrt::ClassInfo* k = m->parameters[i]->klass;
        text += k ? scriptrt::ClassGetFullName(k) : "?";
        if (m->parameters[i]->byRef)
            text += '&';
    }
    text += ')';
    return String::FromUTF8(text);
}

Ref<Type> ParameterInfo::get_ParameterType()
{
    const scriptrt::MethodInfo* m = scriptrt::ReflectionAccess::ParameterMethod(this);
    return scriptrt::TypeObject(m->parameters[uint32_t(position_)]);
}
Ref<String> ParameterInfo::get_Name()
{
    return nullptr;
}
int32_t ParameterInfo::get_Position()
{
    return position_;
}
bool ParameterInfo::get_IsOut()
{
    // The runtime does not tell `out` from `ref`; both are by-reference parameters.
    return false;
}
Ref<MemberInfo> ParameterInfo::get_Member()
{
    return scriptrt::MethodObject(scriptrt::ReflectionAccess::ParameterMethod(this));
}
Ref<String> ParameterInfo::ToString()
{
    const scriptrt::TypeInfo* t = scriptrt::ReflectionAccess::ParameterMethod(this)->parameters[uint32_t(position_)];
    std::string text = t && t->klass ? scriptrt::ClassGetFullName(t->klass) : "?";
    if (t && t->byRef)
        text += '&';
    return String::FromUTF8(text);
}

void ParameterModifier::ctor(int32_t parameterCount)
{
    if (parameterCount <= 0)
        scriptrt::RaiseArgument("Must specify one or more parameters.", "parameterCount");
    _byRef = Array<bool>::New(parameterCount);
}
bool ParameterModifier::get_Item(int32_t index)
{
    if (!_byRef)
        scriptrt::Throw(IndexOutOfRangeException::New());
    return (*_byRef)[index];
}
void ParameterModifier::set_Item(int32_t index, bool value)
{
    if (!_byRef)
        scriptrt::Throw(IndexOutOfRangeException::New());
    (*_byRef)[index] = value;
}

// -- FieldInfo --

Ref<String> FieldInfo::get_Name()
{
    return String::FromUTF8(Record()->name);
}
Ref<Type> FieldInfo::get_DeclaringType()
{
    return scriptrt::TypeObject(Record()->parent);
}
Ref<Type> FieldInfo::get_FieldType()
{
    return scriptrt::TypeObject(Record()->type);
}
bool FieldInfo::get_IsStatic()
{
    return Record()->IsStatic();
}
bool FieldInfo::get_IsPublic()
{
    return (Record()->flags & scriptrt::kFieldAccessMask) == scriptrt::kFieldPublic;
}
bool FieldInfo::get_IsPrivate()
{
    return (Record()->flags & scriptrt::kFieldAccessMask) == scriptrt::kFieldPrivate;
}
bool FieldInfo::get_IsNotSerialized()
{
    return Record()->flags & scriptrt::kFieldNotSerialized;
}

namespace
{
// The address of the field's storage in `target` (or its static storage), after the checks.
void* FieldAddress(const scriptrt::FieldInfo* f, const Ref<Object>& target)
{
    if (f->IsStatic())
        return f->staticAddress ? f->staticAddress() : nullptr;
    if (!target)
        scriptrt::Throw(TargetException::New());
    const scriptrt::ClassInfo* owner = f->parent;
    const scriptrt::ClassInfo* given = target->GetClassInfo();
    if (!scriptrt::IsSubclassOf(given, owner))
        scriptrt::Throw(ArgumentException::New(String::FromUTF8("Field is not defined on the target's type.")));
    return reinterpret_cast<char*>(target.object()) + f->offset;
}
} // namespace

Ref<Object> FieldInfo::GetValue(Ref<Object> target)
{
    const scriptrt::FieldInfo* f = Record();
    void* address = FieldAddress(f, target);
    if (!address)
        return nullptr;
    const scriptrt::ClassInfo* k = f->type ? f->type->klass : nullptr;
    if (k && k->IsValueType())
        return Ref<Object>(scriptrt::BoxValue(k, address));
    System::Object* value;
    std::memcpy(&value, address, sizeof value);
    return Ref<Object>(value);
}
void FieldInfo::SetValue(Ref<Object> target, Ref<Object> value)
{
    const scriptrt::FieldInfo* f = Record();
    if (f->flags & scriptrt::kFieldLiteral)
        scriptrt::Throw(MemberAccessException::New(String::FromUTF8("Cannot set a constant field.")));
    void* address = FieldAddress(f, target);
    if (!address)
        return;
    const scriptrt::ClassInfo* k = f->type ? f->type->klass : nullptr;
    if (k && k->IsValueType())
    {
        if (!value)
        {
            std::memset(address, 0, f->size);
            return;
        }
        alignas(16) unsigned char scratch[256];
        if (k->valueSize <= sizeof scratch && scriptrt::UnboxWidening(value.object(), k, scratch))
        {
            std::memcpy(address, scratch, k->valueSize);
            return;
        }
        scriptrt::detail::RaiseArgumentType(value.object(), k);
    }
    if (value && k && !scriptrt::IsSubclassOf(value->GetClassInfo(), k))
        scriptrt::detail::RaiseArgumentType(value.object(), k);
    System::Object* raw = value.object();
    std::memcpy(address, &raw, sizeof raw);
}
const scriptrt::Span<scriptrt::AttributeEntry>* FieldInfo::Attributes(int level)
{
    return level == 0 ? &Record()->attributes : nullptr;
}

// -- PropertyInfo --

Ref<String> PropertyInfo::get_Name()
{
    return String::FromUTF8(Record()->name);
}
Ref<Type> PropertyInfo::get_DeclaringType()
{
    return scriptrt::TypeObject(Record()->klass);
}
Ref<Type> PropertyInfo::get_PropertyType()
{
    const scriptrt::PropertyInfo* p = Record();
    if (p->getter)
        return scriptrt::TypeObject(p->getter->returnType);
    if (p->setter && p->setter->parameters.count > 0)
        return scriptrt::TypeObject(p->setter->parameters[p->setter->parameters.count - 1]);
    return nullptr;
}
bool PropertyInfo::get_CanRead()
{
    return Record()->getter;
}
bool PropertyInfo::get_CanWrite()
{
    return Record()->setter;
}
Ref<MethodInfo> PropertyInfo::GetGetMethod()
{
    return scriptrt::MethodObject(Record()->getter);
}
Ref<MethodInfo> PropertyInfo::GetSetMethod()
{
    return scriptrt::MethodObject(Record()->setter);
}
Ref<Object> PropertyInfo::GetValue(Ref<Object> target, Ref<Array<Ref<Object>>> index)
{
    Ref<MethodInfo> getter = GetGetMethod();
    if (!getter)
        scriptrt::Throw(
            ArgumentException::New(String::FromUTF8(std::string("Get Method not found for '") + Record()->name + "'")));
    // No index stands for no arguments: Invoke takes a null list as an empty one.
    return getter->Invoke(target, index);
}
void PropertyInfo::SetValue(Ref<Object> target, Ref<Object> value, Ref<Array<Ref<Object>>> index)
{
    Ref<MethodInfo> setter = GetSetMethod();
    if (!setter)
        scriptrt::Throw(
            ArgumentException::New(String::FromUTF8(std::string("Set Method not found for '") + Record()->name + "'")));
    int32_t n = index ? index->get_Length() : 0;
    auto args = Array<Ref<Object>>::New(n + 1);
    for (int32_t i = 0; i < n; ++i)
        (*args)[i] = (*index)[i];
    (*args)[n] = value;
    setter->Invoke(target, args);
}

namespace
{
std::string AssemblyFullName(const scriptrt::Image* image)
{
    std::string text = image && image->assemblyName ? image->assemblyName : "";
    return text + ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
}
} // namespace

Ref<String> AssemblyName::get_Name()
{
    auto* image = static_cast<const scriptrt::Image*>(record_);
    return image && image->assemblyName ? String::FromUTF8(image->assemblyName) : nullptr;
}
Ref<String> AssemblyName::get_FullName()
{
    return String::FromUTF8(AssemblyFullName(static_cast<const scriptrt::Image*>(record_)));
}
Ref<String> AssemblyName::ToString()
{
    return get_FullName();
}

Ref<String> Assembly::get_FullName()
{
    return String::FromUTF8(AssemblyFullName(Record()));
}
Ref<AssemblyName> Assembly::GetName()
{
    return scriptrt::NewAssemblyName(Record());
}
Ref<Type> Assembly::GetType(Ref<String> name)
{
    return GetType(name, false);
}
Ref<Type> Assembly::GetType(Ref<String> name, bool throwOnError)
{
    if (!name)
        scriptrt::RaiseNullArgument("name");
    if (name->get_Length() == 0)
        scriptrt::RaiseArgument("String cannot have zero length.", "name");
    std::string text = name->ToUTF8();
    // An assembly-qualified name would name some other assembly: the class library refuses it here.
    if (text.find(',') != std::string::npos)
        scriptrt::RaiseArgument("Type names passed to Assembly.GetType() must not specify an assembly.");
    Ref<Type> t = scriptrt::TypeObject(scriptrt::FindByFullName(Record(), text));
    if (!t && throwOnError)
        scriptrt::Throw(TypeLoadException::New(String::FromUTF8("Could not load type '" + text + "' from assembly '" +
                                                                AssemblyFullName(Record()) + "'.")));
    return t;
}
Ref<Array<Ref<Type>>> Assembly::GetTypes()
{
    std::vector<const scriptrt::ClassInfo*> own;
    for (const scriptrt::ClassInfo* k : scriptrt::AllClasses())
        if (k && k->image == Record() && !k->inflated && !k->IsArray())
            own.push_back(k);
    auto types = Array<Ref<Type>>::New(int32_t(own.size()));
    for (size_t i = 0; i < own.size(); ++i)
        (*types)[int64_t(i)] = scriptrt::TypeObject(own[i]);
    return types;
}
Ref<String> Assembly::ToString()
{
    return get_FullName();
}

} // namespace System::Reflection

// ---- Type ----

namespace System
{

Ref<Type> Type::GetType(Ref<String> typeName)
{
    if (!typeName)
        scriptrt::RaiseNullArgument("typeName");
    std::string text = typeName->ToUTF8();
    return scriptrt::TypeObject(scriptrt::ClassFromTypeName(text.data(), text.size()));
}
Ref<Type> Type::GetType(Ref<String> typeName, bool throwOnError)
{
    Ref<Type> t = GetType(typeName);
    if (!t && throwOnError)
        scriptrt::Throw(TypeLoadException::New(
            String::Concat(String::FromUTF8("Could not load type '"), typeName, String::FromUTF8("'."))));
    return t;
}
Ref<Reflection::Assembly> Type::get_Assembly()
{
    return scriptrt::AssemblyObject(Info()->image);
}
Ref<String> Type::get_AssemblyQualifiedName()
{
    const scriptrt::ClassInfo* k = Info();
    std::string text = scriptrt::ClassGetFullName(k);
    for (char& c : text)
        if (c == '/')
            c = '+';
    text += ", ";
    text += k->image && k->image->assemblyName ? k->image->assemblyName : "";
    text += ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    return String::FromUTF8(text);
}
bool Type::get_IsPrimitive()
{
    const scriptrt::ClassInfo* k = Info();
    return k->kind == scriptrt::ClassKind::Primitive && k != scriptrt::Core().voidClass;
}
bool Type::get_IsArray()
{
    return Info()->IsArray();
}
bool Type::get_IsClass()
{
    return !Info()->IsValueType() && !Info()->IsInterface();
}
bool Type::get_IsSealed()
{
    return Info()->flags & scriptrt::kTypeSealed;
}
bool Type::IsInstanceOfType(Ref<Object> o)
{
    return o && IsAssignableFrom(Ref<Type>(scriptrt::ClassGetTypeObject(o->GetClassInfo())));
}

bool Type::get_IsGenericType()
{
    const scriptrt::ClassInfo* k = Info();
    return k->inflated || k->genericDefinition;
}

Type::RefArray<Type> Type::GetGenericArguments()
{
    const scriptrt::ClassInfo* k = Info();
    const int32_t n = k->inflated ? int32_t(k->genericArguments.count) : 0;
    auto out = scriptrt::Array<Ref<Type>>::New(n);
    for (int32_t i = 0; i < n; ++i)
        out->data()[i] = Ref<Type>(scriptrt::ClassGetTypeObject(k->genericArguments[uint32_t(i)]));
    return out;
}

Ref<Type> Type::GetElementType()
{
    return scriptrt::TypeObject(Info()->elementClass);
}

namespace
{
constexpr int32_t kDefaultLookup = 4 | 8 | 16; // Instance | Static | Public
constexpr int32_t kIgnoreCaseFlag = 1;

const char* NameText(const Ref<String>& name, std::string& storage)
{
    if (!name)
        scriptrt::RaiseNullArgument("name");
    storage = name->ToUTF8();
    return storage.c_str();
}
} // namespace

Ref<Reflection::MethodInfo> Type::GetMethod(Ref<String> name)
{
    return GetMethod(name, Flags(kDefaultLookup));
}
Ref<Reflection::MethodInfo> Type::GetMethod(Ref<String> name, Flags flags)
{
    std::string text;
    auto found = scriptrt::CollectMethods(Info(), NameText(name, text), int32_t(flags));
    if (found.size() > 1)
        scriptrt::Throw(Reflection::AmbiguousMatchException::New());
    return scriptrt::MethodObject(found.empty() ? nullptr : found[0]);
}
Ref<Reflection::MethodInfo> Type::GetMethod(Ref<String> name, RefArray<Type> types)
{
    return GetMethod(name, Flags(kDefaultLookup), nullptr, types, nullptr);
}
Ref<Reflection::MethodInfo> Type::GetMethod(Ref<String> name, Flags flags, Ref<Reflection::Binder> binder,
                                            RefArray<Type> types,
                                            Ref<scriptrt::Array<Reflection::ParameterModifier>> modifiers)
{
    std::string text;
    const char* n = NameText(name, text);
    if (!types)
        scriptrt::RaiseNullArgument("types");
    const int32_t count = types->get_Length();
    std::vector<const scriptrt::ClassInfo*> classes;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Type> t = (*types)[i];
        if (!t)
            scriptrt::RaiseNullArgument("types");
        classes.push_back(t->Info());
    }
    std::vector<const scriptrt::MethodInfo*> candidates;
    for (const scriptrt::MethodInfo* m : scriptrt::CollectMethods(Info(), n, int32_t(flags)))
        if (int32_t(m->parameters.count) == count)
            candidates.push_back(m);
    if (binder)
    {
        if (candidates.empty())
            return nullptr;
        auto match = scriptrt::Array<Ref<Reflection::MethodBase>>::New(int64_t(candidates.size()));
        for (size_t i = 0; i < candidates.size(); ++i)
            (*match)[int64_t(i)] = scriptrt::MethodObject(candidates[i]);
        Ref<Reflection::MethodBase> chosen = binder->SelectMethod(flags, match, types, modifiers);
        return scriptrt::As<Reflection::MethodInfo>(chosen);
    }
    const scriptrt::MethodInfo* found = nullptr;
    for (const scriptrt::MethodInfo* m : candidates)
    {
        bool same = true;
        for (int32_t i = 0; i < count && same; ++i)
            same = m->parameters[uint32_t(i)]->klass == classes[size_t(i)];
        if (!same)
            continue;
        if (found)
            scriptrt::Throw(Reflection::AmbiguousMatchException::New());
        found = m;
    }
    return scriptrt::MethodObject(found);
}
Type::RefArray<Reflection::MethodInfo> Type::GetMethods()
{
    return GetMethods(Flags(kDefaultLookup));
}
Type::RefArray<Reflection::MethodInfo> Type::GetMethods(Flags flags)
{
    return scriptrt::ToArray(&scriptrt::MethodObject, scriptrt::CollectMethods(Info(), nullptr, int32_t(flags)));
}
Ref<Reflection::FieldInfo> Type::GetField(Ref<String> name)
{
    return GetField(name, Flags(kDefaultLookup));
}
Ref<Reflection::FieldInfo> Type::GetField(Ref<String> name, Flags flags)
{
    std::string text;
    auto found = scriptrt::CollectFields(Info(), NameText(name, text), int32_t(flags));
    return scriptrt::FieldObject(found.empty() ? nullptr : found[0]);
}
Type::RefArray<Reflection::FieldInfo> Type::GetFields()
{
    return GetFields(Flags(kDefaultLookup));
}
Type::RefArray<Reflection::FieldInfo> Type::GetFields(Flags flags)
{
    return scriptrt::ToArray(&scriptrt::FieldObject, scriptrt::CollectFields(Info(), nullptr, int32_t(flags)));
}
Ref<Reflection::PropertyInfo> Type::GetProperty(Ref<String> name)
{
    return GetProperty(name, Flags(kDefaultLookup));
}
Type::RefArray<Reflection::MemberInfo> Type::GetMember(Ref<String> name, Flags flags)
{
    std::string text;
    std::string_view pattern = NameText(name, text);
    const bool prefix = !pattern.empty() && pattern.back() == '*';
    if (prefix)
        pattern.remove_suffix(1);
    const bool ignoreCase = (int32_t(flags) & kIgnoreCaseFlag) != 0;
    auto matches = [&](const char* memberName) {
        std::string_view n(memberName ? memberName : "");
        if (prefix ? n.size() < pattern.size() : n.size() != pattern.size())
            return false;
        for (size_t i = 0; i < pattern.size(); ++i)
        {
            const unsigned char a = n[i], b = pattern[i];
            if (a != b && (!ignoreCase || std::tolower(a) != std::tolower(b)))
                return false;
        }
        return true;
    };
    // The collections see every name (null); the pattern filters them here, so a prefix works.
    // The records are kept (not their objects) until the managed array holds them.
    auto methods = scriptrt::CollectMethods(Info(), nullptr, int32_t(flags));
    auto properties = scriptrt::CollectProperties(Info(), nullptr, int32_t(flags));
    auto fields = scriptrt::CollectFields(Info(), nullptr, int32_t(flags));
    auto keep = [&](auto& records) {
        records.erase(std::remove_if(records.begin(), records.end(), [&](auto* r) { return !matches(r->name); }),
                      records.end());
    };
    keep(methods);
    keep(properties);
    keep(fields);
    auto out =
        scriptrt::Array<Ref<Reflection::MemberInfo>>::New(int64_t(methods.size() + properties.size() + fields.size()));
    int64_t next = 0;
    for (const scriptrt::MethodInfo* m : methods)
        (*out)[next++] = scriptrt::MethodObject(m);
    for (const scriptrt::PropertyInfo* p : properties)
        (*out)[next++] = scriptrt::PropertyObject(p);
    for (const scriptrt::FieldInfo* f : fields)
        (*out)[next++] = scriptrt::FieldObject(f);
    return out;
}
Ref<Reflection::PropertyInfo> Type::GetProperty(Ref<String> name, Flags flags)
{
    std::string text;
    auto found = scriptrt::CollectProperties(Info(), NameText(name, text), int32_t(flags));
    if (found.size() > 1)
        scriptrt::Throw(Reflection::AmbiguousMatchException::New());
    return scriptrt::PropertyObject(found.empty() ? nullptr : found[0]);
}
Type::RefArray<Reflection::PropertyInfo> Type::GetProperties()
{
    return GetProperties(Flags(kDefaultLookup));
}
Type::RefArray<Reflection::PropertyInfo> Type::GetProperties(Flags flags)
{
    return scriptrt::ToArray(&scriptrt::PropertyObject, scriptrt::CollectProperties(Info(), nullptr, int32_t(flags)));
}

namespace
{
std::vector<const scriptrt::Span<scriptrt::AttributeEntry>*> ClassLevels(const scriptrt::ClassInfo* k, bool inherit)
{
    std::vector<const scriptrt::Span<scriptrt::AttributeEntry>*> levels;
    for (; k; k = k->parent)
    {
        levels.push_back(&k->attributes);
        if (!inherit)
            break;
    }
    return levels;
}
} // namespace

Type::RefArray<Object> Type::GetCustomAttributes(bool inherit)
{
    return scriptrt::GatherAttributes(ClassLevels(Info(), inherit), nullptr);
}
Type::RefArray<Object> Type::GetCustomAttributes(Ref<Type> attributeType, bool inherit)
{
    return scriptrt::GatherAttributes(ClassLevels(Info(), inherit), scriptrt::AttributeFilter(attributeType));
}
bool Type::IsDefined(Ref<Type> attributeType, bool inherit)
{
    const scriptrt::ClassInfo* filter = scriptrt::AttributeFilter(attributeType);
    for (const auto* list : ClassLevels(Info(), inherit))
        for (const scriptrt::AttributeEntry& e : *list)
            if (scriptrt::AttributeMatches(e, filter))
                return true;
    return false;
}

namespace
{
bool IsConstructorRecord(const scriptrt::MethodInfo& m)
{
    return !m.IsStatic() && !m.genericDefinition &&
           (std::strcmp(m.name, ".ctor") == 0 || std::strcmp(m.name, "ctor") == 0);
}

[[noreturn]] void RaiseInvokeFlags(const char* why)
{
    scriptrt::RaiseArgument(why, "bindingFlags");
}
} // namespace

Ref<Object> Type::InvokeMember(Ref<String> name, Flags flags, Ref<Reflection::Binder> binder, Ref<Object> target,
                               RefArray<Object> args)
{
    return InvokeMember(name, flags, binder, target, args, nullptr, nullptr, nullptr);
}

Ref<Object> Type::InvokeMember(Ref<String> name, Flags flags, Ref<Reflection::Binder> binder, Ref<Object> target,
                               RefArray<Object> args, Ref<scriptrt::Array<Reflection::ParameterModifier>>,
                               Ref<Globalization::CultureInfo>, RefArray<String> namedParameters)
{
    int32_t f = int32_t(flags);
    constexpr int32_t kOperations = scriptrt::kInvokeMethod | scriptrt::kCreateInstance | scriptrt::kGetField |
                                    scriptrt::kSetField | scriptrt::kGetProperty | scriptrt::kSetProperty;
    if (!(f & kOperations))
        RaiseInvokeFlags("Must specify binding flags describing the invoke operation required (BindingFlags."
                         "InvokeMethod CreateInstance GetField SetField GetProperty SetProperty).");
    if ((f & scriptrt::kCreateInstance) && (f & (kOperations & ~scriptrt::kCreateInstance)))
        RaiseInvokeFlags("Cannot specify both CreateInstance and another access type.");
    if ((f & scriptrt::kGetField) && (f & scriptrt::kSetField))
        RaiseInvokeFlags("Cannot specify both Get and Set on a field.");
    if ((f & scriptrt::kGetProperty) && (f & scriptrt::kSetProperty))
        RaiseInvokeFlags("Cannot specify both Get and Set on a property.");
    const int32_t count = args ? args->get_Length() : 0;
    if (namedParameters && namedParameters->get_Length() > count)
        scriptrt::RaiseArgument("Named parameter array cannot be bigger than argument array.", "namedParameters");
    if (namedParameters && namedParameters->get_Length() > 0)
        scriptrt::Throw(NotSupportedException::New(
            String::FromUTF8("Named parameters are not supported: the runtime keeps no parameter names.")));
    if (binder)
        scriptrt::Throw(NotSupportedException::New(
            String::FromUTF8("InvokeMember takes no custom binder; its overload choice is the default one.")));
    auto** argv = count ? reinterpret_cast<System::Object**>(args->data()) : nullptr;
    const scriptrt::ClassInfo* k = Info();

    if (f & scriptrt::kCreateInstance)
    {
        if (count == 0)
            return Activator::CreateInstance(Ref<Type>(this));
        std::vector<const scriptrt::MethodInfo*> constructors;
        for (const scriptrt::MethodInfo& m : k->methods)
            if (IsConstructorRecord(m))
                constructors.push_back(&m);
        const scriptrt::MethodInfo* chosen = nullptr;
        if (!k->IsInterface() && !(k->flags & scriptrt::kTypeAbstract) && !k->IsArray())
            chosen = scriptrt::ChooseOverload(constructors, argv, count);
        if (!chosen)
            scriptrt::Throw(MissingMethodException::New(String::FromUTF8(
                std::string("Constructor on type '") + scriptrt::ClassGetFullName(k) + "' not found.")));
        if (k->IsValueType())
        {
            // The constructor runs on a fresh box, which is then the result.
            Ref<Object> box(scriptrt::BoxValue(k, nullptr));
            scriptrt::MethodObject(chosen)->Invoke(box, args);
            return box;
        }
        Ref<Object> o(scriptrt::ObjectNew(k));
        if (!o)
            scriptrt::Throw(MissingMethodException::New(
                String::FromUTF8(std::string("Cannot create an instance of ") + scriptrt::ClassGetFullName(k) + ".")));
        scriptrt::MethodObject(chosen)->Invoke(o, args);
        return o;
    }

    std::string text;
    const char* n = NameText(name, text);
    if (!(f & (scriptrt::kStatic | scriptrt::kInstance)))
        f |= scriptrt::kStatic | scriptrt::kInstance;
    if (!(f & (scriptrt::kPublic | scriptrt::kNonPublic)))
        f |= scriptrt::kPublic;
    if (f & (scriptrt::kGetField | scriptrt::kSetField))
    {
        auto fields = scriptrt::CollectFields(k, n, f);
        if (!fields.empty())
        {
            Ref<Reflection::FieldInfo> field = scriptrt::FieldObject(fields[0]);
            if (f & scriptrt::kGetField)
            {
                if (count != 0)
                    scriptrt::RaiseArgument("No arguments can be provided to Get a field value.", "bindingFlags");
                return field->GetValue(target);
            }
            if (count != 1)
                scriptrt::RaiseArgument("Only the field value can be specified to set a field value.", "bindingFlags");
            field->SetValue(target, Ref<Object>(argv[0]));
            return nullptr;
        }
        if (!(f & (scriptrt::kInvokeMethod | scriptrt::kGetProperty | scriptrt::kSetProperty)))
            scriptrt::Throw(MissingFieldException::New(
                String::FromUTF8(std::string("Field '") + scriptrt::ClassGetFullName(k) + "." + n + "' not found.")));
    }
    std::vector<const scriptrt::MethodInfo*> candidates;
    if (f & scriptrt::kInvokeMethod)
        candidates = scriptrt::CollectMethods(k, n, f);
    if (f & (scriptrt::kGetProperty | scriptrt::kSetProperty))
        for (const scriptrt::PropertyInfo* p : scriptrt::CollectProperties(k, n, f))
            if (const scriptrt::MethodInfo* a = (f & scriptrt::kGetProperty) ? p->getter : p->setter)
                candidates.push_back(a);
    const scriptrt::MethodInfo* chosen = scriptrt::ChooseOverload(candidates, argv, count);
    if (!chosen)
        scriptrt::Throw(MissingMethodException::New(
            String::FromUTF8(std::string("Method '") + scriptrt::ClassGetFullName(k) + "." + n + "' not found.")));
    return scriptrt::MethodObject(chosen)->Invoke(chosen->IsStatic() ? nullptr : target,
                                                  args ? args : scriptrt::Array<Ref<Object>>::New(0));
}

namespace
{
// The class records a handle may name: every registered class, and each record a handle was made
// for (array classes are made on demand and registered nowhere). A handle is only followed when it
// is one of them, so a made-up value gives null instead of a read through a stray pointer.
struct KnownRecords
{
    std::unordered_set<const scriptrt::ClassInfo*> records;
    uint32_t indexed = 0;
};
KnownRecords& Known()
{
    static auto* known = new KnownRecords(); // lives as long as the records
    return *known;
}
bool IsClassRecord(const scriptrt::ClassInfo* record)
{
    std::lock_guard lock(scriptrt::internal::MetadataMutex());
    KnownRecords& known = Known();
    scriptrt::Span<const scriptrt::ClassInfo* const> all = scriptrt::AllClasses();
    for (; known.indexed < all.count; ++known.indexed)
        known.records.insert(all[known.indexed]);
    return known.records.count(record) != 0;
}
} // namespace

Ref<Type> Type::GetTypeFromHandle(RuntimeTypeHandle handle)
{
    const auto* k = reinterpret_cast<const scriptrt::ClassInfo*>(handle.m_type);
    if (!k || !IsClassRecord(k))
        return nullptr;
    return scriptrt::TypeObject(k);
}

RuntimeTypeHandle Type::get_TypeHandle()
{
    {
        std::lock_guard lock(scriptrt::internal::MetadataMutex());
        Known().records.insert(Info());
    }
    return RuntimeTypeHandle{reinterpret_cast<intptr_t>(Info())};
}

Ref<Object> Activator::CreateInstance(Ref<Type> type)
{
    if (!type)
        scriptrt::RaiseNullArgument("type");
    const scriptrt::ClassInfo* k = type->Info();
    if (k->IsValueType())
        return Ref<Object>(scriptrt::BoxValue(k, nullptr));
    const char* refusal = k->IsInterface()                       ? "Cannot create an instance of an interface."
                          : (k->flags & scriptrt::kTypeAbstract) ? "Cannot create an abstract class."
                          : k->IsArray() || k == scriptrt::Core().string || !k->rawConstruct
                              ? "No parameterless constructor defined for this object."
                              : nullptr;
    if (refusal)
        scriptrt::Throw(MissingMethodException::New(
            String::FromUTF8(std::string(refusal) + " (" + scriptrt::ClassGetFullName(k) + ")")));
    System::Object* o = scriptrt::ObjectNew(k);
    if (!o)
        scriptrt::Throw(MissingMethodException::New(
            String::FromUTF8(std::string("Cannot create an instance of ") + scriptrt::ClassGetFullName(k) + ".")));
    scriptrt::RunConstructors(o);
    return Ref<Object>(o);
}

} // namespace System

// ---- Delegates over methods ----

namespace System
{

namespace
{
bool ParameterFits(const scriptrt::TypeInfo* delegateSide, const scriptrt::TypeInfo* methodSide)
{
    if (!delegateSide || !methodSide || delegateSide->byRef != methodSide->byRef)
        return false;
    const scriptrt::ClassInfo* a = delegateSide->klass;
    const scriptrt::ClassInfo* b = methodSide->klass;
    if (a == b)
        return true;
    // Reference types may narrow into a parameter of a base class (and widen out of a result).
    return a && b && !a->IsValueType() && !b->IsValueType() && !delegateSide->byRef && scriptrt::IsSubclassOf(a, b);
}

[[noreturn]] void RaiseBinding(const char* why)
{
    scriptrt::Throw(ArgumentException::New(String::FromUTF8(why)));
}
} // namespace

Ref<Delegate> Delegate::CreateDelegate(Ref<Type> type, Ref<Object> target, Ref<Reflection::MethodInfo> method)
{
    if (!type)
        scriptrt::RaiseNullArgument("type");
    if (!method)
        scriptrt::RaiseNullArgument("method");
    const scriptrt::ClassInfo* k = type->Info();
    const scriptrt::MethodInfo* m = method->Record();
    if (!k->delegateFromMethod)
        RaiseBinding("Type must derive from Delegate.");
    const scriptrt::MethodInfo* invoke = scriptrt::FindMethodWithFlags(k, "Invoke", -1, scriptrt::kSearchThisClassOnly);
    if (!invoke || m->genericDefinition || !m->invokeRaw)
        RaiseBinding("Cannot bind to the target method.");
    if (m->IsStatic() ? bool(target) : !target)
        RaiseBinding(m->IsStatic() ? "A static method takes no target." : "An instance method needs a target.");
    if (target && !scriptrt::IsSubclassOf(target->GetClassInfo(), m->klass))
        RaiseBinding("The target is not an instance of the method's class.");
    bool fits = invoke->parameters.count == m->parameters.count;
    for (uint32_t i = 0; fits && i < m->parameters.count; ++i)
        fits = ParameterFits(invoke->parameters[i], m->parameters[i]);
    if (fits)
    {
        const scriptrt::TypeInfo* want = invoke->returnType;
        const scriptrt::TypeInfo* got = m->returnType;
        fits = (want && got && want->klass == got->klass) || ParameterFits(got, want);
    }
    if (!fits)
        RaiseBinding("Error binding to target method: the signature does not match the delegate type.");
    return Ref<Delegate>(static_cast<Delegate*>(k->delegateFromMethod(target.object(), m)));
}

} // namespace System

namespace scriptrt
{
System::Delegate* BindDelegateHandle(const ClassInfo* delegateClass, System::Object* target, const void* method)
{
    if (!method)
        RaiseArgumentNull("method");
    // Only a record of this runtime is followed: any other pointer is refused, not read.
    const MethodInfo* found = nullptr;
    for (const ClassInfo* k : AllClasses())
    {
        if (!k)
            continue;
        for (const MethodInfo& m : k->methods)
            if (&m == method)
                found = &m;
        if (found)
            break;
    }
    if (!found)
        Throw(System::ArgumentException::New(
            System::String::FromUTF8("Cannot bind to the target method: not a method of this runtime.")));
    return System::Delegate::CreateDelegate(Ref<System::Type>(ClassGetTypeObject(delegateClass)),
                                            Ref<System::Object>(target), MethodObject(found))
        .get();
}
} // namespace scriptrt

namespace System
{

Ref<Delegate> Delegate::CreateDelegate(Ref<Type> type, Ref<Reflection::MethodInfo> method)
{
    return CreateDelegate(type, nullptr, method);
}

Ref<Reflection::MethodInfo> Delegate::get_Method()
{
    if (invocationList_ && invocationList_->get_Length() > 0)
    {
        Ref<Delegate> last = (*invocationList_)[invocationList_->get_Length() - 1];
        if (last.object() != this)
            return last->get_Method();
    }
    if (!method_ && identity_)
    {
        // Bound in code: the registered method with the same identity, on the target's classes
        // first (the usual case), else anywhere.
        auto search = [&](const scriptrt::ClassInfo* k) -> const scriptrt::MethodInfo* {
            for (const scriptrt::MethodInfo& m : k->methods)
                if (m.identity == identity_)
                    return &m;
            return nullptr;
        };
        const scriptrt::MethodInfo* found = nullptr;
        for (const scriptrt::ClassInfo* k = target_ ? target_->GetClassInfo() : nullptr; k && !found; k = k->parent)
            found = search(k);
        for (const scriptrt::ClassInfo* k : scriptrt::AllClasses())
        {
            if (found)
                break;
            if (k)
                found = search(k);
        }
        method_ = found;
    }
    return scriptrt::MethodObject(static_cast<const scriptrt::MethodInfo*>(method_));
}

} // namespace System

// ---- Stack traces over the script stack ----

SCRIPT_REFLECT(System::Diagnostics::StackFrame, "System.Diagnostics", SCRIPT_PRIVATE_FIELD(method_),
               SCRIPT_PRIVATE_FIELD(function_), SCRIPT_PRIVATE_FIELD(file_), SCRIPT_PRIVATE_FIELD(line_),
               SCRIPT_METHOD(GetMethod), SCRIPT_METHOD(GetFileName), SCRIPT_METHOD(GetFileLineNumber));
SCRIPT_REFLECT(System::Diagnostics::StackTrace, "System.Diagnostics", SCRIPT_PRIVATE_FIELD(frames_),
               SCRIPT_PROPERTY(FrameCount), SCRIPT_METHOD(GetFrame), SCRIPT_METHOD(GetFrames),
               SCRIPTRT_CTOR_SIG(void()), SCRIPTRT_CTOR_SIG(void(int32_t)), SCRIPTRT_CTOR_SIG(void(int32_t, bool)),
               SCRIPTRT_CTOR_SIG(void(Ref<System::Exception>)), SCRIPTRT_CTOR_SIG(void(Ref<System::Exception>, bool)),
               SCRIPTRT_CTOR_SIG(void(Ref<System::Exception>, int32_t, bool)));

namespace System::Diagnostics
{

Ref<Reflection::MethodInfo> StackFrame::GetMethod()
{
    return scriptrt::MethodObject(static_cast<const scriptrt::MethodInfo*>(method_));
}

Ref<String> StackFrame::ToString()
{
    const auto* m = static_cast<const scriptrt::MethodInfo*>(method_);
    if (!m && function_)
    {
        std::string text = reinterpret_cast<const char*>(function_);
        if (file_)
            text += " (at " + file_->ToUTF8() + ":" + std::to_string(line_) + ")";
        return String::FromUTF8(text);
    }
    if (!m)
        return String::FromUTF8("<unknown method>");
    std::string text = m->klass ? scriptrt::ClassGetFullName(m->klass) : "?";
    text += '.';
    text += m->name ? m->name : "?";
    text += " (";
    for (uint32_t i = 0; i < m->parameters.count; ++i)
    {
        if (i)
            text += ", ";
        const scriptrt::ClassInfo* k = m->parameters[i]->klass;
        text += k ? scriptrt::ClassGetFullName(k) : "?";
    }
    text += ')';
    return String::FromUTF8(text);
}

void StackTrace::ctor(int32_t skipFrames)
{
    const int depth = scriptrt::ShadowStackDepth();
    const scriptrt::ScriptFrame* frames = scriptrt::ShadowStackFrames();
    const int skip = skipFrames < 0 ? 0 : skipFrames;
    const int count = depth > skip ? depth - skip : 0;
    frames_ = scriptrt::Array<Ref<StackFrame>>::New(count);
    for (int i = 0; i < count; ++i)
    {
        auto frame = StackFrame::New();
        frame->method_ = frames[depth - 1 - skip - i].method;
        (*frames_)[i] = frame;
    }
}

void StackTrace::ctor(Ref<Exception> e, int32_t skipFrames, bool needFileInfo)
{
    if (!e)
        scriptrt::RaiseNullArgument("e");
    auto recorded = scriptrt::As<scriptrt::Array<intptr_t>>(e->_traceFrames);
    const int32_t total = recorded && recorded->get_Length() >= 3 ? recorded->get_Length() - 2 : 0;
    const int32_t skip = skipFrames < 0 ? 0 : skipFrames;
    const int32_t count = total > skip ? total - skip : 0;
    frames_ = scriptrt::Array<Ref<StackFrame>>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const intptr_t* slot = recorded->data();
        const int32_t index = skip + i; // 0 is the throw site
        auto frame = StackFrame::New();
        if (index == 0)
        {
            frame->function_ = slot[1];
            if (needFileInfo)
            {
                frame->file_ = String::FromUTF8(reinterpret_cast<const char*>(slot[0]));
                frame->line_ = int32_t(slot[2]);
            }
        }
        else
        {
            frame->method_ = reinterpret_cast<const void*>(slot[2 + index]);
        }
        (*frames_)[i] = frame;
    }
}

int32_t StackTrace::get_FrameCount()
{
    return frames_ ? frames_->get_Length() : 0;
}

Ref<StackFrame> StackTrace::GetFrame(int32_t index)
{
    if (!frames_ || index < 0 || index >= frames_->get_Length())
        return nullptr;
    return (*frames_)[index];
}

Ref<scriptrt::Array<Ref<StackFrame>>> StackTrace::GetFrames()
{
    return frames_;
}

Ref<String> StackTrace::ToString()
{
    std::string text;
    for (int32_t i = 0; i < get_FrameCount(); ++i)
    {
        text += "  at ";
        text += (*frames_)[i]->ToString()->ToUTF8();
        text += '\n';
    }
    return String::FromUTF8(text);
}

} // namespace System::Diagnostics
