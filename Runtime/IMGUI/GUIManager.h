#pragma once
// GUIManager: the behaviours that implement OnGUI and the passes that run them: once per queued
// input event (the player loop's GUI phase hands the queue over through ConsumeGUIEvents) and
// once per display for repaint after that display's cameras. A pass is one event for one display:
// a layout pass for the behaviours that use automatic layout, the event pass (stopping at the
// first call that uses the event) with the windows (GUIWindows.h) taking the event before the
// behaviours and drawn over them, then tab navigation between keyboard controls (inside the
// focused window when there is one).
//
//     RegisterIMGUIModule();                   // with the other modules (RegisterEngineModules)
//     SetIMGUIHooks(hooks);                    // the engine start-up: script calls, the queue
//     GetGUIManager().AddGUIBehaviour(node);   // a behaviour with OnGUI joins
//     GetGUIManager().Repaint(0);              // the display hook after display 0's cameras
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "Runtime/BaseClasses/BehaviourListNode.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/IMGUI/InputEvent.h"

class Behaviour;
class IDList;
struct GUIWindowList;

// What the GUI needs of the layers above it, installed at start-up. Null entries answer as noted.
struct IMGUIHooks
{
    // The behaviour's GUI call: one OnGUI call with the display, the layout flag and the skin
    // mode; true when the event ended used (null: nothing is called).
    bool (*callBehaviourGUI)(Behaviour& behaviour, int32_t displayIndex, int32_t useGUILayout,
                             int32_t skinMode) = nullptr;
    // The behaviour's display mask (bit d: display d; null: display 0 only).
    uint32_t (*behaviourTargetDisplays)(Behaviour& behaviour) = nullptr;
    // Whether the behaviour uses automatic layout (null: no).
    bool (*behaviourUsesGUILayout)(Behaviour& behaviour) = nullptr;
    // The ID list the behaviour keeps between passes (null: none).
    IDList* (*behaviourIDList)(Behaviour& behaviour) = nullptr;
    // One OnGUI call of a script method: begins the GUI, calls the method, ends it; true when
    // the event ended used (the module's first operation).
    bool (*invokeOnGUI)(int32_t displayIndex, IDList& idList, int32_t useGUILayout, int32_t skinMode, void* method,
                        int32_t instanceID) = nullptr;
    // The display's master event becomes the script-side current event.
    void (*makeMasterEventCurrent)(int32_t displayIndex) = nullptr;
    // The OnGUI display mask of a script class (null: display 0 only).
    uint32_t (*targetDisplaysOfClass)(void* scriptClass) = nullptr;
    // The pointer moved over the GUI: mouse events to scene objects pause for a frame.
    void (*setMouseMoved)() = nullptr;
    // Seconds since start-up (null: 0).
    float (*realtimeSinceStartup)() = nullptr;
    // The player's event queue handed to the dispatcher (null: no input passes).
    void (*consumeEvents)(GUIEventDispatcher& dispatcher) = nullptr;
    // The display the current render hook runs for (null: 0).
    int32_t (*renderHookDisplay)() = nullptr;
    // A window's function: GUI.CallWindowDelegate(function, id, skin, forceRect, width, height,
    // style), its exception handed to GUIUtility.EndGUIFromException and logged unless claimed
    // (null: windows draw their title only).
    void (*callWindowDelegate)(void* function, int32_t id, void* skin, int32_t forceRect, float width, float height,
                               void* style) = nullptr;
};
void SetIMGUIHooks(const IMGUIHooks& hooks);
const IMGUIHooks& GetIMGUIHooks();

class GUIManager : public GUIEventDispatcher
{
public:
    static constexpr int32_t kDisplayCount = 8;

    GUIManager();
    ~GUIManager() override;

    // Links (or moves) the node to the end of the list.
    void AddGUIBehaviour(BehaviourListNode& node) { m_Behaviours.push_back(node); }
    bool HasBehaviours() const { return !m_Behaviours.empty(); }

    // GUIEventDispatcher: the display's newest queued event, and one input pass.
    void SetCurrentEvent(int32_t display, const InputEvent& event) override;
    void Dispatch(InputEvent& event) override;

    // The repaint of display d, built from its newest event.
    void Repaint(int32_t display);
    // One pass of `event` for its display; `isInput` false for repaint.
    void DoGUIEvent(InputEvent& event, bool isInput);

    const InputEvent& GetLastEvent(int32_t display) const { return m_LastEvent[display]; }
    bool GetMouseUsedPreviousPass() const { return m_MouseUsedPreviousPass; }

private:
    struct DisplaySlot
    {
        int32_t keyboardControl = 0;
        int32_t showKeyboardFocus = 1;
        std::unique_ptr<IntKeyedNameList> namedControls;
        std::unique_ptr<GUIWindowList> windows;
    };

    BehaviourList m_Behaviours;
    bool m_MouseUsedPreviousPass = false;
    InputEvent m_LastEvent[kDisplayCount];
    DisplaySlot m_Slots[kDisplayCount];
};

// The manager while the module runs; GetGUIManagerPtr is null otherwise.
GUIManager& GetGUIManager();
GUIManager* GetGUIManagerPtr();

// The module: its registration with the engine's module lists, and its published interface.
class IMGUIModule : public IIMGUI
{
public:
    bool DoGUI(int32_t displayIndex, IDList& idList, int32_t useGUILayout, int32_t skinMode, void* method,
               int32_t instanceID) override;
    void AddGUIBehaviour(BehaviourListNode& node) override;
    uint32_t GetGUITargetDisplays(void* scriptClass) override;
};
void RegisterIMGUIModule();
// The module's start-up and clean-up (what the registration installs; tests call them directly).
void InitializeIMGUIModule();
void CleanupIMGUIModule();
