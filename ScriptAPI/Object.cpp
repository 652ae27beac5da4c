#include "ScriptAPI/Object.h"

#include <cstring>

#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Object::Statics& Object::S()
{
    static Statics statics;
    return statics;
}

int32_t Object::GetInstanceID()
{
    if (cachedPtr == nullptr)
        return 0;
    // Every first caller stores the same value, so the race is harmless.
    if (S().instanceIdOffset == -1)
        S().instanceIdOffset = GetOffsetOfInstanceIDInCPlusPlusObject();
    int32_t id;
    std::memcpy(&id, static_cast<const char*>(cachedPtr) + S().instanceIdOffset, sizeof(id));
    return id;
}

Ref<System::String> Object::get_name()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.Object::get_name()", System::String * (Object*))(this));
}

void Object::set_name(Ref<System::String> value)
{
    SCRIPT_ICALL("QuellinEngine.Object::set_name(System.String)", void(Object*, System::String*))(this, value.get());
}

bool Object::CompareBaseObjects(Ref<Object> lhs, Ref<Object> rhs)
{
    Object* l = lhs.get();
    Object* r = rhs.get();
    if (l == nullptr && r == nullptr)
        return true;
    if (r == nullptr)
        return l->cachedPtr == nullptr;
    if (l == nullptr)
        return r->cachedPtr == nullptr;
    return l == r;
}

bool Object::Equals(Ref<System::Object> other)
{
    Ref<Object> object = scriptrt::As<Object>(other);
    if (CompareBaseObjects(object, nullptr) && other.object() != nullptr && object.object() == nullptr)
        return false;
    return CompareBaseObjects(Ref<Object>(this), object);
}

bool Object::IsNativeObjectAlive(Ref<Object> object)
{
    return object->cachedPtr != nullptr;
}

void Object::CheckNullArgument(Ref<System::Object> argument, Ref<System::String> message)
{
    if (argument.object() == nullptr)
        scriptrt::Throw(System::ArgumentException::New(message));
}

int32_t Object::GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return SCRIPT_ICALL("QuellinEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()", int32_t())();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Object, "QuellinEngine", SCRIPT_PRIVATE_FIELD(cachedPtr),
               SCRIPT_STATIC_FIELD(instanceIdOffset), SCRIPT_METHOD(GetInstanceID), SCRIPT_PROPERTY(name),
               SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetCachedPtr), SCRIPT_METHOD(CompareBaseObjects),
               SCRIPT_METHOD(IsNativeObjectAlive), SCRIPT_METHOD(CheckNullArgument), SCRIPT_METHOD(op_Equality),
               SCRIPT_METHOD(op_Inequality), SCRIPT_METHOD(op_Implicit),
               SCRIPT_METHOD(GetOffsetOfInstanceIDInCPlusPlusObject));
