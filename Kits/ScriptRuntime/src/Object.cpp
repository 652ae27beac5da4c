// System.Object, construction chains, instance tests and type objects.
#include <mutex>

#include "Internal.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/GC.h"
#include "scriptrt/Log.h"
#include "scriptrt/String.h"

namespace System
{

scriptrt::Ref<String> Object::ToString()
{
    return String::FromUTF8(klass_ ? scriptrt::ClassGetFullName(klass_) : "System.Object");
}
bool Object::Equals(scriptrt::Ref<Object> other)
{
    return other.object() == this;
}
int32_t Object::GetHashCode()
{
    // Objects never move, so the address is a stable identity.
    const auto a = reinterpret_cast<uintptr_t>(this) >> 4;
    return int32_t(uint32_t(a) ^ uint32_t(a >> 32));
}
scriptrt::Ref<Type> Object::GetType()
{
    return scriptrt::Ref<Type>(scriptrt::ClassGetTypeObject(klass_));
}

} // namespace System

namespace scriptrt
{

void RunConstructors(System::Object* object, const ClassInfo* upTo)
{
    if (!object)
        return;
    const ClassInfo* k = object->GetClassInfo();
    if (!upTo)
        upTo = k;
    if (!upTo || upTo->depth > k->depth || k->ancestors[upTo->depth] != upTo)
    {
        Log(LogLevel::Error, "RunConstructors: %s is not a base of %s", upTo ? upTo->name : "null", k->name);
        return;
    }
    for (uint32_t i = 0; i <= upTo->depth; ++i)
        if (auto ctor = k->ancestors[i]->ctor)
            ctor(object);
}

bool IsInstanceOf(const System::Object* object, const ClassInfo* klass)
{
    return object && IsSubclassOf(object->GetClassInfo(), klass);
}

void* InterfaceSubobject(System::Object* object, const ClassInfo* iface)
{
    if (!object)
        return nullptr;
    const ClassInfo* k = object->GetClassInfo();
    if (k == iface)
        return object;
    for (const InterfaceEntry& e : k->interfaces)
        if (e.iface == iface)
            return reinterpret_cast<char*>(object) + e.offset;
    return nullptr;
}

System::Object* internal::NewUncollectable(const ClassInfo* klass)
{
    void* memory = GC_MALLOC_UNCOLLECTABLE(klass->instanceSize);
    if (!memory || !klass->rawConstruct)
        return nullptr;
    klass->rawConstruct(memory);
    auto* o = static_cast<System::Object*>(memory);
    Access::SetClass(o, klass);
    return o;
}

System::Type* ClassGetTypeObject(const ClassInfo* klass)
{
    if (!klass)
        return nullptr;
    std::lock_guard lock(internal::MetadataMutex());
    if (!klass->typeObject)
    {
        auto* t = static_cast<System::Type*>(internal::NewUncollectable(System::Type::Class()));
        t->impl_ = klass;
        klass->typeObject = t;
    }
    return klass->typeObject;
}

const ClassInfo* ClassFromTypeObject(const System::Object* typeObject)
{
    if (!typeObject || !IsInstanceOf(typeObject, System::Type::Class()))
        return nullptr;
    return static_cast<const System::Type*>(typeObject)->Info();
}

} // namespace scriptrt

namespace System
{

using scriptrt::Ref;

Ref<String> Type::get_Name()
{
    return String::FromUTF8(Info()->name);
}
Ref<String> Type::get_Namespace()
{
    return String::FromUTF8(Info()->nameSpace);
}
Ref<String> Type::get_FullName()
{
    return String::FromUTF8(scriptrt::ClassGetFullName(Info()));
}
bool Type::get_IsValueType()
{
    return Info()->IsValueType();
}
bool Type::get_IsEnum()
{
    return Info()->IsEnum();
}
bool Type::get_IsInterface()
{
    return Info()->IsInterface();
}
bool Type::get_IsAbstract()
{
    return Info()->flags & scriptrt::kTypeAbstract;
}
Ref<Type> Type::get_BaseType()
{
    return Ref<Type>(scriptrt::ClassGetTypeObject(Info()->parent));
}
bool Type::IsSubclassOf(Ref<Type> other)
{
    return other.object() && other->Info() != Info() && scriptrt::IsSubclassOf(Info(), other->Info()) &&
           !other->Info()->IsInterface();
}
bool Type::IsAssignableFrom(Ref<Type> other)
{
    return other.object() && scriptrt::IsSubclassOf(other->Info(), Info());
}
Ref<String> Type::ToString()
{
    return get_FullName();
}

} // namespace System
