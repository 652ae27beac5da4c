#include "Classes/VrControllerFeed.h"

#include "Kits/Packages/VrController/VrJoystickFeed.h"
#include "Runtime/Player/VR/VRDevice.h"
#include "Runtime/Player/VR/VRNodeTracker.h"

namespace
{
static_assert(VRControllerRecord::kNoAxisValue == VrController::VrJoystickFeed::kNoAxis,
              "the device's and the package's axis value of none agree");

void FeedControllers(const VRControllerRecord* records, int32_t count)
{
    VrController::VrJoystickFrame frames[VrController::VrInputSource::kMaxDevices];
    int32_t n = 0;
    for (; n < count && n < VrController::VrInputSource::kMaxDevices; ++n)
        frames[n] = VrController::VrJoystickFrame{records[n].name, records[n].axes, VRControllerRecord::kAxisCount,
                                                  records[n].buttons, VRControllerRecord::kButtonCount};
    VrController::VrJoystickFeed::Apply(VrController::VrInputSource::Get(), frames, n);
    // The controllers' poses: the device's hand nodes, tracked this frame before its controllers
    // were asked.
    const VRDevice* device = GetVRDevice();
    const VRNodeTracker* tracker = device != nullptr ? device->GetNodeTracker() : nullptr;
    if (tracker == nullptr)
        return;
    for (const char* hand : {VRNodeTracker::kLeftHand, VRNodeTracker::kRightHand})
        if (const VRNodeTracker::Pose* node = tracker->FindNode(hand))
        {
            const float position[3] = {node->position.x, node->position.y, node->position.z};
            const float rotation[4] = {node->rotation.x, node->rotation.y, node->rotation.z, node->rotation.w};
            VrController::VrJoystickFeed::ApplyNodePose(VrController::VrInputSource::Get(), hand, position, rotation);
        }
}
} // namespace

void InstallVrControllerFeed()
{
    SetVRControllerListener(&FeedControllers);
}
