#include "ScriptUI/EventSystems/EventInfo.h"

#include <string>

#include "ScriptAPI/Camera.h"
#include "ScriptUI/EventSystems/EventSystem.h"
#include "ScriptUI/EventSystems/InputModules.h"
#include "ScriptUI/EventSystems/RaycasterBase.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::EventSystems
{
namespace
{

std::string Utf8(const Ref<System::String>& text)
{
    return text.object() == nullptr ? std::string("null") : text->ToUTF8();
}

template<class T>
std::string TextOf(const Ref<T>& object)
{
    return object.object() == nullptr ? std::string("null") : Utf8(object->ToString());
}

template<class V>
std::string TextOfValue(const V& value)
{
    return Utf8(value.ToString());
}

std::string Number(double value)
{
    std::string text = std::to_string(value);
    return text;
}
} // namespace

bool RaycastResult::IsValid() const
{
    return Alive(module) && Alive(m_GameObject);
}

void RaycastResult::Clear()
{
    *this = RaycastResult{};
    worldNormal = Vector3{0, 1, 0};
}

Ref<System::String> RaycastResult::ToString() const
{
    if (!IsValid())
        return System::String::Empty();
    std::string text = "Name: " + TextOf(m_GameObject) + "\n";
    text += "module: " + TextOf(module) + "\n";
    text += "distance: " + Number(distance) + "\n";
    text += "index: " + Number(index) + "\n";
    text += "depth: " + std::to_string(depth) + "\n";
    text += "worldNormal: " + TextOfValue(worldNormal) + "\n";
    text += "worldPosition: " + TextOfValue(worldPosition) + "\n";
    text += "screenPosition: " + TextOfValue(screenPosition) + "\n";
    text += "module.sortOrderPriority: " + std::to_string(module->get_sortOrderPriority()) + "\n";
    text += "module.renderOrderPriority: " + std::to_string(module->get_renderOrderPriority()) + "\n";
    text += "sortingLayer: " + std::to_string(sortingLayer) + "\n";
    text += "sortingOrder: " + std::to_string(sortingOrder);
    return System::String::FromUTF8(text);
}

Ref<InputModuleBase> UIEventInfo::get_currentModule()
{
    return m_EventSystem->get_currentModule();
}

Ref<GameObject> UIEventInfo::get_selectedObject()
{
    return m_EventSystem->get_currentSelectedGameObject();
}

void UIEventInfo::set_selectedObject(Ref<GameObject> value)
{
    m_EventSystem->SetSelectedGameObject(value, Ref<UIEventInfo>(this));
}

void PointerEventInfo::ctor(Ref<EventSystem> eventSystem)
{
    UIEventInfo::ctor(eventSystem);
    hovered = ObjectList::New();
    pointerId = -1;
    position = delta = pressPosition = scrollDelta = Vector2{0, 0};
    worldPosition = worldNormal = Vector3{0, 0, 0};
    lastClickTime = 0;
    clickCount = 0;
    clickEligible = false;
    applyDragThreshold = true;
    isDragging = false;
    button = PointerButton::Left;
    pointerCurrentRaycast.Clear();
    pointerPressRaycast.Clear();
}

void PointerEventInfo::set_pointerPress(Ref<GameObject> value)
{
    if (QuellinEngine::Object::op_Equality(m_PointerPress, value))
        return;
    previousPress = m_PointerPress;
    m_PointerPress = value;
}

namespace
{
Ref<Camera> CameraOf(const RaycastResult& result)
{
    if (!Alive(result.module))
        return nullptr;
    return result.module->get_eventCamera();
}
} // namespace

Ref<Camera> PointerEventInfo::get_enterEventCamera()
{
    return CameraOf(pointerCurrentRaycast);
}

Ref<Camera> PointerEventInfo::get_pressEventCamera()
{
    return CameraOf(pointerPressRaycast);
}

Ref<System::String> PointerEventInfo::ToString()
{
    std::string text = "<b>Position</b>: " + TextOfValue(position) + "\n";
    text += "<b>delta</b>: " + TextOfValue(delta) + "\n";
    text += std::string("<b>clickEligible</b>: ") + (clickEligible ? "True" : "False") + "\n";
    text += "<b>pointerEnter</b>: " + TextOf(pointerEnter) + "\n";
    text += "<b>pointerPress</b>: " + TextOf(m_PointerPress) + "\n";
    text += "<b>previousPress</b>: " + TextOf(previousPress) + "\n";
    text += "<b>pointerDrag</b>: " + TextOf(pointerDrag) + "\n";
    text += std::string("<b>applyDragThreshold</b>: ") + (applyDragThreshold ? "True" : "False") + "\n";
    text += "<b>Current Raycast:</b>\n" + Utf8(pointerCurrentRaycast.ToString()) + "\n";
    text += "<b>Press Raycast:</b>\n" + Utf8(pointerPressRaycast.ToString());
    return System::String::FromUTF8(text);
}
} // namespace QuellinEngine::EventSystems

SCRIPT_REFLECT(QuellinEngine::EventSystems::RaycastResult, "QuellinEngine.EventSystems", SCRIPT_FIELD(m_GameObject),
               SCRIPT_FIELD(module), SCRIPT_FIELD(distance), SCRIPT_FIELD(index), SCRIPT_FIELD(depth),
               SCRIPT_FIELD(sortingLayer), SCRIPT_FIELD(sortingOrder), SCRIPT_FIELD(worldPosition),
               SCRIPT_FIELD(worldNormal), SCRIPT_FIELD(screenPosition), SCRIPT_PROPERTY(gameObject),
               SCRIPT_METHOD(IsValid), SCRIPT_METHOD(Clear));
SCRIPT_REFLECT(QuellinEngine::EventSystems::EventInfoBase, "QuellinEngine.EventSystems", SCRIPT_PRIVATE_FIELD(m_Used),
               SCRIPT_METHOD(Reset), SCRIPT_METHOD(Use), SCRIPT_METHOD(IsUsed), SCRIPT_PROPERTY(used));
SCRIPT_REFLECT(QuellinEngine::EventSystems::UIEventInfo, "QuellinEngine.EventSystems",
               SCRIPT_PRIVATE_FIELD(m_EventSystem), SCRIPT_PROPERTY(eventSystem), SCRIPT_PROPERTY(currentModule),
               SCRIPT_PROPERTY(selectedObject));
SCRIPT_REFLECT(QuellinEngine::EventSystems::AxisEventInfo, "QuellinEngine.EventSystems",
               SCRIPT_PRIVATE_FIELD(moveVector), SCRIPT_PRIVATE_FIELD(moveDirection), SCRIPT_PROPERTY(moveVector),
               SCRIPT_PROPERTY(moveDirection));
SCRIPT_REFLECT(QuellinEngine::EventSystems::PointerEventInfo, "QuellinEngine.EventSystems",
               SCRIPT_PRIVATE_FIELD(pointerEnter), SCRIPT_PRIVATE_FIELD(m_PointerPress),
               SCRIPT_PRIVATE_FIELD(previousPress), SCRIPT_PRIVATE_FIELD(rawPointerPress),
               SCRIPT_PRIVATE_FIELD(pointerDrag), SCRIPT_PRIVATE_FIELD(pointerCurrentRaycast),
               SCRIPT_PRIVATE_FIELD(pointerPressRaycast), SCRIPT_PRIVATE_FIELD(hovered),
               SCRIPT_PRIVATE_FIELD(clickEligible), SCRIPT_PRIVATE_FIELD(pointerId), SCRIPT_PRIVATE_FIELD(position),
               SCRIPT_PRIVATE_FIELD(delta), SCRIPT_PRIVATE_FIELD(pressPosition), SCRIPT_PRIVATE_FIELD(worldPosition),
               SCRIPT_PRIVATE_FIELD(worldNormal), SCRIPT_PRIVATE_FIELD(lastClickTime), SCRIPT_PRIVATE_FIELD(clickCount),
               SCRIPT_PRIVATE_FIELD(scrollDelta), SCRIPT_PRIVATE_FIELD(applyDragThreshold),
               SCRIPT_PRIVATE_FIELD(isDragging), SCRIPT_PRIVATE_FIELD(button), SCRIPT_PROPERTY(pointerEnter),
               SCRIPT_PROPERTY(pointerPress), SCRIPT_PROPERTY(previousPress), SCRIPT_PROPERTY(rawPointerPress),
               SCRIPT_PROPERTY(pointerDrag), SCRIPT_PROPERTY(pointerCurrentRaycast),
               SCRIPT_PROPERTY(pointerPressRaycast), SCRIPT_PROPERTY(hoveredObjects), SCRIPT_PROPERTY(clickEligible),
               SCRIPT_PROPERTY(pointerId), SCRIPT_PROPERTY(position), SCRIPT_PROPERTY(delta),
               SCRIPT_PROPERTY(pressPosition), SCRIPT_PROPERTY(worldPosition), SCRIPT_PROPERTY(worldNormal),
               SCRIPT_PROPERTY(lastClickTime), SCRIPT_PROPERTY(clickCount), SCRIPT_PROPERTY(scrollDelta),
               SCRIPT_PROPERTY(applyDragThreshold), SCRIPT_PROPERTY(isDragging), SCRIPT_PROPERTY(button),
               SCRIPT_METHOD(IsMoving), SCRIPT_METHOD(HasScrollDelta), SCRIPT_PROPERTY(enterEventCamera),
               SCRIPT_PROPERTY(pressEventCamera));
