#pragma once
// A small VR scene over the battle manager's test scene: a rig (scale 1 unless a test says
// otherwise) with a head camera and two tracked controllers, the plug-in's controller manager,
// the rig controller, the pointer input module processing itself, a recording IVrSceneActions
// and a receiver of press-and-hold messages. Controller input is scripted through the plug-in's
// input source frame by frame; every call the scene actions and the hold receiver take lands in
// BattleTest::Trace() as text ("actions.OpenMenu()", "hold.Up(0)").
#include <set>
#include <string>
#include <vector>

#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/Cameras/Vr/IVrSceneActions.h"
#include "Game/Cameras/Vr/VrPointerInputModule.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "Kits/Packages/VrController/VrController.h"

namespace VrTest
{
using scriptrt::Ref;

class RecordingActions : public System::Object, public Game::IVrSceneActions
{
    SCRIPT_CLASS(RecordingActions, System::Object);

public:
    bool headingPanel, marker, listPanel, fleetMenu, fleetScreen;
    Ref<QuellinEngine::GameObject> receiver;

    void PlaceTargetMarker(bool keepHeight, QuellinEngine::Vector3 point) override;
    void SetTeleportMarkerVisible(bool visible) override;
    void MoveTeleportMarker(float x, float z) override;
    void MoveRigTo(float x, float z) override;
    void OpenVrOptions() override;
    void ScrollList(float amount) override;
    bool HeadingPanelShown() override { return headingPanel; }
    bool MarkerShown() override { return marker; }
    bool ListPanelShown() override { return listPanel; }
    Ref<QuellinEngine::GameObject> DirectionalReceiver() override { return receiver; }
    void OpenMenu() override;
    void ScrollFleetList(float distance) override;
    void SelectSlotObject(Ref<QuellinEngine::GameObject> slot) override;
    bool FleetMenuPresent() override { return fleetMenu; }
    bool FleetScreenPresent() override { return fleetScreen; }
    void SetHandItemSide(Ref<QuellinEngine::GameObject> item, bool right) override;
    void ToggleHandItem(Ref<QuellinEngine::GameObject> item) override;
    void HideHandItem(Ref<QuellinEngine::GameObject> item) override;
};

// The directional-command receiver: records "hold.<Direction>(0|1)".
class HoldReceiver : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HoldReceiver, QuellinEngine::CodeBehaviour);

public:
    void Up(bool repeat);
    void Down(bool repeat);
    void Right(bool repeat);
    void Left(bool repeat);
};

// Device indices the scripted runtime gives the two controllers.
constexpr int32_t kLeftDevice = 1;
constexpr int32_t kRightDevice = 2;

class VrScene : public BattleTest::BattleScene
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The scene in `mode`, its controllers tracked (or not), one frame run so every Start has run.
    void Build(int32_t mode, bool tracked = true);
    // One frame: the source's last state kept, `change` applied, then the engine frame.
    template<class F>
    void Step(F change, double seconds = 0.02)
    {
        VrController::VrInputSource::Get().BeginFrame();
        change(VrController::VrInputSource::Get());
        Frame(seconds);
    }
    void Step(double seconds = 0.02)
    {
        Step([](VrController::VrInputSource&) {}, seconds);
    }
    // The trace entries starting with `prefix`, taken out of the trace with everything else.
    std::vector<std::string> Take(const std::string& prefix);
    // The position the pointer's ray starts from, and a world point `distance` along it.
    QuellinEngine::Vector3 PointerOrigin();
    QuellinEngine::Vector3 AlongRay(float distance);
    // An object with a capsule collider (radius 1) on `layer`, `distance` along the ray.
    Ref<QuellinEngine::GameObject> Obstacle(const char* name, int32_t layer, float distance);

    static inline Ref<QuellinEngine::GameObject> rig;
    static inline Ref<QuellinEngine::Camera> head;
    static inline Ref<QuellinEngine::GameObject> left;
    static inline Ref<QuellinEngine::GameObject> right;
    static inline Ref<VrController::VrLaserPointer> laser;
    static inline Ref<Game::VrRigController> rigController;
    static inline Ref<Game::VrPointerInputModule> module;
    static inline Ref<RecordingActions> actions;
    static inline Ref<QuellinEngine::GameObject> menu;
    static inline Ref<QuellinEngine::GameObject> flash;

private:
    std::set<int32_t> before; // instance ids of the objects that were there before the test
};
} // namespace VrTest
