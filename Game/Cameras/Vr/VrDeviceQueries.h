#pragma once
// VrDeviceQueries: static look-ups over the VR runtime and the controller plug-in: the tracked
// controller object of a device index, a hand number from a hand name (1 "left", 2 "right", 0
// anything else), whether an object is a given hand's controller, and the transform of the
// plug-in's controller manager.
//
//     if (VrDeviceQueries::IsHandController(hit, VrDeviceQueries::HandFromName("Right"_s))) ...
//
// Queries that find nothing give null, 0 or false. Main thread only.
#include <cstdint>

#include "Kits/Packages/VrController/VrController.h"
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
using scriptrt::Ref;

class VrDeviceQueries : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(VrDeviceQueries, QuellinEngine::CodeBehaviour);

public:
    static Ref<VrController::VrTrackedObject> ControllerForDevice(int32_t index);
    static Ref<VrController::VrTrackedObject> TrackedObjectForIndex(int32_t index);
    static int32_t HandFromName(Ref<System::String> name);
    static bool IsHandController(Ref<QuellinEngine::GameObject> object, int32_t hand);
    static Ref<QuellinEngine::Transform> PluginObjectTransform();
    static Ref<QuellinEngine::Transform> PluginObjectTransformAgain() { return PluginObjectTransform(); }
};
} // namespace Game
