#include "Game/Cameras/Vr/Tests/VrFixture.h"

#include <cstdio>

#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/Collider.h"
#include "scriptrt/Reflect.h"

namespace VrTest
{
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using VrController::VrInputSource;
using VrController::VrRole;

namespace
{
void Note(const std::string& entry)
{
    BattleTest::Trace().push_back(entry);
}
std::string F(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}
std::string NameOf(const Ref<GameObject>& object)
{
    return object == nullptr ? std::string("null") : object->get_name()->ToUTF8();
}
} // namespace

void RecordingActions::PlaceTargetMarker(bool keepHeight, Vector3 point)
{
    Note("actions.PlaceTargetMarker(" + std::to_string(keepHeight) + "," + F(point.x) + "," + F(point.z) + ")");
}
void RecordingActions::SetTeleportMarkerVisible(bool visible)
{
    Note("actions.SetTeleportMarkerVisible(" + std::to_string(visible) + ")");
}
void RecordingActions::MoveTeleportMarker(float x, float z)
{
    Note("actions.MoveTeleportMarker(" + F(x) + "," + F(z) + ")");
}
void RecordingActions::MoveRigTo(float x, float z)
{
    Note("actions.MoveRigTo(" + F(x) + "," + F(z) + ")");
}
void RecordingActions::OpenVrOptions()
{
    Note("actions.OpenVrOptions()");
}
void RecordingActions::ScrollList(float amount)
{
    Note("actions.ScrollList(" + F(amount) + ")");
}
void RecordingActions::OpenMenu()
{
    Note("actions.OpenMenu()");
}
void RecordingActions::ScrollFleetList(float distance)
{
    Note("actions.ScrollFleetList(" + F(distance) + ")");
}
void RecordingActions::SelectSlotObject(Ref<GameObject> slot)
{
    Note("actions.SelectSlotObject(" + NameOf(slot) + ")");
}
void RecordingActions::SetHandItemSide(Ref<GameObject> item, bool right)
{
    Note("actions.SetHandItemSide(" + NameOf(item) + "," + std::to_string(right) + ")");
}
void RecordingActions::ToggleHandItem(Ref<GameObject> item)
{
    Note("actions.ToggleHandItem(" + NameOf(item) + ")");
}
void RecordingActions::HideHandItem(Ref<GameObject> item)
{
    Note("actions.HideHandItem(" + NameOf(item) + ")");
}

void HoldReceiver::Up(bool repeat)
{
    Note("hold.Up(" + std::to_string(repeat) + ")");
}
void HoldReceiver::Down(bool repeat)
{
    Note("hold.Down(" + std::to_string(repeat) + ")");
}
void HoldReceiver::Right(bool repeat)
{
    Note("hold.Right(" + std::to_string(repeat) + ")");
}
void HoldReceiver::Left(bool repeat)
{
    Note("hold.Left(" + std::to_string(repeat) + ")");
}

void VrScene::SetUp()
{
    BattleScene::SetUp();
    VrInputSource::Get().Reset();
    manager->interactive = true;
    before.clear();
    Ref<scriptrt::Array<Ref<GameObject>>> all = QuellinEngine::Object::FindObjectsOfType<GameObject>();
    for (int32_t i = 0; i < all->get_Length(); ++i)
        before.insert((*all)[i]->GetInstanceID());
}

void VrScene::TearDown()
{
    Game::IVrSceneActions::S().actions = nullptr;
    rig = left = right = menu = flash = nullptr;
    head = nullptr;
    laser = nullptr;
    rigController = nullptr;
    module = nullptr;
    actions = nullptr;
    VrInputSource::Get().Reset();
    // Everything the test made goes, so no rig, module or collider of it lives on into the next.
    Ref<scriptrt::Array<Ref<GameObject>>> all = QuellinEngine::Object::FindObjectsOfType<GameObject>();
    for (int32_t i = 0; i < all->get_Length(); ++i)
    {
        Ref<GameObject> object = (*all)[i];
        if (object != nullptr && object != manager->get_gameObject() && !before.count(object->GetInstanceID()))
            QuellinEngine::Object::DestroyImmediate(object);
    }
    BattleScene::TearDown();
}

void VrScene::Build(int32_t mode, bool tracked)
{
    Game::PlatformModeHolder::get_Instance()->set_Mode(mode);
    actions = RecordingActions::New();
    Ref<GameObject> receiver = GameObject::New("Receiver"_s);
    receiver->AddComponent<HoldReceiver>();
    actions->receiver = receiver;
    Game::IVrSceneActions::S().actions = Ref<Game::IVrSceneActions>(actions);

    rig = GameObject::New("Rig"_s);
    Ref<GameObject> headObject = GameObject::New("Head"_s);
    headObject->get_transform()->SetParent(rig->get_transform(), false);
    headObject->get_transform()->set_localPosition(Vector3{0, 1.5f, 0});
    head = headObject->AddComponent<QuellinEngine::Camera>();
    left = GameObject::New("LeftHand"_s);
    right = GameObject::New("RightHand"_s);
    for (const Ref<GameObject>& hand : {left, right})
    {
        hand->get_transform()->SetParent(rig->get_transform(), false);
        hand->AddComponent<VrController::VrTrackedObject>();
    }
    laser = right->AddComponent<VrController::VrLaserPointer>();
    menu = GameObject::New("Menu"_s);
    menu->get_transform()->SetParent(headObject->get_transform(), false);
    flash = GameObject::New("Flash"_s);
    flash->get_transform()->SetParent(headObject->get_transform(), false);

    Ref<VrController::VrControllerManager> controllers =
        GameObject::New("Controllers"_s)->AddComponent<VrController::VrControllerManager>();
    controllers->left = left;
    controllers->right = right;

    rigController = GameObject::New("VrRig"_s)->AddComponent<Game::VrRigController>();
    rigController->rig = rig;
    rigController->controllerA = left;
    rigController->controllerB = right;
    rigController->headCamera = head;
    rigController->menuObject = menu;
    rigController->flashObject = flash;

    module = GameObject::New("VrInput"_s)->AddComponent<Game::VrPointerInputModule>();
    module->pointerOrigin = right;
    module->SetProcessedByEventSystem(false);

    VrInputSource& source = VrInputSource::Get();
    if (tracked)
    {
        source.SetSystemPresent(true);
        source.SetDeviceClass(kLeftDevice, VrController::VrDeviceClass::kController);
        source.SetDeviceClass(kRightDevice, VrController::VrDeviceClass::kController);
        source.AssignController(VrRole::Left, kLeftDevice);
        source.AssignController(VrRole::Right, kRightDevice);
        source.SetPose(VrRole::Left, VrController::VrPose{-0.2f, 1.0f, 0.3f});
        source.SetPose(VrRole::Right, VrController::VrPose{0.2f, 1.0f, 0.3f});
    }
    Step();
    BattleTest::Trace().clear();
}

std::vector<std::string> VrScene::Take(const std::string& prefix)
{
    return BattleTest::Starting(BattleTest::TakeTrace(), prefix);
}

Vector3 VrScene::PointerOrigin()
{
    return right->get_transform()->get_position();
}

Vector3 VrScene::AlongRay(float distance)
{
    return PointerOrigin() + right->get_transform()->get_forward() * distance;
}

Ref<GameObject> VrScene::Obstacle(const char* name, int32_t layer, float distance)
{
    Ref<GameObject> object = GameObject::New(System::String::FromUTF8(name));
    object->set_layer(layer);
    object->get_transform()->set_position(AlongRay(distance));
    object->AddComponent<QuellinEngine::CapsuleCollider>()->set_radius(1);
    return object;
}
} // namespace VrTest

SCRIPT_REFLECT(VrTest::RecordingActions, "VrTest", SCRIPT_FIELD(headingPanel), SCRIPT_FIELD(marker),
               SCRIPT_FIELD(listPanel), SCRIPT_FIELD(fleetMenu), SCRIPT_FIELD(fleetScreen), SCRIPT_FIELD(receiver),
               SCRIPT_IMPLEMENTS(Game::IVrSceneActions));
SCRIPT_REFLECT(VrTest::HoldReceiver, "VrTest", SCRIPT_METHOD(Up), SCRIPT_METHOD(Down), SCRIPT_METHOD(Right),
               SCRIPT_METHOD(Left));
