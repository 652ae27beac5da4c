#include "Game/BattleUnits/Tests/AirStrikeFixture.h"

#include <cmath>
#include <sstream>

#include "Game/BattleFlow/BattleManager.h"
#include "ScriptAPI/ParticleSystem.h"
#include "scriptrt/Reflect.h"

namespace UnitTest
{
using Game::AircraftData;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

namespace
{
std::string Num(float v)
{
    std::ostringstream out;
    out << std::lround(v);
    return out.str();
}
} // namespace

void SpawnProbe::OnEnable()
{
    const Vector3 at = get_transform()->get_position();
    Calls().push_back((label == nullptr ? std::string("?") : label->ToUTF8()) + "(" + Num(at.x) + "," + Num(at.y) +
                      "," + Num(at.z) + ")");
}

void SpawnProbe::Launch(Game::ShellLaunchInfo info)
{
    Calls().push_back("Torpedo.Launch(range " + Num(info.range) + ",damage " + std::to_string(info.damage) + ",speed " +
                      Num(info.shellSpeed) + ",kind " + std::to_string(info.shellKind) + ")");
}

void StrikeProbe::OnAircraftOrderDone()
{
    Calls().push_back(UnitScene::NameOf(get_gameObject()) + ".OnAircraftOrderDone");
}

Ref<AircraftData> AirStrikeScene::Aircraft(int32_t kind, int32_t health)
{
    Ref<AircraftData> a = AircraftData::New();
    a->kind = kind;
    a->condition = Game::WeaponData::kIntact;
    a->health = a->maxHealth = health;
    a->blastRadius = 30;
    a->bombDamage = 30;
    a->approachOffset = -400;
    a->attackRadius = 100;
    a->dropInterval = 0.5f;
    a->dropCount = 3;
    a->payloadKind = kind == 3 ? 2 : 1;
    a->torpedoRange = 900;
    a->torpedoSpeed = 60;
    a->torpedoMinDistance = 10;
    a->cruiseAltitude = 100;
    a->cameraHeight = 50;
    return a;
}

Ref<GameObject> AirStrikeScene::PathPrefab(const char* name, float length)
{
    Ref<GameObject> object = Make(name);
    Ref<Game::AirplanePath> path = object->AddComponent<Game::AirplanePath>();
    path->loopMode = Game::AirplanePath::kOpen;
    path->playOnStart = false;
    path->AddNode();
    path->AddNode();
    (*path->nodes)[1]->get_transform()->set_localPosition(Vector3{0, 0, length});
    return object;
}

void AirStrikeScene::SetUp()
{
    GunneryScene::SetUp();
    auto probe = [&](const char* label) {
        Ref<GameObject> prefab = Make(label);
        prefab->SetActive(false);
        prefab->AddComponent<SpawnProbe>()->label = System::String::FromUTF8(label);
        return prefab;
    };
    Ref<GameObject> plane = Make("Plane");
    Ref<GameObject> model = GameObject::New("Model"_s);
    model->get_transform()->SetParent(plane->get_transform(), false);
    Ref<Game::AircraftVariants> looks = model->AddComponent<Game::AircraftVariants>();
    looks->variants = scriptrt::Array<Ref<GameObject>>::New(5);
    for (int32_t i = 0; i < 5; ++i)
    {
        Ref<GameObject> look = GameObject::New(System::String::FromUTF8("Look" + std::to_string(i)));
        look->get_transform()->SetParent(model->get_transform(), false);
        (*looks->variants)[i] = look;
    }
    plane->SetActive(false);

    auto set = [&](const char* name) {
        auto a = scriptrt::Array<Ref<GameObject>>::New(1);
        (*a)[0] = PathPrefab(name, 800);
        return a;
    };
    controllerObject = Make("AirStrikeController");
    controllerObject->SetActive(false);
    strikes = controllerObject->AddComponent<Game::AirStrikeController>();
    strikes->bombExplosionPrefab = probe("Explosion");
    strikes->planeExplosionPrefab = probe("PlaneExplosion");
    strikes->flakBurstPrefab = probe("Flak");
    strikes->splashPrefab = probe("Splash");
    Ref<GameObject> torpedo = probe("TorpedoDrop");
    strikes->torpedoPrefab = torpedo;
    strikes->damageSmokePrefab = Make("Smoke");
    Ref<GameObject> marker = Make("MarkerPrefab");
    marker->AddComponent<SpawnProbe>()->label = "Marker"_s;
    strikes->flyoverMarkerPrefab = marker;
    strikes->abortPathPrefabs = set("AbortPath");
    strikes->damagedPathPrefabs = set("DamagedPath");
    strikes->downedPathPrefabs = set("DownedPath");
    strikes->aircraftObjects = scriptrt::Array<Game::AircraftObject>::New(4);
    for (int32_t k = 1; k < 4; ++k)
    {
        Game::AircraftObject& entry = (*strikes->aircraftObjects)[k];
        entry.aircraftModel = plane;
        entry.planeCount = 3;
        entry.pathPrefabs = set(k == 2 ? "FlyoverPath" : "StrikePath");
        entry.formationOffsets = scriptrt::Array<Vector3>::New(3);
        (*entry.formationOffsets)[1] = Vector3{-20, 0, -20};
        (*entry.formationOffsets)[2] = Vector3{20, 0, -20};
    }
    controllerObject->SetActive(true);
    made->Add(controllerObject);
    for (int32_t k = 0; k < strikes->planePools->get_Length(); ++k)
        for (int32_t i = 0; i < (*strikes->planePools)[k]->get_Count(); ++i)
            made->Add((*strikes->planePools)[k]->get_Item(i));
    manager->currentPlayer = 0;
    manager->currentSide = 0;
    manager->interactive = true;
    TakeCalls();
}

void AirStrikeScene::TearDown()
{
    strikes = nullptr;
    controllerObject = nullptr;
    GunneryScene::TearDown();
}

Ref<Game::BattleUnit> AirStrikeScene::FlakShip(int32_t owner, const char* name, Vector3 at, int32_t flak,
                                               std::initializer_list<GunSpec> guns)
{
    Ref<Game::BattleUnit> ship = Ship(owner, name, at, 0, guns);
    // Each effect root carries its emitter, as the model builder leaves them; Init finds them.
    ship->effectRoots = scriptrt::Array<Ref<QuellinEngine::Transform>>::New(flak);
    for (int32_t i = 0; i < flak; ++i)
    {
        Ref<GameObject> root = GameObject::New(System::String::FromUTF8(std::string(name) + "EffectRoot"));
        root->get_transform()->SetParent(ship->get_transform(), false);
        Ref<GameObject> emitter = GameObject::New(System::String::FromUTF8(std::string(name) + "Flak"));
        emitter->get_transform()->SetParent(root->get_transform(), false);
        Ref<QuellinEngine::ParticleSystem> flakSystem = emitter->AddComponent<QuellinEngine::ParticleSystem>();
        flakSystem->set_enableEmission(false); // the strike switches it on
        (*ship->effectRoots)[i] = root->get_transform();
    }
    ship->Init();
    ship->get_gameObject()->AddComponent<StrikeProbe>();
    return ship;
}

Ref<Game::AircraftLauncher> AirStrikeScene::Launcher(const Ref<Game::BattleUnit>& ship, int32_t kind, int32_t mode)
{
    Ref<GameObject> hangar = GameObject::New(System::String::FromUTF8(NameOf(ship->get_gameObject()) + "Hangar"));
    hangar->get_transform()->SetParent(ship->get_transform(), false);
    Ref<Game::AircraftLauncher> launcher = hangar->AddComponent<Game::AircraftLauncher>();
    launcher->data = Aircraft(kind);
    launcher->launchMode = mode;
    ship->aircraftLaunchers = scriptrt::Array<Ref<Game::AircraftLauncher>>::New(1);
    (*ship->aircraftLaunchers)[0] = launcher;
    return launcher;
}

int32_t AirStrikeScene::ActivePlanes(int32_t kind)
{
    int32_t n = 0;
    auto pool = (*strikes->planePools)[kind];
    for (int32_t i = 0; i < pool->get_Count(); ++i)
        n += pool->get_Item(i)->get_activeSelf() ? 1 : 0;
    return n;
}

std::vector<std::string> AirStrikeScene::PathNames()
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < strikes->activePaths->get_Count(); ++i)
        names.push_back(NameOf(strikes->activePaths->get_Item(i)->get_gameObject()));
    return names;
}

bool AirStrikeScene::RunFlight(double seconds)
{
    return RunUntil([&] { return !strikes->inFlight; }, seconds);
}

void AirStrikeScene::Target(Vector3 target, float heading)
{
    manager->order.targetPosition = target;
    manager->order.heading = heading;
}
} // namespace UnitTest

SCRIPT_REFLECT(UnitTest::SpawnProbe, "UnitTest", SCRIPT_FIELD(label), SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(Launch));
SCRIPT_REFLECT(UnitTest::StrikeProbe, "UnitTest", SCRIPT_METHOD(OnAircraftOrderDone));
