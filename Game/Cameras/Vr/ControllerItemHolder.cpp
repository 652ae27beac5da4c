#include "Game/Cameras/Vr/ControllerItemHolder.h"

#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/WaitForEndOfFrame.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using VrController::VrTrackedObject;

void ControllerItemHolder::Start()
{
    if (cachedComponentType != nullptr)
        cachedComponent = get_gameObject()->GetComponent(cachedComponentType);
    Initialize();
}

void ControllerItemHolder::Initialize()
{
    heldController = VrRigController::get_Instance()->controllerB;
    hapticDevice = nullptr;
    if (heldController != nullptr)
        if (Ref<VrTrackedObject> tracked = heldController->GetComponent<VrTrackedObject>())
            hapticDevice = VrController::VrControllerInput::Device(tracked->index);
    const int32_t mode = PlatformModeHolder::get_Instance()->get_Mode();
    if (mode == VrSceneMode::kBattle)
        StartCoroutine(AttachRoutine(kSearchInterval));
    else if (mode == VrSceneMode::kMainScene && attachedItem != nullptr)
        Attach(attachedItem->get_transform());
}

void ControllerItemHolder::Attach(Ref<Transform> item)
{
    if (item == nullptr || heldController == nullptr)
        return;
    item->SetParent(heldController->get_transform(), false);
    item->set_localScale(Vector3{itemScale, itemScale, itemScale});
}

Ref<GameObject> ControllerItemHolder::FindItem()
{
    if (itemTypeName == nullptr)
        return nullptr;
    Ref<System::Type> type = System::Type::GetType(itemTypeName);
    if (type == nullptr)
        return nullptr;
    Ref<QuellinEngine::Component> found =
        scriptrt::Cast<QuellinEngine::Component>(QuellinEngine::Object::FindObjectOfType(type));
    return found != nullptr ? found->get_gameObject() : nullptr;
}

Ref<System::Collections::IEnumerator> ControllerItemHolder::AttachRoutine(float wait)
{
    co_yield QuellinEngine::WaitForSeconds::New(wait);
    if (heldController != nullptr && heldController->get_activeInHierarchy() && !itemAttached)
    {
        Ref<GameObject> item = FindItem();
        if (item == nullptr)
        {
            StartCoroutine(AttachRoutine(kSearchInterval));
            co_return;
        }
        attachedItem = item;
        Attach(item->get_transform());
        itemAttached = true;
        co_return;
    }
    StartCoroutine(AttachRoutine(kSearchInterval));
}

void ControllerItemHolder::Pulse(int32_t count, int32_t durationMicros)
{
    if (hapticDevice != nullptr)
        StartCoroutine(PulseRoutine(count, durationMicros));
}

Ref<System::Collections::IEnumerator> ControllerItemHolder::PulseRoutine(int32_t count, int32_t durationMicros)
{
    while (count-- > 0)
    {
        hapticDevice->TriggerHapticPulse(static_cast<uint16_t>(durationMicros), VrController::VrButton::kPad);
        co_yield QuellinEngine::WaitForEndOfFrame::New();
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::ControllerItemHolder, "Game", SCRIPT_FIELD(attachedItem), SCRIPT_FIELD(heldController),
               SCRIPT_FIELD(itemAttached), SCRIPT_FIELD(cachedComponent), SCRIPT_FIELD(hapticDevice),
               SCRIPT_FIELD(itemScale), SCRIPT_FIELD(cachedComponentType), SCRIPT_FIELD(itemTypeName),
               SCRIPT_METHOD(Initialize), SCRIPT_METHOD(Attach), SCRIPT_METHOD(Pulse), SCRIPT_METHOD(AttachRoutine),
               SCRIPT_METHOD(PulseRoutine));
