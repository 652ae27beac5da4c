#include "Game/ComputerOpponent/Tests/OpponentFixture.h"

#include "Generated/GameNames.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptAPI/Collider.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace OpponentTest
{
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
namespace Tags = Game::GameNames::State::Scene::Tags;

void FakeFog::ctor()
{
    hiddenBeyondX = 1e9f;
    hidden = System::Collections::Generic::List<Ref<Game::BattleUnit>>::New();
}

void OpponentScene::SetUp()
{
    // The unit scene makes its own tags only when none exist: these include the waypoint tag.
    if (!GetGlobalManager(ManagerContext::kTagManager))
    {
        ownTags =
            static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTagManager, ownTags);
        uint32_t number = TagManager::kFirstUserTag;
        for (std::u16string_view tag : {Tags::Unit, Tags::Obstacle, Tags::Waypoint})
            ownTags->RegisterDefaultTag(number++, System::String::FromUTF16(tag)->ToUTF8());
    }
    GunneryScene::SetUp();
    fog = nullptr;
    Game::IBattleFog::S().fog = nullptr;
    manager->currentPlayer = 1;
    manager->currentSide = 1;
    manager->turnTimerPaused = false;
    manager->interactive = false;
    ai = Make("Opponent")->AddComponent<Game::BattleAiController>();
    Frame(); // the controller's start message resets its state
}

void OpponentScene::TearDown()
{
    Game::IBattleFog::S().fog = nullptr;
    Game::BattleAiController::S().Instance = nullptr;
    ai = nullptr;
    fog = nullptr;
    GunneryScene::TearDown();
    if (ownTags)
    {
        SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
        Object::Destroy(ownTags);
        ownTags = nullptr;
    }
}

Ref<Game::ShipHull> OpponentScene::Hull(int32_t owner, const char* name, Vector3 at, float heading,
                                        std::initializer_list<UnitTest::GunSpec> guns, int32_t moveRange)
{
    Ref<Game::ShipHull> unit = AddBattleUnit<Game::ShipHull>(owner, name, 0);
    Ref<GameObject> object = unit->get_gameObject();
    made->Add(object);
    object->set_tag("Unit"_s);
    object->set_layer(state->layer2);
    Ref<QuellinEngine::CapsuleCollider> capsule = object->GetComponent<QuellinEngine::CapsuleCollider>();
    capsule->set_radius(12);
    capsule->set_isTrigger(false);
    object->get_transform()->set_position(at);
    object->get_transform()->set_eulerAngles(Vector3{0, heading, 0});
    unit->data->maxSpeed = moveRange;
    unit->data->turningArc = 40;
    Ref<scriptrt::Array<Ref<Game::Turret>>> made = scriptrt::Array<Ref<Game::Turret>>::New(int32_t(guns.size()));
    int32_t i = 0;
    for (const UnitTest::GunSpec& spec : guns)
    {
        Ref<GameObject> mount =
            GameObject::New(System::String::FromUTF8(std::string(name) + "Gun" + std::to_string(i)));
        mount->get_transform()->SetParent(object->get_transform(), false);
        mount->get_transform()->set_localPosition(Vector3{0, 3, 10.0f - 10.0f * float(i)});
        Ref<Game::Turret> gun = mount->AddComponent<Game::Turret>();
        gun->data = Game::TurretWeaponData::New();
        Ref<Game::WeaponData> d = gun->data;
        d->condition = Game::WeaponData::kIntact;
        d->health = d->maxHealth = 60;
        d->kind = spec.kind;
        d->mountAngle = spec.mountAngle;
        d->firingArc = spec.firingArc;
        d->range = spec.range;
        d->barrels = spec.barrels;
        d->damage = spec.damage;
        d->blastRadius = spec.blastRadius;
        d->shotsPerTurn = spec.shotsPerTurn;
        d->reloadTurns = spec.reloadTurns;
        d->autoFire = spec.autoFire;
        d->sizeClass = 2;
        gun->shellPrefab = ShellPrefab();
        gun->Start();
        (*made)[i++] = gun;
    }
    unit->weapons = made;
    unit->weaponsBlocked = guns.size() == 0;
    return unit;
}

void OpponentScene::Hand(const Ref<Game::BattleUnit>& unit, bool canMove, bool canFire)
{
    manager->activeUnit = unit->get_gameObject();
    manager->SetSelectedObject(unit->get_gameObject());
    manager->currentPlayer = unit->data->owner;
    Ref<Game::PlayerRecord> player = PlayerAt(unit->data->owner);
    manager->currentSide = player == nullptr ? 0 : player->side;
    Game::ObjectSelectionPackage package{};
    package.selectedObject = unit->get_gameObject();
    package.unit = unit;
    package.isSelected = true;
    package.orderKinds = System::Collections::Generic::List<int32_t>::New();
    if (canMove)
        package.orderKinds->Add(2);
    if (canFire)
        package.orderKinds->Add(3);
    ai->BeginUnitTurn(package);
}

Ref<GameObject> OpponentScene::Waypoint(const char* name, Vector3 at)
{
    Ref<GameObject> waypoint = Make(name);
    waypoint->set_tag("Waypoint"_s);
    waypoint->get_transform()->set_position(at);
    manager->waypoints->Add(waypoint);
    return waypoint;
}
} // namespace OpponentTest

SCRIPT_REFLECT(OpponentTest::FakeFog, "OpponentTest", SCRIPT_FIELD(busy), SCRIPT_FIELD(hiddenBeyondX),
               SCRIPT_FIELD(hidden), SCRIPT_IMPLEMENTS(Game::IBattleFog), SCRIPT_METHOD(ctor));
