#include "Classes/VrControllerFeed.h"

#include "Kits/Packages/VrController/VrJoystickFeed.h"
#include "Runtime/Player/VR/VRDevice.h"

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
}
} // namespace

void InstallVrControllerFeed()
{
    SetVRControllerListener(&FeedControllers);
}
