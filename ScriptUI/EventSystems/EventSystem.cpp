#include "ScriptUI/EventSystems/EventSystem.h"

#include <cmath>
#include <string>

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/DisallowMultipleComponent.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptAPI/SortingLayer.h"
#include "ScriptAPI/SystemInfo.h"
#include "ScriptUI/EventSystems/EventDispatch.h"
#include "ScriptUI/EventSystems/InputModules.h"
#include "ScriptUI/EventSystems/RaycasterBase.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::EventSystems
{
namespace
{

// Negative when `a` comes first among values where smaller leads; NaN leads every number.
int32_t CompareAscending(float a, float b)
{
    const bool aNaN = std::isnan(a), bNaN = std::isnan(b);
    if (aNaN || bNaN)
        return aNaN == bNaN ? 0 : (aNaN ? -1 : 1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Higher first.
int32_t CompareDescending(int32_t a, int32_t b)
{
    return a > b ? -1 : (a < b ? 1 : 0);
}
} // namespace

EventSystem::Statics& EventSystem::S()
{
    static Statics statics;
    return statics;
}

void EventSystem::ctor()
{
    m_SystemInputModules = ModuleList::New();
    m_SendNavigationEvents = true;
    m_DragThreshold = 5;
}

void EventSystem::RefreshModules()
{
    GetComponents<InputModuleBase>(m_SystemInputModules);
    for (int32_t i = m_SystemInputModules->get_Count() - 1; i >= 0; --i)
    {
        Ref<InputModuleBase> module = m_SystemInputModules->get_Item(i);
        if (!Alive(module) || !module->IsActive())
            m_SystemInputModules->RemoveAt(i);
    }
}

void EventSystem::SetSelectedGameObject(Ref<GameObject> selected, Ref<UIEventInfo> pointer)
{
    if (m_SelectionGuard)
    {
        const std::string name = Alive(selected) ? selected->get_name()->ToUTF8() : std::string("nothing");
        Debug::LogError(
            System::String::FromUTF8("Selecting " + name + " was refused: a selection change is already in progress"));
        return;
    }
    m_SelectionGuard = true;
    if (!QuellinEngine::Object::op_Equality(selected, m_CurrentSelected))
    {
        EventDispatch::Execute<IDeselectReceiver>(m_CurrentSelected, pointer, EventDispatch::get_deselectDispatch());
        m_CurrentSelected = selected;
        EventDispatch::Execute<ISelectReceiver>(m_CurrentSelected, pointer, EventDispatch::get_selectDispatch());
    }
    m_SelectionGuard = false;
}

void EventSystem::SetSelectedGameObject(Ref<GameObject> selected)
{
    if (m_DummyData.object() == nullptr)
        m_DummyData = UIEventInfo::New(Ref<EventSystem>(this));
    SetSelectedGameObject(selected, m_DummyData);
}

int32_t EventSystem::CompareRaycastResults(const RaycastResult& a, const RaycastResult& b)
{
    // A result without a live raycaster (hand-made, or its raycaster destroyed) has no priorities.
    if (!QuellinEngine::Object::op_Equality(a.module, b.module) && Alive(a.module) && Alive(b.module))
    {
        Ref<Camera> aCamera = a.module->get_eventCamera();
        Ref<Camera> bCamera = b.module->get_eventCamera();
        if (Alive(aCamera) && Alive(bCamera) && aCamera->get_depth() != bCamera->get_depth())
            return aCamera->get_depth() < bCamera->get_depth() ? 1 : -1;
        if (int32_t c = CompareDescending(a.module->get_sortOrderPriority(), b.module->get_sortOrderPriority()))
            return c;
        if (int32_t c = CompareDescending(a.module->get_renderOrderPriority(), b.module->get_renderOrderPriority()))
            return c;
    }
    if (a.sortingLayer != b.sortingLayer)
        return CompareDescending(SortingLayer::GetLayerValueFromID(a.sortingLayer),
                                 SortingLayer::GetLayerValueFromID(b.sortingLayer));
    if (a.sortingOrder != b.sortingOrder)
        return CompareDescending(a.sortingOrder, b.sortingOrder);
    if (a.depth != b.depth)
        return CompareDescending(a.depth, b.depth);
    if (int32_t c = CompareAscending(a.distance, b.distance))
        return c;
    return CompareAscending(a.index, b.index);
}

void EventSystem::RaycastAll(Ref<PointerEventInfo> eventInfo, Ref<ResultList> raycastResults)
{
    raycastResults->Clear();
    Ref<RaycasterRegistry::RaycasterList> raycasters = RaycasterRegistry::All();
    for (int32_t i = 0; i < raycasters->get_Count(); ++i)
    {
        Ref<RaycasterBase> raycaster = raycasters->get_Item(i);
        if (!Alive(raycaster) || !raycaster->IsActive())
            continue;
        raycaster->Raycast(eventInfo, raycastResults);
    }
    raycastResults->Sort([](const RaycastResult& a, const RaycastResult& b) { return CompareRaycastResults(a, b); });
}

bool EventSystem::IsPointerOverObject()
{
    return IsPointerOverObject(PointerModuleBase::kMouseLeftId);
}

bool EventSystem::IsPointerOverObject(int32_t pointerId)
{
    if (m_CurrentInputModule.object() == nullptr)
        return false;
    return m_CurrentInputModule->IsPointerOverObject(pointerId);
}

void EventSystem::OnEnable()
{
    UIComponentBase::OnEnable();
    if (S().s_Current.object() == nullptr)
        S().s_Current = Ref<EventSystem>(this);
}

void EventSystem::OnDisable()
{
    if (m_CurrentInputModule.object() != nullptr)
    {
        m_CurrentInputModule->Deactivate();
        m_CurrentInputModule = nullptr;
    }
    if (S().s_Current.object() == this)
        S().s_Current = nullptr;
    UIComponentBase::OnDisable();
}

void EventSystem::TickAllModules()
{
    for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
    {
        Ref<InputModuleBase> module = m_SystemInputModules->get_Item(i);
        if (Alive(module))
            module->Tick();
    }
}

void EventSystem::SwitchModule(Ref<InputModuleBase> module)
{
    if (QuellinEngine::Object::op_Equality(module, m_CurrentInputModule))
        return;
    if (m_CurrentInputModule.object() != nullptr)
        m_CurrentInputModule->Deactivate();
    if (module.object() != nullptr)
        module->Activate();
    m_CurrentInputModule = module;
}

void EventSystem::Update()
{
    if (S().s_Current.object() != this || m_Paused)
        return;
    TickAllModules();
    bool changed = false;
    for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
    {
        Ref<InputModuleBase> module = m_SystemInputModules->get_Item(i);
        if (module->IsSupported() && module->WantsActivation())
        {
            if (!QuellinEngine::Object::op_Equality(m_CurrentInputModule, module))
            {
                SwitchModule(module);
                changed = true;
            }
            break;
        }
    }
    if (m_CurrentInputModule.object() == nullptr)
    {
        for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
        {
            Ref<InputModuleBase> module = m_SystemInputModules->get_Item(i);
            if (module->IsSupported())
            {
                SwitchModule(module);
                return;
            }
        }
    }
    if (!changed && m_CurrentInputModule.object() != nullptr)
        m_CurrentInputModule->Process();
}

void EventSystem::OnApplicationFocus(bool hasFocus)
{
    const int32_t family = int32_t(SystemInfo::get_operatingSystemFamily());
    if (family >= 1 && family <= 3)
        m_Paused = !hasFocus;
}

Ref<System::String> EventSystem::ToString()
{
    std::string text = "<b>Selected:</b>" +
                       (Alive(m_CurrentSelected) ? m_CurrentSelected->get_name()->ToUTF8() : std::string()) + "\n\n\n";
    text += m_CurrentInputModule.object() != nullptr ? m_CurrentInputModule->ToString()->ToUTF8()
                                                     : std::string("No input module is current");
    return System::String::FromUTF8(text);
}
} // namespace QuellinEngine::EventSystems

SCRIPT_REFLECT(
    QuellinEngine::EventSystems::EventSystem, "QuellinEngine.EventSystems", SCRIPT_PRIVATE_STATIC_FIELD(s_Current),
    SCRIPT_PRIVATE_FIELD(m_SystemInputModules), SCRIPT_PRIVATE_FIELD(m_CurrentInputModule),
    SCRIPT_PRIVATE_FIELD(m_FirstSelected, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "m_Selected"_s)),
    SCRIPT_PRIVATE_FIELD(m_SendNavigationEvents, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_DragThreshold, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_CurrentSelected), SCRIPT_PRIVATE_FIELD(m_Paused), SCRIPT_PRIVATE_FIELD(m_SelectionGuard),
    SCRIPT_PRIVATE_FIELD(m_DummyData), SCRIPT_PROPERTY(current), SCRIPT_PROPERTY(navigationEventsEnabled),
    SCRIPT_PROPERTY(dragThreshold), SCRIPT_PROPERTY(initialSelection), SCRIPT_PROPERTY(currentModule),
    SCRIPT_PROPERTY(currentSelectedGameObject), SCRIPT_PROPERTY(isSelecting), SCRIPT_PROPERTY(lastSelectedGameObject),
    SCRIPT_METHOD(RefreshModules),
    SCRIPT_METHOD_SIG(SetSelectedGameObject, void(scriptrt::Ref<QuellinEngine::GameObject>,
                                                  scriptrt::Ref<QuellinEngine::EventSystems::UIEventInfo>)),
    SCRIPT_METHOD_SIG(SetSelectedGameObject, void(scriptrt::Ref<QuellinEngine::GameObject>)), SCRIPT_METHOD(RaycastAll),
    SCRIPT_METHOD_SIG(IsPointerOverObject, bool()), SCRIPT_METHOD_SIG(IsPointerOverObject, bool(int32_t)),
    SCRIPT_METHOD(Update), SCRIPT_METHOD(OnApplicationFocus), SCRIPT_ATTR(QuellinEngine::DisallowMultipleComponent));
