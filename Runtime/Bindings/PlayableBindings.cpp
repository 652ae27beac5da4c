#include "Runtime/Bindings/PlayableBindings.h"

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstring>

namespace
{
// The script FrameData: update id, time, previous time, time scale, in the native record's layout.
static_assert(sizeof(FrameData) == 32 && offsetof(FrameData, time) == 8 && offsetof(FrameData, timeScale) == 24,
              "the script FrameData shares the native layout");
// The script Playable: the record address, then the version.
static_assert(sizeof(PlayableHandle) == 16 && offsetof(PlayableHandle, version) == 8,
              "the script Playable shares the handle's layout");

ScriptingClassPtr ClassOf(ScriptClass* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(klass);
}
ScriptClass* ToScriptClass(ScriptingClassPtr klass)
{
    return reinterpret_cast<ScriptClass*>(const_cast<scriptrt::ClassInfo*>(klass));
}
ScriptingObjectPtr ObjectOf(ScriptObject* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(object);
}
ScriptObject* ToScriptObject(ScriptingObjectPtr object)
{
    return reinterpret_cast<ScriptObject*>(object);
}
ScriptingMethodPtr MethodOf(void* method)
{
    return static_cast<ScriptingMethodPtr>(method);
}

// Exceptions thrown by script callbacks are logged by the call and go no further: a failing
// playable must not stop the graph's other playables.
void InvokeLogged(ScriptingCall& call)
{
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception, false);
}

PlayableScriptHooks MakeHooks()
{
    PlayableScriptHooks hooks;
    hooks.getClass = [](ScriptObject* object) { return ToScriptClass(ScriptingObjectGetClass(ObjectOf(object))); };
    hooks.getBaseClass = [](ScriptClass* klass) { return ToScriptClass(ScriptingClassGetParent(ClassOf(klass))); };
    hooks.isGeneric = [](ScriptClass* klass) {
        return ScriptingClassIsGeneric(ClassOf(klass)) || ScriptingClassIsInflated(ClassOf(klass));
    };
    hooks.isValueType = [](ScriptClass* klass) { return ScriptingClassIsValueType(ClassOf(klass)); };
    hooks.findMethod = [](ScriptClass* klass, const char* name, int32_t parameterCount) -> void* {
        return const_cast<scriptrt::MethodInfo*>(ScriptingClassFindMethodWithFlags(
            ClassOf(klass), name, parameterCount, kScriptingSearchThisClassOnly | kScriptingSearchInstanceOnly));
    };
    hooks.createObject = [](ScriptClass* klass) { return ToScriptObject(ScriptingObjectNew(ClassOf(klass))); };
    hooks.setHandle = [](ScriptObject* object, void* setHandleMethod, const PlayableHandle& handle) {
        ScriptingObjectPtr target = ObjectOf(object);
        if (ScriptingClassIsValueType(ScriptingObjectGetClass(target)))
        {
            // A boxed handle type: its first two fields are the record and the version.
            std::memcpy(ScriptingObjectUnbox(target), &handle, sizeof(handle));
            return;
        }
        if (setHandleMethod == nullptr)
            return;
        ScriptingCall call(target, MethodOf(setHandleMethod));
        PlayableHandle copy = handle;
        if (ScriptingMethodGetParamCount(MethodOf(setHandleMethod)) == 2)
        {
            call.Arguments().AddInt(copy.version);
            call.Arguments().AddIntPtr(copy.record);
        }
        else
            call.Arguments().AddStruct(&copy);
        InvokeLogged(call);
    };
    hooks.runDefaultConstructor = [](ScriptObject* object) {
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectRunConstructorCatching(ObjectOf(object), &exception);
        if (exception != nullptr)
            LogScriptingException(exception, 0, "");
    };
    hooks.createStrongHandle = [](ScriptObject* object) { return ScriptingGCHandleNew(ObjectOf(object)); };
    hooks.getHandleTarget = [](uint32_t handle) { return ToScriptObject(ScriptingGCHandleGetTarget(handle)); };
    hooks.freeHandle = [](uint32_t handle) { ScriptingGCHandleFree(handle); };
    hooks.callFrame = [](void* method, ScriptObject* object, const FrameData& frame, ScriptObject* userData) {
        ScriptingCall call(ObjectOf(object), MethodOf(method));
        FrameData copy = frame;
        call.Arguments().AddStruct(&copy);
        if (ScriptingMethodGetParamCount(MethodOf(method)) == 2)
            call.Arguments().AddObject(ObjectOf(userData));
        InvokeLogged(call);
    };
    hooks.callSetTime = [](void* method, ScriptObject* object, float time) {
        ScriptingCall call(ObjectOf(object), MethodOf(method));
        call.Arguments().AddFloat(time);
        InvokeLogged(call);
    };
    hooks.callSetPlayState = [](void* method, ScriptObject* object, int32_t state) {
        ScriptingCall call(ObjectOf(object), MethodOf(method));
        call.Arguments().AddEnum(state);
        InvokeLogged(call);
    };
    hooks.callDestroy = [](void* method, ScriptObject* object) {
        ScriptingCall call(ObjectOf(object), MethodOf(method));
        InvokeLogged(call);
    };
    hooks.playableClass = [] { return ToScriptClass(GetCommonScriptingClasses().playable); };
    hooks.animationPlayableClass = [](const char* name) -> ScriptClass* {
        const AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
        const struct
        {
            const char* name;
            ScriptingClassPtr klass;
        } known[] = {{"AnimationClipPlayable", classes.animationClipPlayable},
                     {"AnimationMixerPlayable", classes.animationMixerPlayable},
                     {"AnimationLayerMixerPlayable", classes.animationLayerMixerPlayable},
                     {"AnimatorControllerPlayable", classes.animatorControllerPlayable},
                     {"AnimationPlayable", classes.animationPlayable}};
        for (const auto& entry : known)
            if (std::strcmp(entry.name, name) == 0)
                return ToScriptClass(entry.klass);
        return nullptr;
    };
    return hooks;
}

// The subject of a call: checked, then its playable.
Playable& Subject(const PlayableHandle* handle)
{
    CheckPlayableHandle(*handle);
    return *handle->record->playable;
}

bool Playable_IsValidInternal(PlayableHandle* handle)
{
    return GetPlayable(*handle) != nullptr;
}
int32_t Playable_GetPlayStateInternal(PlayableHandle* handle)
{
    return Subject(handle).GetPlayState();
}
void Playable_SetPlayStateInternal(PlayableHandle* handle, int32_t state)
{
    Subject(handle).SetPlayState(state);
}
double Playable_GetTimeInternal(PlayableHandle* handle)
{
    return Subject(handle).GetTime();
}
void Playable_SetTimeInternal(PlayableHandle* handle, double time)
{
    Subject(handle).SetTime(time);
}
double Playable_GetDurationInternal(PlayableHandle* handle)
{
    return Subject(handle).GetDuration();
}
void Playable_SetDurationInternal(PlayableHandle* handle, double duration)
{
    Subject(handle).SetDuration(duration);
}
int32_t Playable_GetInputCountInternal(PlayableHandle* handle)
{
    return Subject(handle).GetInputCount();
}
int32_t Playable_GetOutputCountInternal(PlayableHandle* handle)
{
    return Subject(handle).GetOutputCount();
}
void Playable_GetInputInternal(PlayableHandle* handle, int32_t index, PlayableHandle* result)
{
    Playable& playable = Subject(handle);
    Playable* input = index >= 0 && index < playable.GetInputCount() ? playable.GetInput(index) : nullptr;
    *result = input != nullptr ? GetHandle(input) : PlayableHandle::Null();
}
void Playable_GetOutputInternal(PlayableHandle* handle, int32_t index, PlayableHandle* result)
{
    Playable& playable = Subject(handle);
    Playable* output = index >= 0 && index < playable.GetOutputCount() ? playable.GetOutput(index) : nullptr;
    *result = output != nullptr ? GetHandle(output) : PlayableHandle::Null();
}
void Playable_SetInputWeightFromIndexInternal(PlayableHandle* handle, int32_t index, float weight)
{
    Playable& playable = Subject(handle);
    if (playable.GetFlags() & kPlayableCannotSetWeights)
    {
        LogErrorMessage("Cannot change weights on playables where canSetWeights is false.");
        return;
    }
    Playable::SetInputWeight(&playable, index, weight);
}
float Playable_GetInputWeightInternal(PlayableHandle* handle, int32_t index)
{
    Playable& playable = Subject(handle);
    return index >= 0 && index < playable.GetInputCount() ? Playable::GetInputWeight(&playable, index) : 0.0f;
}

void GenericMixerPlayable_InternalCreate(PlayableHandle* result)
{
    *result = GenericMixerPlayable::InternalCreate();
}

ScriptingObjectPtr Playables_CastToInternal(ScriptingObjectPtr type, PlayableHandleRecord* record, int32_t version)
{
    if (record == nullptr)
        RaiseNullReferenceException("(null)");
    if (record->version != static_cast<uint32_t>(version))
        return nullptr;
    if (record->playable == nullptr)
        RaiseNullReferenceException("(null)");
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromTypeObject(type) : nullptr;
    ScriptObject* object = Playables::CastToInternal(record->playable, ToScriptClass(klass));
    if (object == nullptr)
        RaiseInvalidCastException("Invalid cast between unrelated Playable types");
    return ObjectOf(object);
}

void Playables_InternalDestroy(PlayableHandle* handle)
{
    Playable& playable = Subject(handle);
    if (playable.GetFlags() & kPlayableCannotDestroy)
    {
        LogErrorMessage("Cannot destroy playables where canDestroy is false.");
        return;
    }
    Playables::InternalDestroy(&playable);
    handle->record->version += 1;
}

const char kCannotChangeInputs[] = "Cannot change inputs on playables where canChangeInputs is false.";

bool Playables_ConnectInternal(PlayableHandle* source, PlayableHandle* target, int32_t sourceOutputPort,
                               int32_t targetInputPort)
{
    Playable& into = Subject(target);
    CheckPlayableArgument(*source, true);
    if (into.GetFlags() & kPlayableCannotChangeInputs)
    {
        LogErrorMessage(kCannotChangeInputs);
        return false;
    }
    Playable* from = source->record != nullptr ? source->record->playable : nullptr;
    return Playables::ConnectInternal(from, &into, sourceOutputPort, targetInputPort);
}

void Playables_DisconnectInternal(PlayableHandle* handle, int32_t inputPort)
{
    Playable& playable = Subject(handle);
    if (playable.GetFlags() & kPlayableCannotChangeInputs)
    {
        LogErrorMessage(kCannotChangeInputs);
        return;
    }
    Playables::DisconnectInternal(&playable, inputPort);
}
} // namespace

void CheckPlayableHandle(const PlayableHandle& handle)
{
    if (handle.version == 0)
        RaiseInvalidOperationException("This playable is invalid. To create a valid playable, please use the Create "
                                       "method for your playable type");
    if (handle.record == nullptr)
        RaiseNullReferenceException("This playable is null. Call IsValid() on playables to verify that they are valid "
                                    "before calling methods on them.");
    // A freed playable leaves its record empty even when nothing bumped the version.
    if (GetPlayable(handle) == nullptr)
        RaiseInvalidOperationException("This playable is invalid. It may have been deleted.");
}

void CheckPlayableArgument(const PlayableHandle& handle, bool nullAllowed)
{
    if (handle.version == 0)
        RaiseArgumentException("The playable passed as an argument is invalid. To create a valid playable, please use "
                               "the appropriate Create method");
    if (handle.record != nullptr)
    {
        if (GetPlayable(handle) == nullptr)
            RaiseInvalidOperationException("The playable passed as an argument is invalid. It may have been deleted.");
        return;
    }
    if (!nullAllowed)
        RaiseArgumentNullException("The playable passed as an argument is null. Call IsValid() on playables to verify "
                                   "that they are valid before you use them.");
}

const PlayableScriptHooks& GetPlayableScriptHooksForScripts()
{
    static const PlayableScriptHooks hooks = MakeHooks();
    return hooks;
}

ScriptingObjectPtr CreateScriptPlayable(ScriptingClassPtr klass, int32_t kind, Playable** playable)
{
    *playable = nullptr;
    ScriptingObjectPtr object = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (object == nullptr)
        return nullptr;
    Playable* native = new Playable(ToScriptClass(klass), kind, ToScriptObject(object));
    const PlayableScriptHooks& hooks = GetPlayableScriptHooks();
    void* setHandle = nullptr;
    if (hooks.findMethod != nullptr && hooks.getBaseClass != nullptr)
        for (ScriptClass* c = ToScriptClass(klass); c != nullptr && setHandle == nullptr; c = hooks.getBaseClass(c))
            setHandle = hooks.findMethod(c, "SetHandle", -1);
    if (hooks.setHandle != nullptr)
        hooks.setHandle(ToScriptObject(object), setHandle, GetHandle(native));
    if (hooks.runDefaultConstructor != nullptr)
        hooks.runDefaultConstructor(ToScriptObject(object));
    *playable = native;
    return object;
}

void RegisterPlayableInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_IsValidInternal",
                         &Playable_IsValidInternal);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetPlayStateInternal",
                         &Playable_GetPlayStateInternal);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_SetPlayStateInternal",
                         &Playable_SetPlayStateInternal);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetTimeInternal",
                         &Playable_GetTimeInternal);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_SetTimeInternal",
                         &Playable_SetTimeInternal);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetDurationInternal",
                         &Playable_GetDurationInternal);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_SetDurationInternal",
                         &Playable_SetDurationInternal);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputCountInternal",
                         &Playable_GetInputCountInternal);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetOutputCountInternal",
                         &Playable_GetOutputCountInternal);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputInternal",
                         &Playable_GetInputInternal);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetOutputInternal",
                         &Playable_GetOutputInternal);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal",
                         &Playable_SetInputWeightFromIndexInternal);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputWeightInternal",
                         &Playable_GetInputWeightInternal);
    RegisterInternalCall("QuellinEngine.Experimental.Director.GenericMixerPlayable::InternalCreate",
                         &GenericMixerPlayable_InternalCreate);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playables::CastToInternal", &Playables_CastToInternal);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playables::INTERNAL_CALL_InternalDestroy",
                         &Playables_InternalDestroy);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playables::INTERNAL_CALL_ConnectInternal",
                         &Playables_ConnectInternal);
    RegisterInternalCall("QuellinEngine.Experimental.Director.Playables::INTERNAL_CALL_DisconnectInternal",
                         &Playables_DisconnectInternal);
}
