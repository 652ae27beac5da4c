#pragma once
// QuellinEngine.EventSystems.EventSystem ("Event/Event System"): owns UI input for a scene. It
// keeps the selected object (select and deselect events), picks which input module on its
// object runs each frame, runs every registered raycaster for a pointer and orders the hits, and
// holds the drag threshold and navigation switch the modules share. The first one enabled is
// `current`.
//
//     EventSystem::get_current()->SetSelectedGameObject(firstButton);
//     EventSystem::get_current()->RaycastAll(pointer, hits);   // topmost first
#include <cstdint>

#include "ScriptUI/EventSystems/EventInfo.h"
#include "ScriptUI/EventSystems/UIComponentBase.h"

namespace QuellinEngine::EventSystems
{
class InputModuleBase;

class EventSystem : public UIComponentBase
{
    SCRIPT_CLASS(EventSystem, UIComponentBase);

public:
    using ModuleList = System::Collections::Generic::List<Ref<InputModuleBase>>;
    using ResultList = System::Collections::Generic::List<RaycastResult>;
    struct Statics
    {
        Ref<EventSystem> s_Current;
    };
    static Statics& S();

    void ctor();

    static Ref<EventSystem> get_current() { return S().s_Current; }
    static void set_current(Ref<EventSystem> value) { S().s_Current = value; }

    bool get_navigationEventsEnabled() { return m_SendNavigationEvents; }
    void set_navigationEventsEnabled(bool value) { m_SendNavigationEvents = value; }
    int32_t get_dragThreshold() { return m_DragThreshold; }
    void set_dragThreshold(int32_t value) { m_DragThreshold = value; }
    Ref<GameObject> get_initialSelection() { return m_FirstSelected; }
    void set_initialSelection(Ref<GameObject> value) { m_FirstSelected = value; }
    Ref<InputModuleBase> get_currentModule() { return m_CurrentInputModule; }
    Ref<GameObject> get_currentSelectedGameObject() { return m_CurrentSelected; }
    bool get_isSelecting() { return m_SelectionGuard; }
    // Obsolete: always none.
    Ref<GameObject> get_lastSelectedGameObject() { return nullptr; }

    void RefreshModules();
    void SetSelectedGameObject(Ref<GameObject> selected, Ref<UIEventInfo> pointer);
    void SetSelectedGameObject(Ref<GameObject> selected);
    void RaycastAll(Ref<PointerEventInfo> eventInfo, Ref<ResultList> raycastResults);
    // Negative when `a` comes first: camera depth, raycaster priorities, sorting layer and order,
    // depth, then nearer, then lower index (NaN before every number).
    static int32_t CompareRaycastResults(const RaycastResult& a, const RaycastResult& b);
    bool IsPointerOverObject();
    bool IsPointerOverObject(int32_t pointerId);

    void OnEnable() override;
    void OnDisable() override;
    virtual void Update();
    virtual void OnApplicationFocus(bool hasFocus);
    Ref<System::String> ToString() override;

private:
    friend struct scriptrt::Reflect<EventSystem>;
    void TickAllModules();
    void SwitchModule(Ref<InputModuleBase> module);

    Ref<ModuleList> m_SystemInputModules;
    Ref<InputModuleBase> m_CurrentInputModule;
    Ref<GameObject> m_FirstSelected;
    bool m_SendNavigationEvents;
    int32_t m_DragThreshold;
    Ref<GameObject> m_CurrentSelected;
    bool m_Paused;
    bool m_SelectionGuard;
    Ref<UIEventInfo> m_DummyData;
};
} // namespace QuellinEngine::EventSystems
