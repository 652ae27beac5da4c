#pragma once
// ControllerItemHolder: on the rig's second controller (`controllerB` of VrRigController). It
// carries an item in that hand (parented to the controller at a tiny uniform scale) and plays
// haptic pulses on the controller for HUD messages and notices.
//
//     holder->Attach(panel->get_transform());   // keeps the panel's local values, then scales it
//     holder->Pulse(3, 2000);                   // three 2 ms pulses on three consecutive frames
//
// At start it takes the controller's device; in a running battle (scene mode 5) it looks for the
// first loaded object of `itemTypeName` every 0.1 s and attaches it once it exists, on the main
// scene (mode 4) it attaches `attachedItem` at once. Without a tracked device no pulse plays.
// Main thread only.
#include <cstdint>

#include "Kits/Packages/VrController/VrController.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"

namespace Game
{
using scriptrt::Ref;

class ControllerItemHolder : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ControllerItemHolder, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kSearchInterval = 0.1f;

    // ---- Fields, in declaration order ----
    Ref<QuellinEngine::GameObject> attachedItem;
    Ref<QuellinEngine::GameObject> heldController;
    bool itemAttached;
    Ref<QuellinEngine::Component> cachedComponent;
    Ref<VrController::VrControllerDevice> hapticDevice;
    float itemScale;
    // Scene data: the class names of the cached component and of the item looked for in battle.
    Ref<System::String> cachedComponentType;
    Ref<System::String> itemTypeName;

    void ctor() { itemScale = 0.0003f; }
    void Start();
    void Initialize();

    void Attach(Ref<QuellinEngine::Transform> item);
    void Pulse(int32_t count, int32_t durationMicros);
    Ref<System::Collections::IEnumerator> AttachRoutine(float wait);
    Ref<System::Collections::IEnumerator> PulseRoutine(int32_t count, int32_t durationMicros);

private:
    Ref<QuellinEngine::GameObject> FindItem();
};
} // namespace Game
