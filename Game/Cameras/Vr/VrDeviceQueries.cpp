#include "Game/Cameras/Vr/VrDeviceQueries.h"

#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using VrController::VrControllerManager;
using VrController::VrTrackedObject;

Ref<VrTrackedObject> VrDeviceQueries::ControllerForDevice(int32_t index)
{
    if (!VrController::VrSystemInfo::IsPresent() ||
        VrController::VrSystemInfo::GetDeviceClass(index) != VrController::VrDeviceClass::kController)
        return nullptr;
    return TrackedObjectForIndex(index);
}

Ref<VrTrackedObject> VrDeviceQueries::TrackedObjectForIndex(int32_t index)
{
    Ref<scriptrt::Array<Ref<VrTrackedObject>>> all = QuellinEngine::Object::FindObjectsOfType<VrTrackedObject>();
    for (int32_t i = 0; all != nullptr && i < all->get_Length(); ++i)
        if ((*all)[i] != nullptr && (*all)[i]->index == index)
            return (*all)[i];
    return nullptr;
}

int32_t VrDeviceQueries::HandFromName(Ref<System::String> name)
{
    if (name == nullptr)
        return 0;
    Ref<System::String> lower = name->ToLower();
    if (lower == "left"_s)
        return 1;
    if (lower == "right"_s)
        return 2;
    return 0;
}

bool VrDeviceQueries::IsHandController(Ref<GameObject> object, int32_t hand)
{
    if (hand != 1 && hand != 2)
        return false;
    Ref<VrControllerManager> manager = QuellinEngine::Object::FindObjectOfType<VrControllerManager>();
    if (manager == nullptr)
        return false;
    // Engine equality: a destroyed controller equals null, and so does a destroyed argument.
    const Ref<GameObject>& stored = hand == 2 ? manager->right : manager->left;
    if (stored == nullptr || object == nullptr)
        return stored == nullptr && object == nullptr;
    return stored.object() == object.object();
}

Ref<QuellinEngine::Transform> VrDeviceQueries::PluginObjectTransform()
{
    Ref<VrControllerManager> manager = QuellinEngine::Object::FindObjectOfType<VrControllerManager>();
    return manager != nullptr ? manager->get_transform() : nullptr;
}
} // namespace Game

SCRIPT_REFLECT(Game::VrDeviceQueries, "Game", SCRIPT_METHOD(ControllerForDevice), SCRIPT_METHOD(TrackedObjectForIndex),
               SCRIPT_METHOD(HandFromName), SCRIPT_METHOD(IsHandController), SCRIPT_METHOD(PluginObjectTransform),
               SCRIPT_METHOD(PluginObjectTransformAgain));
