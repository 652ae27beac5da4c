// Device queries over the controller plug-in, and the controller item holder: attaching items,
// the search in a running battle until the item exists, and haptic pulses frame by frame.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/Cameras/Vr/ControllerItemHolder.h"
#include "Game/Cameras/Vr/Tests/VrFixture.h"
#include "Game/Cameras/Vr/VrDeviceQueries.h"
#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

namespace VrTest
{
using Game::ControllerItemHolder;
using Game::VrDeviceQueries;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using VrController::VrInputSource;
using VrController::VrPulse;
using VrController::VrTrackedObject;

// The item a running battle's holder looks for.
class HeldPanel : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HeldPanel, QuellinEngine::CodeBehaviour);
};

class VrDevices : public VrScene
{
protected:
    Ref<ControllerItemHolder> AddHolder()
    {
        Ref<ControllerItemHolder> holder = right->AddComponent<ControllerItemHolder>();
        holder->itemTypeName = "VrTest.HeldPanel"_s;
        holder->cachedComponentType = "VrController.VrLaserPointer"_s;
        return holder;
    }
};

TEST_F(VrDevices, HandNamesAndControllerLookups)
{
    struct NameCase
    {
        const char* text;
        int32_t hand;
    };
    for (const NameCase& c : {NameCase{"left", 1}, {"LEFT", 1}, {"Right", 2}, {"right ", 0}, {"", 0}, {"both", 0}})
        EXPECT_EQ(VrDeviceQueries::HandFromName(System::String::FromUTF8(c.text)), c.hand) << c.text;
    EXPECT_EQ(VrDeviceQueries::HandFromName(nullptr), 0);

    // Without a controller manager nothing is a hand controller.
    Ref<GameObject> loose = GameObject::New("Loose"_s);
    EXPECT_FALSE(VrDeviceQueries::IsHandController(loose, 1));
    EXPECT_EQ(VrDeviceQueries::PluginObjectTransform(), nullptr);

    Build(0);
    EXPECT_TRUE(VrDeviceQueries::IsHandController(left, 1));
    EXPECT_TRUE(VrDeviceQueries::IsHandController(right, 2));
    EXPECT_FALSE(VrDeviceQueries::IsHandController(right, 1));
    EXPECT_FALSE(VrDeviceQueries::IsHandController(left, 3));
    EXPECT_FALSE(VrDeviceQueries::IsHandController(loose, 2));
    ASSERT_NE(VrDeviceQueries::PluginObjectTransform(), nullptr);
    EXPECT_EQ(VrDeviceQueries::PluginObjectTransform()->get_gameObject()->get_name()->ToUTF8(), "Controllers");
    EXPECT_EQ(VrDeviceQueries::PluginObjectTransformAgain().object(),
              VrDeviceQueries::PluginObjectTransform().object());

    // The tracked objects carry the runtime's indices; only controller-class devices count.
    EXPECT_EQ(VrDeviceQueries::TrackedObjectForIndex(kRightDevice)->get_gameObject().object(), right.object());
    EXPECT_EQ(VrDeviceQueries::ControllerForDevice(kLeftDevice)->get_gameObject().object(), left.object());
    EXPECT_EQ(VrDeviceQueries::TrackedObjectForIndex(9), nullptr);
    VrInputSource::Get().SetDeviceClass(kLeftDevice, VrController::VrDeviceClass::kHeadset);
    EXPECT_EQ(VrDeviceQueries::ControllerForDevice(kLeftDevice), nullptr);
    VrInputSource::Get().SetSystemPresent(false);
    EXPECT_EQ(VrDeviceQueries::ControllerForDevice(kRightDevice), nullptr);
    EXPECT_NE(VrDeviceQueries::TrackedObjectForIndex(kRightDevice), nullptr);

    // A destroyed controller equals null.
    QuellinEngine::Object::DestroyImmediate(left);
    EXPECT_FALSE(VrDeviceQueries::IsHandController(loose, 1));
}

TEST_F(VrDevices, PulsesPlayOnConsecutiveFramesOnlyWithADevice)
{
    Build(0);
    Ref<ControllerItemHolder> holder = AddHolder();
    Step();
    ASSERT_NE(holder->hapticDevice, nullptr);
    EXPECT_NE(holder->cachedComponent, nullptr);
    VrInputSource::Get().TakePulses();

    holder->Pulse(3, 2000);
    for (int frame = 0; frame < 5; ++frame)
        Step();
    const std::vector<VrPulse> pulses = VrInputSource::Get().TakePulses();
    ASSERT_EQ(pulses.size(), 3u);
    for (size_t i = 0; i < pulses.size(); ++i)
    {
        EXPECT_EQ(pulses[i].device, kRightDevice);
        EXPECT_EQ(pulses[i].microseconds, 2000);
        EXPECT_EQ(pulses[i].axis, VrController::VrButton::kPad);
        EXPECT_EQ(pulses[i].frame, pulses[0].frame + int32_t(i));
    }
    holder->Pulse(0, 2000);
    Step();
    EXPECT_TRUE(VrInputSource::Get().TakePulses().empty());

    // No tracked device at start: no device, nothing played.
    right->GetComponent<VrTrackedObject>()->index = -1;
    holder->Initialize();
    EXPECT_EQ(holder->hapticDevice, nullptr);
    holder->Pulse(3, 2000);
    Step();
    EXPECT_TRUE(VrInputSource::Get().TakePulses().empty());
}

TEST_F(VrDevices, InABattleTheItemIsAttachedAtTheFirstCheckAfterItAppears)
{
    Build(Game::VrSceneMode::kBattle);
    Ref<ControllerItemHolder> holder = AddHolder();
    Step();
    // Two seconds without the item: the holder keeps looking.
    for (int frame = 0; frame < 100; ++frame)
        Step();
    EXPECT_FALSE(holder->itemAttached);
    Ref<GameObject> panel = GameObject::New("Panel"_s);
    panel->AddComponent<HeldPanel>();
    panel->get_transform()->set_position(Vector3{500, 0, 0});
    const float appeared = QuellinEngine::Time::get_time();
    int frames = 0;
    while (!holder->itemAttached && frames < 20)
    {
        Step();
        ++frames;
    }
    ASSERT_TRUE(holder->itemAttached);
    EXPECT_LE(QuellinEngine::Time::get_time() - appeared, 0.1f + 1e-3f);
    EXPECT_EQ(holder->attachedItem.object(), panel.object());
    EXPECT_EQ(panel->get_transform()->get_parent().object(), right->get_transform().object());
    // Its local values are kept (500 local units out), then it is made tiny.
    EXPECT_FLOAT_EQ(panel->get_transform()->get_localPosition().x, 500);
    EXPECT_FLOAT_EQ(panel->get_transform()->get_localScale().x, 0.0003f);
}

TEST_F(VrDevices, OnlyTheMainSceneAttachesItsItemAtStart)
{
    for (const int32_t mode : {0, 2, 3, 4})
    {
        SCOPED_TRACE(mode);
        Build(mode);
        Ref<GameObject> item = GameObject::New("Item"_s);
        Ref<ControllerItemHolder> holder = right->AddComponent<ControllerItemHolder>();
        holder->attachedItem = item;
        Step();
        const bool attached = item->get_transform()->get_parent() != nullptr;
        EXPECT_EQ(attached, mode == Game::VrSceneMode::kMainScene);
        // Attach works in every mode when called.
        Ref<GameObject> other = GameObject::New("Other"_s);
        holder->Attach(other->get_transform());
        EXPECT_EQ(other->get_transform()->get_parent().object(), right->get_transform().object());
        EXPECT_FLOAT_EQ(other->get_transform()->get_localScale().y, 0.0003f);
        TearDown();
        SetUp();
    }
}
} // namespace VrTest

SCRIPT_REFLECT(VrTest::HeldPanel, "VrTest");
