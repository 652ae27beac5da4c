// Fuzzes the battle snapshot's restores with stored snapshots from outside: any text is read as
// the nine parts and, when it reads, handed to both restore stages on a small battle scene (two
// players, four units, one of them a submersible ship, three crates, two battle objects, an
// air-unit launcher, a drop prefab). Bad records must be skipped, never crash; the scene is put
// back as it was after each input, so every input meets the same scene.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/BattleSnapshot.h"
#include "Game/BattleUnits/AirUnit.h"
#include "Game/BattleUnits/BattleObject.h"
#include "Game/BattleUnits/DropObject.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/Packages/Tweening/Tweening.h"
#include "Runtime/Player/EngineStartup.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Quaternion.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

namespace
{
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using scriptrt::Ref;
template<class T>
using List = System::Collections::Generic::List<T>;

// The scene, kept where the collector sees it (static storage).
struct Scene
{
    Ref<Game::BattleManager> manager;
    Ref<List<Ref<Game::BattleObject>>> objects;
};
Scene& S()
{
    static Scene scene;
    return scene;
}

Ref<GameObject> InactivePrefab(const char* name)
{
    Ref<GameObject> prefab = GameObject::New(System::String::FromUTF8(name));
    prefab->SetActive(false);
    return prefab;
}

void BuildScene()
{
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    state->players = List<Ref<Game::PlayerRecord>>::New();
    for (int32_t p = 0; p < 2; ++p)
    {
        Ref<Game::PlayerRecord> player = Game::PlayerRecord::New();
        player->index = p;
        player->faction = 1 + 2 * p;
        player->side = p;
        player->kind = Game::PlayerRecord::kComputer;
        player->inBattle = true;
        player->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();
        state->players->Add(player);
    }
    Ref<Game::BattleManager> manager = GameObject::New("Battle"_s)->AddComponent<Game::BattleManager>();
    manager->scores = scriptrt::Array<int32_t>::New(2);
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<GameObject> object = GameObject::New(System::String::FromUTF8("Unit" + std::to_string(i)));
        Ref<Game::BattleUnit> unit;
        if (i == 3)
        {
            Ref<GameObject> model = GameObject::New("Model"_s);
            model->get_transform()->SetParent(object->get_transform(), false);
            Ref<Game::ShipHull> ship = object->AddComponent<Game::ShipHull>();
            ship->modelTransform = model->get_transform();
            unit = ship;
        }
        else
        {
            unit = object->AddComponent<Game::BattleUnit>();
        }
        unit->data = Game::ShipData::New();
        unit->data->kind = Game::ShipData::kShip;
        unit->data->owner = i / 2;
        unit->data->unitId = i;
        unit->data->canDive = i == 3;
        manager->units->Add(object);
        manager->unitComponents->Add(unit);
    }
    Ref<GameObject> mine = InactivePrefab("MinePrefab");
    mine->AddComponent<Game::DropObject>();
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<GameObject> crate = GameObject::New(System::String::FromUTF8("Crate" + std::to_string(i)));
        Ref<Game::PowerUp> powerUp = crate->AddComponent<Game::PowerUp>();
        powerUp->kind = i + 1;
        powerUp->dropPrefab = mine;
        manager->crates->Add(crate);
    }
    S().objects = List<Ref<Game::BattleObject>>::New();
    const char* names[] = {"Beacon", "Gate"};
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<Game::BattleObject> object =
            GameObject::New(System::String::FromUTF8(names[i]))->AddComponent<Game::BattleObject>();
        object->identifier = System::String::FromUTF8(names[i]);
        object->kind = i == 0 ? Game::BattleObject::kValued : Game::BattleObject::kPaired;
        manager->battleObjects->Add(Ref<System::Object>(object));
        S().objects->Add(object);
    }
    Ref<GameObject> airUnit = InactivePrefab("AirUnitPrefab");
    airUnit->AddComponent<Game::AirUnit>();
    GameObject::New("Launcher"_s)->AddComponent<Game::AirUnitLauncher>()->airUnitPrefab = airUnit;
    S().manager = manager;
}

// Everything an input may have changed, back to the built scene.
void ResetScene()
{
    Ref<Game::BattleManager> manager = S().manager;
    manager->activeUnit = nullptr;
    manager->SetSelectedObject(nullptr);
    manager->roundNumber = manager->currentPlayer = 0;
    manager->scores = scriptrt::Array<int32_t>::New(2);
    for (int32_t i = 0; i < manager->unitComponents->get_Count(); ++i)
    {
        Ref<Game::BattleUnit> unit = manager->unitComponents->get_Item(i);
        unit->get_gameObject()->SetActive(true);
        unit->state = 0;
        unit->depth = 0;
        unit->data->health = 100;
        unit->get_transform()->set_position(Vector3{});
        unit->get_transform()->set_rotation(Quaternion::get_identity());
    }
    for (int32_t i = 0; i < manager->crates->get_Count(); ++i)
    {
        manager->crates->get_Item(i)->SetActive(true);
        manager->crates->get_Item(i)->GetComponent<Game::PowerUp>()->collectedBy = -1;
    }
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    for (int32_t p = 0; p < state->players->get_Count(); ++p)
        state->players->get_Item(p)->powerUps->Clear();
    for (int32_t i = 0; i < S().objects->get_Count(); ++i)
    {
        Ref<Game::BattleObject> object = S().objects->get_Item(i);
        object->get_gameObject()->SetActive(true);
        object->state = 0;
        object->spent = false;
    }
    for (const Ref<Game::AirUnit>& unit : *QuellinEngine::Object::FindObjectsOfType<Game::AirUnit>())
        QuellinEngine::Object::DestroyImmediate(unit->get_gameObject());
    for (const Ref<Game::DropObject>& drop : *QuellinEngine::Object::FindObjectsOfType<Game::DropObject>())
        QuellinEngine::Object::DestroyImmediate(drop->get_gameObject());
    Tweening::Tweens::KillAll();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.argc = *argc;
    options.argv = *argv;
    if (!StartEngine(options))
        std::abort();
    BuildScene();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ref<System::String> json = System::String::FromUTF8(text);
    Ref<Game::BattleSnapshotParts> parts = Game::BattleSnapshot::PartsFromJson(json);
    if (parts != nullptr)
    {
        Game::BattleSnapshot::RestoreBattleState(parts);
        Game::BattleSnapshot::RestoreBattleStateLate(parts);
        // What was restored can be captured again.
        Game::BattleSnapshot::CaptureAll();
    }
    ResetScene();

    static unsigned runs = 0;
    if (++runs % 256 == 0)
    {
        scriptrt::GCCollect();
        scriptrt::RunPendingFinalizers();
    }
    return 0;
}
