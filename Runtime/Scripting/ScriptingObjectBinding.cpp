#include "Runtime/Scripting/ScriptingObjectBinding.h"

#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
class ObjectCreationLock
{
public:
    ObjectCreationLock() { LockObjectCreation(); }
    ~ObjectCreationLock() { UnlockObjectCreation(); }
    ObjectCreationLock(const ObjectCreationLock&) = delete;
    ObjectCreationLock& operator=(const ObjectCreationLock&) = delete;
};
} // namespace

ScriptingObjectPtr BindScriptingObject(ScriptingObjectPtr managed, Object* native)
{
    if (managed == nullptr || native == nullptr)
        return nullptr;
    ObjectCreationLock lock;
    if (ScriptingObjectPtr existing = native->GetCachedScriptObject())
        return existing;
    ScriptingObjectSetCachedPtr(managed, native);
    native->SetCachedScriptObject(managed);
    if (native->GetCachedScriptObject() != managed)
    {
        // The native side refused (no runtime bridge or no handle): leave the script object unbound.
        ScriptingObjectSetCachedPtr(managed, nullptr);
        return nullptr;
    }
    return managed;
}

ScriptingObjectPtr ScriptingObjectNewBound(ScriptingClassPtr klass, Object* native)
{
    ScriptingObjectPtr managed = ScriptingObjectNewOfClass(klass);
    if (managed == nullptr)
        return nullptr;
    return BindScriptingObject(managed, native);
}

ScriptingObjectPtr ScriptingObjectNewBoundAndConstruct(ScriptingClassPtr klass, Object* native,
                                                       ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    ScriptingObjectPtr managed = ScriptingObjectNewBound(klass, native);
    if (managed != nullptr)
        ScriptingObjectRunConstructorCatching(managed, exception);
    return managed;
}

ScriptingObjectPtr ScriptingObjectNewLogged(ScriptingClassPtr klass)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr managed = ScriptingObjectNewAndConstruct(klass, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr);
    return managed;
}

void ScriptingObjectRunConstructorLogged(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectRunConstructorCatching(object, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr);
}

ScriptingClassPtr GetScriptingClassOfNativeType(const RTTI* type)
{
    const ScriptingManager* manager = GetScriptingManager();
    return manager && type ? manager->GetScriptingClassOfRuntimeTypeIndex(type->runtimeTypeIndex) : nullptr;
}

ScriptingClassPtr GetScriptingClassForNativeType(const RTTI* type)
{
    if (type == nullptr)
        return nullptr;
    if (type == TypeOf<Object>())
        return GetScriptingClassOfNativeType(type);
    for (const RTTI* t = type; t != nullptr && t != TypeOf<Object>(); t = t->base)
        if (ScriptingClassPtr klass = GetScriptingClassOfNativeType(t))
            return klass;
    return nullptr;
}

ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* native)
{
    if (native == nullptr)
        return nullptr;
    if (ScriptingObjectPtr cached = native->GetCachedScriptObject())
        return cached;
    const ScriptingManager* manager = GetScriptingManager();
    const RTTI* type = native->GetType();
    if (manager != nullptr && type == manager->GetCodeBehaviourType())
        return nullptr;
    ScriptingClassPtr klass = GetScriptingClassForNativeType(type);
    if (klass == nullptr)
        return nullptr;
    return ScriptingObjectNewBound(klass, native);
}

int32_t ScriptingObjectToInstanceID(ScriptingObjectPtr managed)
{
    Object* native = ScriptingObjectGetCachedPtr(managed);
    return native ? native->GetInstanceID() : 0;
}

ScriptingObjectPtr ScriptingObjectFromInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return GetOrCreateScriptingWrapper(ResolvePPtrInstanceID(instanceID));
}

const RTTI* ScriptingClassToNativeClass(ScriptingClassPtr klass)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    TypeManager* types = TypeManager::GetPtr();
    if (common.object == nullptr || types == nullptr)
        return nullptr;
    const RTTI* codeBehaviour = types->ClassNameToRTTI("CodeBehaviour", false);
    const bool isScript = (common.codeBehaviour && ScriptingClassIsSubclassOf(klass, common.codeBehaviour)) ||
                          (common.scriptableObject && ScriptingClassIsSubclassOf(klass, common.scriptableObject));
    for (ScriptingClassPtr k = klass; k != nullptr && ScriptingClassIsSubclassOf(k, common.object);
         k = ScriptingClassGetParent(k))
    {
        const char* name = k == common.scriptableObject ? "CodeBehaviour" : ScriptingClassGetName(k);
        const RTTI* type = types->ClassNameToRTTI(name, false);
        if (type == nullptr)
            continue;
        const bool typeIsScript = codeBehaviour != nullptr && RTTI::IsDerivedFrom(type, codeBehaviour);
        if (typeIsScript == isScript)
            return type;
    }
    return nullptr;
}

ScriptingObjectPtr ScriptingObjectFromHandleOrNew(ScriptingGCHandle* handleRecord, ScriptingClassPtr klass)
{
    if (handleRecord == nullptr)
        return nullptr;
    if (*handleRecord != 0 && *handleRecord != kScriptingNoGCHandle)
    {
        if (ScriptingObjectPtr alive = ScriptingGCHandleGetTarget(*handleRecord))
            return alive;
        ScriptingGCHandleFree(*handleRecord);
        *handleRecord = 0;
    }
    ScriptingObjectPtr managed = ScriptingObjectNewOfClass(klass);
    if (managed == nullptr)
        return nullptr;
    const ScriptingGCHandle handle = ScriptingGCHandleNew(managed);
    *handleRecord = handle == kScriptingNoGCHandle ? 0 : handle;
    ScriptingObjectSetCachedPtr(managed, reinterpret_cast<Object*>(handleRecord));
    return managed;
}
