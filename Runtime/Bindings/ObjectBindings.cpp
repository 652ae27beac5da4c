// Internal calls of QuellinEngine.Object: names, hide flags, identifiers and copies.
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
// A parent transform: null or destroyed raises NullReferenceException, another class ArgumentException.
Transform& ParentArgumentOrRaise(ScriptingObjectPtr argument)
{
    Object& object = GetNativeArgumentOrRaise<Object>(argument);
    if (!object.IsDerivedFrom(TypeOf<Transform>()))
        RaiseArgumentException("%s", "The parent is not a Transform.");
    return static_cast<Transform&>(object);
}

int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return static_cast<int32_t>(Object::GetOffsetOfInstanceID());
}

void Object_EnsureRunningOnMainThread()
{
    if (!Thread::CurrentThreadIsMainThread())
        RaiseQuellinException("EnsureRunningOnMainThread can only be called from the main thread");
}

ScriptingStringPtr Object_get_name(ScriptingObjectPtr self)
{
    return ScriptingStringNew(GetNativeOrRaise<Object>(self).GetName());
}

void Object_set_name(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    Object& object = GetNativeOrRaise<Object>(self);
    object.SetName(ScriptingStringArgument(value).c_str());
}

int32_t Object_get_hideFlags(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(GetNativeOrRaise<Object>(self).GetHideFlags());
}

void Object_set_hideFlags(ScriptingObjectPtr self, int32_t flags)
{
    GetNativeOrRaise<Object>(self).SetHideFlags(static_cast<uint32_t>(flags));
}

bool Object_DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    if (instanceID == 0)
        return false;
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    if (object != nullptr)
        return true;
    PersistentManager* persistent = GetPersistentManagerPtr();
    return persistent != nullptr && persistent->InstanceIDExistsOnDisk(instanceID);
}

ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr original)
{
    return GetOrCreateScriptingWrapper(CloneObject(GetNativeOrRaise<Object>(original)));
}

ScriptingObjectPtr Object_Internal_CloneSingleWithParent(ScriptingObjectPtr original, ScriptingObjectPtr parent,
                                                         bool worldPositionStays)
{
    Object& source = GetNativeOrRaise<Object>(original);
    Transform& parentTransform = ParentArgumentOrRaise(parent);
    return GetOrCreateScriptingWrapper(CloneObjectWithParent(source, parentTransform, worldPositionStays));
}

ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr original,
                                                                   const Vector3f* position,
                                                                   const Quaternionf* rotation)
{
    return GetOrCreateScriptingWrapper(CloneObjectAtPose(GetNativeOrRaise<Object>(original), *position, *rotation));
}

ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent(ScriptingObjectPtr original,
                                                                             ScriptingObjectPtr parent,
                                                                             const Vector3f* position,
                                                                             const Quaternionf* rotation)
{
    Object& source = GetNativeOrRaise<Object>(original);
    Transform& parentTransform = ParentArgumentOrRaise(parent);
    return GetOrCreateScriptingWrapper(CloneObjectAtPoseWithParent(source, parentTransform, *position, *rotation));
}

void Register_Object_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    RegisterInternalCall("QuellinEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject",
                         &Object_GetOffsetOfInstanceIDInCPlusPlusObject);
}
void Register_Object_EnsureRunningOnMainThread()
{
    RegisterInternalCall("QuellinEngine.Object::EnsureRunningOnMainThread", &Object_EnsureRunningOnMainThread);
}
void Register_Object_get_name()
{
    RegisterInternalCall("QuellinEngine.Object::get_name", &Object_get_name);
}
void Register_Object_set_name()
{
    RegisterInternalCall("QuellinEngine.Object::set_name", &Object_set_name);
}
void Register_Object_get_hideFlags()
{
    RegisterInternalCall("QuellinEngine.Object::get_hideFlags", &Object_get_hideFlags);
}
void Register_Object_set_hideFlags()
{
    RegisterInternalCall("QuellinEngine.Object::set_hideFlags", &Object_set_hideFlags);
}
void Register_Object_DoesObjectWithInstanceIDExist()
{
    RegisterInternalCall("QuellinEngine.Object::DoesObjectWithInstanceIDExist", &Object_DoesObjectWithInstanceIDExist);
}
void Register_Object_Internal_CloneSingle()
{
    RegisterInternalCall("QuellinEngine.Object::Internal_CloneSingle", &Object_Internal_CloneSingle);
}
void Register_Object_Internal_CloneSingleWithParent()
{
    RegisterInternalCall("QuellinEngine.Object::Internal_CloneSingleWithParent",
                         &Object_Internal_CloneSingleWithParent);
}
void Register_Object_INTERNAL_CALL_Internal_InstantiateSingle()
{
    RegisterInternalCall("QuellinEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                         &Object_INTERNAL_CALL_Internal_InstantiateSingle);
}
void Register_Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent()
{
    RegisterInternalCall("QuellinEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent",
                         &Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent);
}
} // namespace

void RegisterObjectInternalCalls()
{
    Register_Object_Internal_CloneSingle();
    Register_Object_Internal_CloneSingleWithParent();
    Register_Object_INTERNAL_CALL_Internal_InstantiateSingle();
    Register_Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent();
    Register_Object_GetOffsetOfInstanceIDInCPlusPlusObject();
    Register_Object_EnsureRunningOnMainThread();
    Register_Object_get_name();
    Register_Object_set_name();
    Register_Object_get_hideFlags();
    Register_Object_set_hideFlags();
    Register_Object_DoesObjectWithInstanceIDExist();
}
