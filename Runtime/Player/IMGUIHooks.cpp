#include "Runtime/Player/IMGUIHooks.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Player/GUIEventQueue.h"
#include "Runtime/Player/RenderFrame.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/Serialization/ScriptCommandListBuilder.h"

namespace
{
ScriptingMethodPtr ScriptMethod(const char* className, const char* methodName, int parameterCount)
{
    ScriptingClassPtr klass = FindScriptingClassByPath("QuellinEngine.dll", "QuellinEngine", className);
    return klass != nullptr ? ScriptingClassFindMethod(klass, methodName, parameterCount) : nullptr;
}

struct GUIScriptMethods
{
    ScriptingMethodPtr beginGUI = ScriptMethod("GUIUtility", "BeginGUI", 3);
    ScriptingMethodPtr endGUI = ScriptMethod("GUIUtility", "EndGUI", 1);
    ScriptingMethodPtr endGUIFromException = ScriptMethod("GUIUtility", "EndGUIFromException", 1);
    ScriptingMethodPtr makeMasterEventCurrent = ScriptMethod("Event", "Internal_MakeMasterEventCurrent", 1);
    ScriptingMethodPtr callWindowDelegate = ScriptMethod("GUI", "CallWindowDelegate", 7);
};

const GUIScriptMethods& Methods()
{
    static GUIScriptMethods methods;
    return methods;
}

// The script GUIStyle class, whose fields (a skin's styles) are stored as native style records.
ScriptingClassPtr GUIStyleClass()
{
    return FindScriptingClassByPath("QuellinEngine.dll", "QuellinEngine", "GUIStyle");
}

CodeBehaviour* AsScriptBehaviour(Behaviour& behaviour)
{
    return AsCodeBehaviour(&behaviour);
}

bool CallBehaviourGUI(Behaviour& behaviour, int32_t displayIndex, int32_t useGUILayout, int32_t skinMode)
{
    CodeBehaviour* script = AsScriptBehaviour(behaviour);
    return script != nullptr && script->DoGUI(displayIndex, useGUILayout, skinMode);
}

uint32_t BehaviourTargetDisplays(Behaviour& behaviour)
{
    CodeBehaviour* script = AsScriptBehaviour(behaviour);
    return script != nullptr ? script->GetGUITargetDisplays() : 1u;
}

bool BehaviourUsesGUILayout(Behaviour& behaviour)
{
    CodeBehaviour* script = AsScriptBehaviour(behaviour);
    return script != nullptr && script->GetUseGUILayout();
}

IDList* BehaviourIDList(Behaviour& behaviour)
{
    CodeBehaviour* script = AsScriptBehaviour(behaviour);
    return script != nullptr ? &script->GetGUIIDList() : nullptr;
}

void MakeMasterEventCurrent(int32_t displayIndex)
{
    ScriptingMethodPtr method = Methods().makeMasterEventCurrent;
    if (method == nullptr)
        return;
    ScriptingCall call(method);
    call.Arguments().AddInt(displayIndex);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception, false);
}

// GUITargetAttribute.GetGUITargetAttrValue(type, "OnGUI"); display 0 alone when the class, the
// method or the attribute is missing, or the call throws.
uint32_t TargetDisplaysOfClass(void* scriptClass)
{
    static ScriptingMethodPtr s_Method = ScriptMethod("GUITargetAttribute", "GetGUITargetAttrValue", 2);
    ScriptingClassPtr klass = static_cast<ScriptingClassPtr>(const_cast<const void*>(scriptClass));
    if (klass == nullptr || s_Method == nullptr)
        return 1u;
    ScriptingCall call(s_Method);
    call.Arguments().AddObject(ScriptingClassGetTypeObject(klass));
    call.Arguments().AddObject(ScriptingStringNew("OnGUI"));
    call.logException = 0;
    ScriptingExceptionPtr exception = nullptr;
    const int32_t mask = call.InvokeInt(&exception, false);
    return exception != nullptr || mask == -1 ? 1u : static_cast<uint32_t>(mask);
}

void SetMouseMoved()
{
    ScriptingMethodPtr method = GetCommonScriptingClasses().sendMouseEvents_SetMouseMoved;
    if (method == nullptr)
        return;
    ScriptingCall call(method);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception, false);
}

float RealtimeSinceStartup()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetRealtime()) : 0.0f;
}

// GUI.CallWindowDelegate for a window; an exception goes to GUIUtility.EndGUIFromException and is
// logged unless that claims it.
void CallWindowDelegate(void* function, int32_t id, void* skin, int32_t forceRect, float width, float height,
                        void* style)
{
    const GUIScriptMethods& methods = Methods();
    if (methods.callWindowDelegate == nullptr)
        return;
    ScriptingCall call(methods.callWindowDelegate);
    call.Arguments().AddObject(static_cast<ScriptingObjectPtr>(function));
    call.Arguments().AddInt(id);
    call.Arguments().AddObject(static_cast<ScriptingObjectPtr>(skin));
    call.Arguments().AddInt(forceRect);
    call.Arguments().AddFloat(width);
    call.Arguments().AddFloat(height);
    call.Arguments().AddObject(static_cast<ScriptingObjectPtr>(style));
    call.logException = 0;
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception, false);
    if (exception == nullptr)
        return;
    bool claimed = false;
    if (methods.endGUIFromException != nullptr)
    {
        ScriptingCall handler(methods.endGUIFromException);
        handler.Arguments().AddObject(exception);
        ScriptingExceptionPtr inner = nullptr;
        claimed = handler.InvokeBool(&inner, false);
    }
    if (!claimed)
        LogScriptingException(exception, 0, nullptr);
}

void ConsumeQueue(GUIEventDispatcher& dispatcher)
{
    ConsumeGUIEvents(GetGUIEventQueue(), dispatcher);
}
} // namespace

bool IMGUI::InvokeOnGUI(int32_t displayIndex, IDList& idList, int32_t useGUILayout, int32_t skinMode, void* method,
                        int32_t instanceID)
{
    CodeBehaviour* behaviour = AsCodeBehaviour(Object::IDToPointer(instanceID));
    if (behaviour == nullptr || !behaviour->HasInstance() || method == nullptr)
        return false;
    GUIState& state = GetGUIStateForDisplay(displayIndex);
    const GUIScriptMethods& methods = Methods();
    GUIClipState::BeginOnGUI(state.m_Clip, state.GetEvent());
    state.BeginOnGUI(idList);

    ScriptingExceptionPtr exception = nullptr;
    if (methods.beginGUI != nullptr)
    {
        ScriptingCall begin(methods.beginGUI);
        begin.Arguments().AddInt(skinMode);
        begin.Arguments().AddInt(instanceID);
        begin.Arguments().AddInt(useGUILayout);
        begin.logException = 0;
        begin.Invoke(&exception, false);
    }
    if (exception == nullptr)
    {
        ScriptingCall call(behaviour->GetInstance(), static_cast<ScriptingMethodPtr>(const_cast<const void*>(method)));
        call.instanceID = instanceID;
        call.logException = 0;
        call.Invoke(&exception, false);
    }
    if (exception == nullptr && methods.endGUI != nullptr)
    {
        ScriptingCall end(methods.endGUI);
        end.Arguments().AddInt(useGUILayout);
        end.logException = 0;
        end.Invoke(&exception, false);
    }
    if (exception != nullptr)
    {
        bool claimed = false;
        if (methods.endGUIFromException != nullptr)
        {
            ScriptingCall handler(methods.endGUIFromException);
            handler.Arguments().AddObject(exception);
            ScriptingExceptionPtr inner = nullptr;
            claimed = handler.InvokeBool(&inner, false);
        }
        // The stack is emptied without the balance check and the state ended: the next pass
        // starts clean.
        GUIClipState::Reset(state.m_Clip);
        state.EndOnGUI();
        if (!claimed)
            LogScriptingException(exception, instanceID, nullptr);
        return false;
    }
    state.EndOnGUI();
    GUIClipState::EndOnGUI(state.m_Clip, state.GetEvent());
    return state.GetEvent().type == InputEvent::kUsed;
}

void InstallIMGUIHooks()
{
    IMGUIHooks hooks;
    hooks.callBehaviourGUI = &CallBehaviourGUI;
    hooks.behaviourTargetDisplays = &BehaviourTargetDisplays;
    hooks.behaviourUsesGUILayout = &BehaviourUsesGUILayout;
    hooks.behaviourIDList = &BehaviourIDList;
    hooks.invokeOnGUI = &IMGUI::InvokeOnGUI;
    hooks.makeMasterEventCurrent = &MakeMasterEventCurrent;
    hooks.targetDisplaysOfClass = &TargetDisplaysOfClass;
    hooks.setMouseMoved = &SetMouseMoved;
    hooks.realtimeSinceStartup = &RealtimeSinceStartup;
    hooks.consumeEvents = &ConsumeQueue;
    hooks.renderHookDisplay = &GetRenderHookDisplayIndex;
    hooks.callWindowDelegate = &CallWindowDelegate;
    SetIMGUIHooks(hooks);
    SetScriptGUIStyleClassQuery(&GUIStyleClass);
}
