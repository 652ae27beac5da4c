#include "Runtime/IMGUI/Tests/GUITestBehaviour.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/IMGUI/GUIManager.h"

IMPLEMENT_OBJECT_CLASS(GUITestBehaviour, 3461, "")

std::vector<std::string>& GUITestCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

void RegisterGUITestClasses()
{
    RegisterClass_Component();
    RegisterClass_Behaviour();
    RegisterClass_GUITestBehaviour();
}

GUITestBehaviour* MakeGUITestBehaviour(const char* name)
{
    Object* object = Object::Produce(TypeOf<GUITestBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    GUITestBehaviour* b = static_cast<GUITestBehaviour*>(object);
    b->name = name;
    GetGUIManager().AddGUIBehaviour(b->m_GUINode);
    return b;
}

void InstallGUITestHooks()
{
    IMGUIHooks hooks;
    hooks.callBehaviourGUI = [](Behaviour& b, int32_t display, int32_t useGUILayout, int32_t) {
        GUITestBehaviour& behaviour = static_cast<GUITestBehaviour&>(b);
        GUIState& state = GetGUIStateForDisplay(display);
        GUITestCalls().push_back(behaviour.name + ":" + std::to_string(state.GetEvent().type));
        GUIClipState::BeginOnGUI(state.m_Clip, state.GetEvent());
        state.BeginOnGUI(behaviour.idList);
        if (behaviour.onGUI)
            behaviour.onGUI(state);
        state.EndOnGUI();
        GUIClipState::EndOnGUI(state.m_Clip, state.GetEvent());
        return state.GetEvent().type == InputEvent::kUsed;
    };
    hooks.behaviourTargetDisplays = [](Behaviour& b) { return static_cast<GUITestBehaviour&>(b).displays; };
    hooks.behaviourUsesGUILayout = [](Behaviour& b) { return static_cast<GUITestBehaviour&>(b).usesLayout; };
    hooks.behaviourIDList = [](Behaviour& b) { return &static_cast<GUITestBehaviour&>(b).idList; };
    SetIMGUIHooks(hooks);
}

GUIBehaviourFixture::GUIBehaviourFixture()
{
    InitializeIMGUIModule();
    InstallGUITestHooks();
    GUITestCalls().clear();
}

GUIBehaviourFixture::~GUIBehaviourFixture()
{
    for (GUITestBehaviour* b : made)
        Object::Destroy(b);
    CleanupIMGUIModule();
    SetIMGUIHooks(IMGUIHooks());
}

GUITestBehaviour* GUIBehaviourFixture::Make(const char* name)
{
    GUITestBehaviour* b = MakeGUITestBehaviour(name);
    made.push_back(b);
    return b;
}
