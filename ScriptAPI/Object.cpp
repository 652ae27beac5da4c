#include "ScriptAPI/Object.h"

#include "ScriptAPI/ScriptableObject.h"
#include "ScriptAPI/Transform.h"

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

HideFlags Object::get_hideFlags()
{
    return SCRIPT_ICALL("QuellinEngine.Object::get_hideFlags()", HideFlags(Object*))(this);
}

void Object::set_hideFlags(HideFlags value)
{
    SCRIPT_ICALL("QuellinEngine.Object::set_hideFlags(QuellinEngine.HideFlags)", void(Object*, HideFlags))(this, value);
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

bool Object::DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    return SCRIPT_ICALL("QuellinEngine.Object::DoesObjectWithInstanceIDExist(System.Int32)", bool(int32_t))(instanceID);
}

void Object::EnsureRunningOnMainThread()
{
    SCRIPT_ICALL("QuellinEngine.Object::EnsureRunningOnMainThread()", void())();
}

Ref<System::String> Object::ToString()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.Object::ToString()", System::String * (Object*))(this));
}

// ---- Destruction ----

void Object::Destroy(Ref<Object> object, float delaySeconds)
{
    SCRIPT_ICALL("QuellinEngine.Object::Destroy(QuellinEngine.Object,System.Single)", void(Object*, float))
    (object.get(), delaySeconds);
}

void Object::DestroyObject(Ref<Object> object, float delaySeconds)
{
    SCRIPT_ICALL("QuellinEngine.Object::DestroyObject(QuellinEngine.Object,System.Single)", void(Object*, float))
    (object.get(), delaySeconds);
}

void Object::DestroyImmediate(Ref<Object> object, bool allowDestroyingAssets)
{
    SCRIPT_ICALL("QuellinEngine.Object::DestroyImmediate(QuellinEngine.Object,System.Boolean)", void(Object*, bool))
    (object.get(), allowDestroyingAssets);
}

void Object::DontDestroyOnLoad(Ref<Object> target)
{
    SCRIPT_ICALL("QuellinEngine.Object::DontDestroyOnLoad(QuellinEngine.Object)", void(Object*))(target.get());
}

// ---- Searches ----

Ref<scriptrt::Array<Ref<Object>>> Object::FindObjectsOfType(Ref<System::Type> type)
{
    return Ref<scriptrt::Array<Ref<Object>>>(SCRIPT_ICALL("QuellinEngine.Object::FindObjectsOfType(System.Type)",
                                                          scriptrt::Array<Ref<Object>> * (System::Type*))(type.get()));
}

Ref<scriptrt::Array<Ref<Object>>> Object::FindSceneObjectsOfType(Ref<System::Type> type)
{
    return Ref<scriptrt::Array<Ref<Object>>>(SCRIPT_ICALL("QuellinEngine.Object::FindSceneObjectsOfType(System.Type)",
                                                          scriptrt::Array<Ref<Object>> * (System::Type*))(type.get()));
}

Ref<scriptrt::Array<Ref<Object>>> Object::FindObjectsOfTypeIncludingAssets(Ref<System::Type> type)
{
    return Ref<scriptrt::Array<Ref<Object>>>(
        SCRIPT_ICALL("QuellinEngine.Object::FindObjectsOfTypeIncludingAssets(System.Type)",
                     scriptrt::Array<Ref<Object>> * (System::Type*))(type.get()));
}

Ref<Object> Object::FindObjectOfType(Ref<System::Type> type)
{
    Ref<scriptrt::Array<Ref<Object>>> found = FindObjectsOfType(type);
    if (found.object() == nullptr || found->get_Length() == 0)
        return nullptr;
    return (*found)[0];
}

// ---- Copies ----

Ref<System::String> Object::NullSourceMessage()
{
    return "The Object you want to instantiate is null."_s;
}

Ref<Object> Object::Instantiate(Ref<Object> original)
{
    CheckNullArgument(original, NullSourceMessage());
    return Internal_CloneSingle(original);
}

Ref<Object> Object::Instantiate(Ref<Object> original, Vector3 position, Quaternion rotation)
{
    CheckNullArgument(original, NullSourceMessage());
    if (scriptrt::Is<ScriptableObject>(original))
        scriptrt::Throw(
            System::ArgumentException::New("Cannot instantiate a ScriptableObject with a position and rotation"_s));
    return INTERNAL_CALL_Internal_InstantiateSingle(original, position, rotation);
}

Ref<Object> Object::Instantiate(Ref<Object> original, Vector3 position, Quaternion rotation, Ref<Transform> parent)
{
    if (parent == nullptr)
        return INTERNAL_CALL_Internal_InstantiateSingle(original, position, rotation);
    CheckNullArgument(original, NullSourceMessage());
    return INTERNAL_CALL_Internal_InstantiateSingleWithParent(original, parent, position, rotation);
}

Ref<Object> Object::Instantiate(Ref<Object> original, Ref<Transform> parent)
{
    return Instantiate(original, parent, false);
}

Ref<Object> Object::Instantiate(Ref<Object> original, Ref<Transform> parent, bool worldPositionStays)
{
    if (parent == nullptr)
        return Internal_CloneSingle(original);
    CheckNullArgument(original, NullSourceMessage());
    return Internal_CloneSingleWithParent(original, parent, worldPositionStays);
}

Ref<Object> Object::Internal_CloneSingle(Ref<Object> data)
{
    return Ref<Object>(SCRIPT_ICALL("QuellinEngine.Object::Internal_CloneSingle(QuellinEngine.Object)",
                                    Object * (Object*))(data.get()));
}

Ref<Object> Object::Internal_CloneSingleWithParent(Ref<Object> data, Ref<Transform> parent, bool worldPositionStays)
{
    return Ref<Object>(
        SCRIPT_ICALL("QuellinEngine.Object::Internal_CloneSingleWithParent(QuellinEngine.Object,"
                     "QuellinEngine.Transform,System.Boolean)",
                     Object * (Object*, Transform*, bool))(data.get(), parent.get(), worldPositionStays));
}

Ref<Object> Object::INTERNAL_CALL_Internal_InstantiateSingle(Ref<Object> data, Vector3& position, Quaternion& rotation)
{
    return Ref<Object>(SCRIPT_ICALL("QuellinEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(QuellinEngine."
                                    "Object,QuellinEngine.Vector3&,QuellinEngine.Quaternion&)",
                                    Object * (Object*, Vector3*, Quaternion*))(data.get(), &position, &rotation));
}

Ref<Object> Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent(Ref<Object> data, Ref<Transform> parent,
                                                                       Vector3& position, Quaternion& rotation)
{
    return Ref<Object>(SCRIPT_ICALL(
        "QuellinEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent(QuellinEngine.Object,"
        "QuellinEngine.Transform,QuellinEngine.Vector3&,QuellinEngine.Quaternion&)",
        Object * (Object*, Transform*, Vector3*, Quaternion*))(data.get(), parent.get(), &position, &rotation));
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Object, "QuellinEngine", SCRIPT_PRIVATE_FIELD(cachedPtr),
               SCRIPT_STATIC_FIELD(instanceIdOffset), SCRIPT_METHOD(GetInstanceID), SCRIPT_PROPERTY(name),
               SCRIPT_PROPERTY(hideFlags), SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetCachedPtr),
               SCRIPT_METHOD(CompareBaseObjects), SCRIPT_METHOD(IsNativeObjectAlive), SCRIPT_METHOD(CheckNullArgument),
               SCRIPT_METHOD(op_Equality), SCRIPT_METHOD(op_Inequality), SCRIPT_METHOD(op_Implicit),
               SCRIPT_METHOD(GetOffsetOfInstanceIDInCPlusPlusObject), SCRIPT_METHOD(ToString),
               SCRIPT_METHOD(DoesObjectWithInstanceIDExist), SCRIPT_METHOD(DontDestroyOnLoad),
               SCRIPT_METHOD(Internal_CloneSingle));
