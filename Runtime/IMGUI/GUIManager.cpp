#include "Runtime/IMGUI/GUIManager.h"

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"

namespace
{
constexpr int kGUIPhase = 45;
constexpr int kDisplayGUIHook = 104;
constexpr uint16_t kKeyTab = 9;

IMGUIHooks s_Hooks;
GUIManager* s_Manager = nullptr;
IMGUIModule* s_Module = nullptr;

struct Callee
{
    int32_t depth;
    int32_t instanceID;
};

// The behaviour of a callee while it still exists and still wants the GUI: one that leaves the
// list during a pass (disabled, destroyed) is not called again in it.
Behaviour* LiveCallee(int32_t instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr || !object->IsDerivedFrom<Behaviour>())
        return nullptr;
    return static_cast<Behaviour*>(object);
}

bool CallGUI(Behaviour& behaviour, int32_t display, int32_t useGUILayout)
{
    return s_Hooks.callBehaviourGUI != nullptr && s_Hooks.callBehaviourGUI(behaviour, display, useGUILayout, 0);
}

void GUIPhase()
{
    if (s_Manager != nullptr && s_Hooks.consumeEvents != nullptr)
        s_Hooks.consumeEvents(*s_Manager);
}

void DisplayGUIHook()
{
    if (s_Manager != nullptr)
        s_Manager->Repaint(s_Hooks.renderHookDisplay != nullptr ? s_Hooks.renderHookDisplay() : 0);
}
} // namespace

void SetIMGUIHooks(const IMGUIHooks& hooks)
{
    s_Hooks = hooks;
}

const IMGUIHooks& GetIMGUIHooks()
{
    return s_Hooks;
}

GUIManager::GUIManager()
{
    for (int32_t d = 0; d < kDisplayCount; ++d)
        m_LastEvent[d] = InputEvent(d);
}

GUIManager::~GUIManager() = default;

void GUIManager::SetCurrentEvent(int32_t display, const InputEvent& event)
{
    if (display >= 0 && display < kDisplayCount)
        m_LastEvent[display] = event;
}

void GUIManager::Dispatch(InputEvent& event)
{
    if (event.type == InputEvent::kMouseMove)
        return;
    if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp ||
        event.type == InputEvent::kKeyDown)
        SetLastInputTime(event.displayIndex,
                         s_Hooks.realtimeSinceStartup != nullptr ? s_Hooks.realtimeSinceStartup() : 0.0f);
    InputEvent copy = event;
    DoGUIEvent(copy, true);
    if (copy.type == InputEvent::kUsed)
        event.type = InputEvent::kUsed;
}

void GUIManager::Repaint(int32_t display)
{
    if (display < 0 || display >= kDisplayCount)
        return;
    InputEvent repaint = m_LastEvent[display];
    repaint.type = InputEvent::kRepaint;
    repaint.displayIndex = display;
    DoGUIEvent(repaint, false);
}

void GUIManager::DoGUIEvent(InputEvent& event, bool isInput)
{
    const int32_t display = event.displayIndex >= 0 && event.displayIndex < kDisplayCount ? event.displayIndex : 0;
    if (s_Hooks.makeMasterEventCurrent != nullptr)
        s_Hooks.makeMasterEventCurrent(display);
    GUIState& state = GetGUIStateForDisplay(display);
    *state.m_Event = event;
    PushGUIState(display);
    DisplaySlot& slot = m_Slots[display];
    state.m_KeyboardControl = slot.keyboardControl;
    state.m_ShowKeyboardFocus = slot.showKeyboardFocus;
    state.m_NamedControls = std::move(slot.namedControls);
    state.m_Windows = std::move(slot.windows);
    state.m_PixelsPerPoint = 1.0f;
    state.m_Clip.m_PixelsPerPoint = 1.0f;

    auto writeBack = [&]() {
        slot.keyboardControl = state.m_KeyboardControl;
        slot.showKeyboardFocus = state.m_ShowKeyboardFocus;
        slot.namedControls = std::move(state.m_NamedControls);
        slot.windows = std::move(state.m_Windows);
        state.m_KeyboardControl = 0;
        state.m_ShowKeyboardFocus = 1;
        // Window functions run only in the event that declared them.
        if (slot.windows)
            slot.windows->ReleaseScriptHandles();
    };
    // The windows' part of a pass runs on a clip stack of its own.
    auto withClip = [&](auto&& work) {
        GUIClipState::BeginOnGUI(state.m_Clip, state.GetEvent());
        work();
        GUIClipState::EndOnGUI(state.m_Clip, state.GetEvent());
    };
    auto noModal = [&]() { return !IMGUI::HasModalWindow(state); };

    if (m_Behaviours.empty())
    {
        writeBack();
        m_MouseUsedPreviousPass = false;
        event.type = state.m_Event->type;
        PopGUIState();
        return;
    }

    int32_t tabDirection = 0;
    if (state.m_Event->type == InputEvent::kKeyDown && state.m_Event->keyCode == kKeyTab)
        tabDirection = (state.m_Event->modifiers & InputEvent::kShift) != 0 ? -1 : 1;

    // The behaviours of this display, from a copy of the list: registrations during the walk do
    // not disturb it.
    std::vector<int32_t> listed;
    for (BehaviourListNode* node = m_Behaviours.first(); node != m_Behaviours.end(); node = node->next())
        if (Behaviour* behaviour = node->GetData())
        {
            const uint32_t mask =
                s_Hooks.behaviourTargetDisplays != nullptr ? s_Hooks.behaviourTargetDisplays(*behaviour) : 1u;
            if ((mask & (1u << display)) != 0)
                listed.push_back(behaviour->GetInstanceID());
        }

    bool used = false;
    std::vector<Callee> callees;
    for (int32_t id : listed)
    {
        Behaviour* behaviour = LiveCallee(id);
        if (behaviour == nullptr)
            continue;
        const bool layout = s_Hooks.behaviourUsesGUILayout != nullptr && s_Hooks.behaviourUsesGUILayout(*behaviour);
        if (layout)
            callees.push_back(Callee{1, id});
        else if (!used && CallGUI(*behaviour, display, 0))
            used = true;
    }

    if (!callees.empty())
    {
        // The layout pass: every layout callee learns its rectangles before the event, then the
        // windows declared in it are laid out and the undeclared ones dropped.
        const int32_t type = state.m_Event->type;
        state.m_Event->type = InputEvent::kLayout;
        IMGUI::BeginWindows(state, true, noModal());
        for (Callee& callee : callees)
        {
            if (Behaviour* behaviour = LiveCallee(callee.instanceID))
                CallGUI(*behaviour, display, 1);
            callee.depth = state.m_Depth;
        }
        withClip([&]() { IMGUI::EndWindows(state, noModal()); });
        std::stable_sort(callees.begin(), callees.end(),
                         [](const Callee& a, const Callee& b) { return a.depth < b.depth; });
        state.m_Event->type = type;
    }

    if (isInput)
    {
        state.m_MouseUsed = m_MouseUsedPreviousPass ? 1 : 0;
        if (!used)
        {
            // The windows take the event before the main GUI at depth 1 (or before the last
            // callee; before the first one while a window is modal).
            bool windowsDone = false;
            for (size_t i = 0; i < callees.size() && !used; ++i)
            {
                const bool beginHere =
                    !windowsDone && (callees[i].depth >= 1 || i + 1 == callees.size() || IMGUI::HasModalWindow(state));
                if (beginHere)
                {
                    IMGUI::BeginWindows(state, true, noModal());
                    windowsDone = true;
                }
                Behaviour* behaviour = LiveCallee(callees[i].instanceID);
                if (behaviour != nullptr && CallGUI(*behaviour, display, 1))
                    used = true;
                if (state.m_Event->type == InputEvent::kUsed)
                    used = true;
                if (beginHere)
                    withClip([&]() { IMGUI::EndWindows(state, noModal()); });
            }
        }
        if (state.m_Event->type == InputEvent::kMouseDown && !used)
            state.m_KeyboardControl = 0;
        if (state.m_Event->type == InputEvent::kMouseDown || state.m_Event->type == InputEvent::kMouseUp ||
            event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp)
            state.m_MouseUsed |= used ? 1 : 0;
    }
    else
    {
        state.m_MouseUsed = 0;
        m_MouseUsedPreviousPass = false;
        // Repaint: the main GUI from the back, the windows over the callees at depth 1 and
        // above, the modal window over everything.
        if (!callees.empty())
            IMGUI::BeginWindows(state, true, noModal());
        bool windowsDrawn = false;
        for (size_t i = callees.size(); i-- > 0;)
        {
            if (Behaviour* behaviour = LiveCallee(callees[i].instanceID))
                CallGUI(*behaviour, display, 1);
            if (!windowsDrawn && (i == 0 || callees[i - 1].depth < 1))
            {
                withClip([&]() { IMGUI::EndWindows(state, noModal()); });
                windowsDrawn = true;
            }
        }
        if (!callees.empty() && IMGUI::HasModalWindow(state))
            withClip([&]() { IMGUI::RepaintModalWindow(state); });
    }
    if (used)
        state.m_Event->type = InputEvent::kUsed;

    GUIWindow* focusedWindow =
        state.m_Windows ? state.m_Windows->FindWindow(state.m_Windows->m_FocusedWindowID) : nullptr;
    if (tabDirection != 0 && !used && !callees.empty() && focusedWindow != nullptr)
    {
        // Tab navigation stays inside the focused window.
        IDList* list = &focusedWindow->m_IDList;
        state.m_KeyboardControl = IDList::NextKeyboardControl(&list, 1, tabDirection > 0);
    }
    else if (tabDirection != 0 && !used && !callees.empty())
    {
        std::vector<IDList*> lists;
        for (const Callee& callee : callees)
            if (Behaviour* behaviour = LiveCallee(callee.instanceID))
                if (s_Hooks.behaviourIDList != nullptr)
                    if (IDList* list = s_Hooks.behaviourIDList(*behaviour))
                        lists.push_back(list);
        state.m_KeyboardControl =
            IDList::NextKeyboardControl(lists.data(), static_cast<int32_t>(lists.size()), tabDirection > 0);
    }

    writeBack();
    m_MouseUsedPreviousPass = state.m_MouseUsed != 0;
    if (m_MouseUsedPreviousPass && s_Hooks.setMouseMoved != nullptr)
        s_Hooks.setMouseMoved();
    event.type = state.m_Event->type;
    PopGUIState();
}

GUIManager& GetGUIManager()
{
    return *s_Manager;
}

GUIManager* GetGUIManagerPtr()
{
    return s_Manager;
}

bool IMGUIModule::DoGUI(int32_t displayIndex, IDList& idList, int32_t useGUILayout, int32_t skinMode, void* method,
                        int32_t instanceID)
{
    return s_Hooks.invokeOnGUI != nullptr &&
           s_Hooks.invokeOnGUI(displayIndex, idList, useGUILayout, skinMode, method, instanceID);
}

void IMGUIModule::AddGUIBehaviour(BehaviourListNode& node)
{
    if (s_Manager != nullptr)
        s_Manager->AddGUIBehaviour(node);
}

uint32_t IMGUIModule::GetGUITargetDisplays(void* scriptClass)
{
    return s_Hooks.targetDisplaysOfClass != nullptr ? s_Hooks.targetDisplaysOfClass(scriptClass) : 1u;
}

void InitializeIMGUIModule()
{
    if (s_Module != nullptr)
        return;
    s_Module = new IMGUIModule();
    SetIMGUIModuleInterface(s_Module);
    PlayerLoopCallbacks[kGUIPhase] = &GUIPhase;
    PlayerLoopCallbacks[kDisplayGUIHook] = &DisplayGUIHook;
    s_Manager = new GUIManager();
    CreateGUIStates();
}

void CleanupIMGUIModule()
{
    if (s_Module == nullptr)
        return;
    if (PlayerLoopCallbacks[kGUIPhase] == &GUIPhase)
        PlayerLoopCallbacks[kGUIPhase] = nullptr;
    if (PlayerLoopCallbacks[kDisplayGUIHook] == &DisplayGUIHook)
        PlayerLoopCallbacks[kDisplayGUIHook] = nullptr;
    DestroyGUIStates();
    delete s_Manager;
    s_Manager = nullptr;
    ForgetGUIResources();
    SetIMGUIModuleInterface(nullptr);
    delete s_Module;
    s_Module = nullptr;
}

void RegisterIMGUIModule()
{
    ModuleRegistry& modules = ModuleRegistry::Get();
    modules.m_InitializeHooks.Register(&InitializeIMGUIModule);
    modules.m_CleanupHooks.Register(&CleanupIMGUIModule);
}
