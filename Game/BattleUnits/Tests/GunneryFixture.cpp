#include "Game/BattleUnits/Tests/GunneryFixture.h"

#include <cstdio>

#include "Game/BattleUnits/PooledEffect.h"
#include "Game/BattleUnits/TunnelingGuard.h"
#include "Kits/Packages/Pooling/Pooling.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Rigidbody.h"
#include "scriptrt/Reflect.h"

namespace UnitTest
{
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;

namespace
{
std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}
} // namespace

void GunneryView::SetHeadingDisplay(float value)
{
    Calls().push_back("SetHeadingDisplay(" + Number(value) + ")");
}
void GunneryView::SetPowerDisplay(float value)
{
    Calls().push_back("SetPowerDisplay(" + Number(value) + ")");
}
void GunneryView::SetPowerSlider(float value)
{
    Calls().push_back("SetPowerSlider(" + Number(value) + ")");
}
void GunneryView::FollowShell(Ref<GameObject> shell)
{
    Calls().push_back("FollowShell");
}
void GunneryView::ShowImpactMarker(Vector3 at, float radius, float distance)
{
    Calls().push_back("ShowImpactMarker(" + Number(radius) + "," + Number(distance) + ")");
}
void GunneryView::SetCameraInputLocked(bool locked)
{
    Calls().push_back(std::string("SetCameraInputLocked(") + (locked ? "1" : "0") + ")");
}
bool GunneryView::MoveCameraAfterSalvo(Vector3 position, float delay, Ref<System::Action> done)
{
    if (!hasCamera)
        return false;
    Calls().push_back("MoveCameraAfterSalvo(" + Number(delay) + ")");
    cameraArrived = done;
    return true;
}

void GunneryScene::SetUp()
{
    UnitScene::SetUp();
    gunView = GunneryView::New();
    manager->AddView(Ref<Game::IBattleView>(gunView));
    gunOpponent = GunneryOpponent::New();
    opponent = gunOpponent;
    Game::BattleUnit::S().opponent = Ref<Game::IUnitOpponent>(gunOpponent);
    shellPrefab = nullptr;
}

void GunneryScene::TearDown()
{
    // Pooled copies (shells still flying, effects) and the pool holder go with the test.
    auto copies =
        QuellinEngine::Resources::FindObjectsOfTypeAll(QuellinEngine::TypeObjectOf<Pooling::PooledInstance>());
    for (int32_t i = 0; copies != nullptr && i < copies->get_Length(); ++i)
        if (auto marker = scriptrt::As<Pooling::PooledInstance>((*copies)[i]); marker != nullptr)
            QuellinEngine::Object::DestroyImmediate(marker->get_gameObject());
    if (Pooling::Pools::S().holder != nullptr)
        QuellinEngine::Object::DestroyImmediate(Pooling::Pools::S().holder->get_gameObject());
    gunView = nullptr;
    gunOpponent = nullptr;
    shellPrefab = nullptr;
    UnitScene::TearDown();
}

Ref<GameObject> GunneryScene::ShellPrefab()
{
    if (shellPrefab != nullptr)
        return shellPrefab;
    auto effect = [&](const char* name) {
        Ref<GameObject> e = Make(name);
        e->AddComponent<Game::PooledEffect>();
        e->SetActive(false);
        return e;
    };
    // No body: this scene runs no physics steps, which would carry a kinematic body's moves over
    // to its transform; the flight tween moves the transform itself instead (the guard then
    // stands idle, as it does without a body).
    Ref<GameObject> shell = Make("Shell");
    Ref<QuellinEngine::CapsuleCollider> trigger = shell->AddComponent<QuellinEngine::CapsuleCollider>();
    trigger->set_radius(1);
    trigger->set_isTrigger(true);
    shell->AddComponent<Game::TunnelingGuard>();
    Ref<Game::Shell> script = shell->AddComponent<Game::Shell>();
    script->directHitEffect = effect("DirectHit");
    script->nearMissEffect = effect("NearMiss");
    script->obstacleHitEffect = effect("ObstacleHit");
    script->splashEffect = effect("Splash");
    shell->SetActive(false);
    shellPrefab = shell;
    return shell;
}

Ref<Game::BattleUnit> GunneryScene::Ship(int32_t owner, const char* name, Vector3 at, float heading,
                                         std::initializer_list<GunSpec> guns)
{
    Ref<Game::BattleUnit> unit = AddBattleUnit(owner, name, 0);
    Ref<GameObject> object = unit->get_gameObject();
    made->Add(object);
    object->set_tag("Unit"_s);
    object->set_layer(state->layer1);
    Ref<QuellinEngine::CapsuleCollider> capsule = object->GetComponent<QuellinEngine::CapsuleCollider>();
    capsule->set_radius(12);
    // Solid, not a trigger: this scene has no physics settings, and without them queries pass
    // over triggers.
    capsule->set_isTrigger(false);
    object->get_transform()->set_position(at);
    object->get_transform()->set_eulerAngles(Vector3{0, heading, 0});
    int32_t i = 0;
    for (const GunSpec& spec : guns)
    {
        Ref<GameObject> mount =
            GameObject::New(System::String::FromUTF8(std::string(name) + "Gun" + std::to_string(i)));
        mount->get_transform()->SetParent(object->get_transform(), false);
        mount->get_transform()->set_localPosition(Vector3{0, 3, 20.0f - 10.0f * float(i)});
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
        d->shellKind = spec.shellKind;
        d->shellSpeed = spec.shellSpeed;
        d->autoFire = spec.autoFire;
        d->sizeClass = 2;
        gun->shellPrefab = ShellPrefab();
        gun->Start();
        gun->AimAt(float(spec.mountAngle == 360 ? 90 : spec.mountAngle));
        ++i;
    }
    unit->Init();
    return unit;
}

Ref<Game::Turret> GunneryScene::Gun(const Ref<Game::BattleUnit>& ship, int32_t index)
{
    return (*ship->weapons)[index];
}

Ref<GameObject> GunneryScene::Island(Vector3 at, float radius)
{
    Ref<GameObject> island = Make("Island");
    island->set_tag("Obstacle"_s);
    island->set_layer(state->layer1);
    Ref<QuellinEngine::CapsuleCollider> capsule = island->AddComponent<QuellinEngine::CapsuleCollider>();
    capsule->set_radius(radius);
    island->get_transform()->set_position(at);
    return island;
}

void GunneryScene::Aim(const Ref<Game::BattleUnit>& ship, const Ref<Game::Turret>& gun, float heading, float power)
{
    manager->activeUnit = ship->get_gameObject();
    manager->selectedObject = ship->get_gameObject();
    manager->selectedWeapon = gun == nullptr ? nullptr : gun->get_gameObject();
    manager->order.kind = Game::OrderPackage::kTurretAim;
    manager->order.heading = heading;
    manager->order.power = power;
}

std::vector<std::string> GunneryScene::Only(const std::vector<std::string>& calls, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0)
            out.push_back(c);
    return out;
}
} // namespace UnitTest

SCRIPT_REFLECT(UnitTest::GunneryView, "UnitTest", SCRIPT_FIELD(hasCamera), SCRIPT_FIELD(cameraArrived),
               SCRIPT_FIELD(lookCount), SCRIPT_IMPLEMENTS(Game::IBattleView));
SCRIPT_REFLECT(UnitTest::GunneryOpponent, "UnitTest", SCRIPT_FIELD(lastShotHit), SCRIPT_FIELD(shotCount));
