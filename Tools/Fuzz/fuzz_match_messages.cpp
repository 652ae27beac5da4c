// Fuzzes the match manager's readers of its peer's calls: the bytes after the seed's lead byte as
// one call received from the room server (MatchMessageReader.h), run through the match's network view on a small online
// battle (two players, this device's the first; two units with a turret each; two crates). A call
// that does not read, does not fit its receiver's parameters or names what the battle lacks is
// dropped; nothing may crash or throw past its receiver. The battle is put back after each input,
// so every input meets the same one.
#include <cstdint>
#include <cstdlib>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/BattleUnits/Turret.h"
#include "Game/BattleUnits/WeaponData.h"
#include "Game/Online/Match/MatchNetworkManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/PlayerRecord.h"
#include "Kits/Packages/Tweening/Tweening.h"
#include "Runtime/Player/EngineStartup.h"
#include "ScriptAPI/Quaternion.h"
#include "Tools/Fuzz/MatchMessageReader.h"
#include "scriptrt/GC.h"

namespace
{
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using scriptrt::Ref;
template<class T>
using List = System::Collections::Generic::List<T>;

struct Scene
{
    Ref<Game::BattleManager> manager;
    Ref<Game::MatchNetworkManager> match;
};
Scene& S()
{
    static Scene scene;
    return scene;
}

void BuildScene()
{
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    state->gameMode = 3;
    state->shellsPerSalvo = 3;
    state->players = List<Ref<Game::PlayerRecord>>::New();
    for (int32_t p = 0; p < 2; ++p)
    {
        Ref<Game::PlayerRecord> player = Game::PlayerRecord::New();
        player->index = p;
        player->faction = 1 + 2 * p;
        player->side = 1 + 2 * p;
        player->kind = Game::PlayerRecord::kHuman;
        player->inBattle = true;
        player->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();
        state->players->Add(player);
    }
    Ref<Game::BattleManager> manager = GameObject::New("Battle"_s)->AddComponent<Game::BattleManager>();
    manager->scores = scriptrt::Array<int32_t>::New(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<GameObject> object = GameObject::New(System::String::FromUTF8("Unit" + std::to_string(i)));
        Ref<Game::BattleUnit> unit = object->AddComponent<Game::BattleUnit>();
        unit->data = Game::ShipData::New();
        unit->data->kind = Game::ShipData::kShip;
        unit->data->owner = i;
        unit->data->unitId = i;
        unit->data->maxHealth = 100;
        unit->data->health = 100;
        unit->weapons = scriptrt::Array<Ref<Game::Turret>>::New(1);
        Ref<GameObject> gun = GameObject::New(System::String::FromUTF8("Gun" + std::to_string(i)));
        gun->get_transform()->SetParent(object->get_transform(), false);
        Ref<Game::Turret> turret = gun->AddComponent<Game::Turret>();
        turret->data = Game::WeaponData::New();
        (*unit->weapons)[0] = turret;
        manager->units->Add(object);
        manager->unitComponents->Add(unit);
        manager->initiatives->Add(1);
        Ref<List<Ref<GameObject>>> own = List<Ref<GameObject>>::New();
        own->Add(object);
        manager->unitsByPlayer->Add(i, own);
    }
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<GameObject> crate = GameObject::New(System::String::FromUTF8("Crate" + std::to_string(i)));
        crate->AddComponent<Game::PowerUp>()->kind = i + 1;
        manager->crates->Add(crate);
    }
    manager->onlinePlayerIndex = 0;
    manager->currentPlayer = 1; // the peer's turn: its orders are read through
    manager->UpdateInteractive();
    S().manager = manager;
    S().match = GameObject::New("Match"_s)->AddComponent<Game::MatchNetworkManager>();
}

void ResetScene()
{
    Ref<Game::BattleManager> manager = S().manager;
    manager->gameOver = false;
    manager->activeUnit = nullptr;
    manager->SetSelectedObject(nullptr);
    manager->roundNumber = 0;
    manager->currentPlayer = 1;
    manager->UpdateInteractive();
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
    S().match->StopAllCoroutines();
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
    if (size == 0)
        return 0;
    MatchMessageReader::Read(S().match->get_View().get(), data + 1, size - 1);
    ResetScene();
    static unsigned runs = 0;
    if (++runs % 256 == 0)
    {
        scriptrt::GCCollect();
        scriptrt::RunPendingFinalizers();
    }
    return 0;
}
