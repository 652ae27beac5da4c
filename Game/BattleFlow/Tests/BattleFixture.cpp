#include "Game/BattleFlow/Tests/BattleFixture.h"

#include <cstdio>

#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/ShipExtraData.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace BattleTest
{
using Game::BattleManager;
using QuellinEngine::GameObject;
using System::Collections::Generic::List;

namespace
{
std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string Utf8(Ref<System::String> s)
{
    return s == nullptr ? std::string("<null>") : s->ToUTF8();
}

void Note(const std::string& entry)
{
    Trace().push_back(entry);
}

std::string ObjectName(Ref<GameObject> o)
{
    return o == nullptr ? std::string("none") : Utf8(o->get_name());
}
} // namespace

std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

std::vector<std::string> TakeTrace()
{
    std::vector<std::string> out;
    out.swap(Trace());
    return out;
}

std::vector<std::string> Starting(const std::vector<std::string>& trace, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& entry : trace)
        if (entry.rfind(prefix, 0) == 0)
            out.push_back(entry);
    return out;
}

// ---- FakeUnit ----

std::string FakeUnit::Name()
{
    return ObjectName(get_gameObject());
}
void FakeUnit::Select(bool on)
{
    Note(Name() + ".Select(" + (on ? "1" : "0") + ")");
}
void FakeUnit::ShowActiveMarker(bool on)
{
    Note(Name() + ".ShowActiveMarker(" + (on ? "1" : "0") + ")");
}
void FakeUnit::OnOrderChanged(Game::OrderPackage order)
{
    Note(Name() + ".OnOrderChanged(" + Number(order.heading) + ")");
}
void FakeUnit::OnPowerChanged()
{
    Note(Name() + ".OnPowerChanged");
}
void FakeUnit::OnAimChanged()
{
    Note(Name() + ".OnAimChanged");
}
void FakeUnit::PrepareMoveOrder()
{
    Note(Name() + ".PrepareMoveOrder");
}
void FakeUnit::ShowWeaponButtons()
{
    Note(Name() + ".ShowWeaponButtons");
}
void FakeUnit::ExecuteWeaponOrder(Game::OrderPackage order)
{
    Note(Name() + ".ExecuteWeaponOrder(" + std::to_string(order.kind) + ")");
    if (order.kind != Game::OrderPackage::kTurretAim || target == nullptr)
        return;
    Game::DamagePackage hit{};
    hit.damage = shotDamage;
    hit.damageObject = target;
    BattleManager::ApplyDamage(hit);
}
void FakeUnit::TakeDamage(Game::DamagePackage hit)
{
    Note(Name() + ".TakeDamage(" + std::to_string(hit.damage) + ")");
    if (IsOutOfPlay())
        return;
    Ref<BattleManager> battle = BattleManager::get_Instance();
    data->health -= hit.damage;
    (*battle->damageTaken)[data->owner] += hit.damage;
    if (data->health > 0)
        return;
    state = kDestroyed;
    if (data->owner != battle->currentPlayer)
        (*battle->scores)[battle->currentPlayer] += data->scoreValue / Game::AppBootstrap::get_Instance()->battleValue5;
    battle->CheckBattleEnd();
}
void FakeUnit::OnNewTurn()
{
    Note(Name() + ".OnNewTurn");
}
void FakeUnit::SetVisible(bool on)
{
    Note(Name() + ".SetVisible(" + (on ? "1" : "0") + ")");
}

// ---- FakeGun ----

void FakeGun::OnOrderChanged(Game::OrderPackage order)
{
    Note(ObjectName(get_gameObject()) + ".OnOrderChanged(" + Number(order.heading) + ")");
}
void FakeGun::OnPowerChanged()
{
    Note(ObjectName(get_gameObject()) + ".OnPowerChanged");
}
void FakeGun::OnAimChanged()
{
    Note(ObjectName(get_gameObject()) + ".OnAimChanged");
}

// ---- RecordingView ----

void RecordingView::ResetOrderControls()
{
    Note("view.ResetOrderControls");
}
void RecordingView::HideOrderControls()
{
    Note("view.HideOrderControls");
}
void RecordingView::ShowShipControls()
{
    Note("view.ShowShipControls");
}
void RecordingView::ShowTurretPanel(Ref<GameObject> turret)
{
    Note("view.ShowTurretPanel(" + ObjectName(turret) + ")");
}
void RecordingView::ShowLauncherPanel(Ref<GameObject> launcher)
{
    Note("view.ShowLauncherPanel(" + ObjectName(launcher) + ")");
}
void RecordingView::ShowChooseTurretMessage()
{
    Note("view.ShowChooseTurretMessage");
}
void RecordingView::ShowSetPowerMessage()
{
    Note("view.ShowSetPowerMessage");
}
void RecordingView::ShowPowerUpPanel()
{
    Note("view.ShowPowerUpPanel");
}
void RecordingView::SetPowerUpButton(bool shown)
{
    Note(std::string("view.SetPowerUpButton(") + (shown ? "1" : "0") + ")");
}
void RecordingView::ShowPickUpNotice(int32_t kind)
{
    Note("view.ShowPickUpNotice(" + std::to_string(kind) + ")");
}
void RecordingView::PlaySound(Ref<System::String> soundGroup)
{
    Note("view.PlaySound(" + Utf8(soundGroup) + ")");
}
void RecordingView::SetCameraMode(int32_t mode)
{
    Note("view.SetCameraMode(" + std::to_string(mode) + ")");
}
void RecordingView::ShowFocusView()
{
    Note("view.ShowFocusView");
}
void RecordingView::ShowOverview()
{
    Note("view.ShowOverview");
}
bool RecordingView::TryGetCameraRigPosition(QuellinEngine::Vector3& position)
{
    if (hasRig)
        position = rig;
    return hasRig;
}
void RecordingView::ShowTurnBanner(int32_t playerNumber, Ref<System::String> unitName, int32_t round,
                                   int32_t roundLimit, int32_t faction)
{
    Note("view.ShowTurnBanner(" + std::to_string(playerNumber) + "," + Utf8(unitName) + "," + std::to_string(round) +
         "," + std::to_string(roundLimit) + "," + std::to_string(faction) + ")");
}
void RecordingView::HideTurnBanner()
{
    Note("view.HideTurnBanner");
}
void RecordingView::ShowGameOver(int32_t winnerSide, Ref<scriptrt::Array<int32_t>> scoresAtEnd)
{
    std::string scores;
    for (int32_t s : *scoresAtEnd)
        scores += (scores.empty() ? "" : ",") + std::to_string(s);
    Note("view.ShowGameOver(" + std::to_string(winnerSide) + ",[" + scores + "])");
}
void RecordingView::ShowLevelUp(int32_t oldLevel, int32_t newLevel)
{
    Note("view.ShowLevelUp(" + std::to_string(oldLevel) + "," + std::to_string(newLevel) + ")");
}
void RecordingView::ShowLoadingIndicator()
{
    Note("view.ShowLoadingIndicator");
}
void RecordingView::ShowSpeedLocked()
{
    Note("view.ShowSpeedLocked");
}
void RecordingView::OrderIssued(Game::OrderPackage order)
{
    Note("view.OrderIssued(" + std::to_string(order.kind) + ")");
}
void RecordingView::DamageRelayed(Game::DamagePackage package)
{
    Note("view.DamageRelayed(" + ObjectName(package.damageObject) + "," + std::to_string(package.damage) + ")");
}

// ---- BattleScene ----

void BattleScene::SetUp()
{
    world.Start(false);
    state = Game::AppBootstrap::get_Instance();
    savedPlayers = state->players;
    savedMode = state->gameMode;
    savedDifficulty = state->difficulty;
    savedRoundLimit = state->roundLimit;
    savedTurnsByUnit = state->turnsByUnit;
    savedTurnTimeLimit = state->turnTimeLimit;
    savedSides = state->matchInfo->sides;
    state->gameMode = 1;
    state->difficulty = 0;
    state->roundLimit = 20;
    state->turnsByUnit = true;
    state->turnTimeLimit = 0;
    state->matchInfo->sides = scriptrt::Array<int32_t>::New(2);
    (*state->matchInfo->sides)[1] = 1;
    SetPlayers(2);
    Game::AchievementManager::get_Instance()->LoadDefinitions();
    QuellinEngine::Random::set_seed(20261217);

    manager = GameObject::New("Battle"_s)->AddComponent<BattleManager>();
    Ref<GameObject> origin = GameObject::New("ShotOrigin"_s);
    origin->get_transform()->SetParent(manager->get_transform(), true);
    manager->shotOrigin = origin->get_transform();
    Ref<GameObject> marker = GameObject::New("AimMarker"_s);
    marker->get_transform()->SetParent(manager->get_transform(), true);
    manager->aimMarker = marker->get_transform();
    manager->scores = scriptrt::Array<int32_t>::New(2);
    manager->damageTaken = scriptrt::Array<int32_t>::New(2);
    manager->focusUnitIndex = scriptrt::Array<int32_t>::New(2);
    manager->initiativeCeiling = 1000;
    view = RecordingView::New();
    manager->AddView(Ref<Game::IBattleView>(view));
    Trace().clear();
}

void BattleScene::TearDown()
{
    if (manager != nullptr)
    {
        for (int32_t i = 0; i < manager->units->get_Count(); ++i)
            if (manager->units->get_Item(i) != nullptr)
                QuellinEngine::Object::DestroyImmediate(manager->units->get_Item(i));
        for (int32_t i = 0; i < manager->crates->get_Count(); ++i)
            if (manager->crates->get_Item(i) != nullptr)
                QuellinEngine::Object::DestroyImmediate(manager->crates->get_Item(i));
        QuellinEngine::Object::DestroyImmediate(manager->get_gameObject());
    }
    manager = nullptr;
    view = nullptr;
    BattleManager::S() = {};
    state->players = savedPlayers;
    state->gameMode = savedMode;
    state->difficulty = savedDifficulty;
    state->roundLimit = savedRoundLimit;
    state->turnsByUnit = savedTurnsByUnit;
    state->turnTimeLimit = savedTurnTimeLimit;
    state->matchInfo->sides = savedSides;
    savedPlayers = nullptr;
    savedSides = nullptr;
    world.Stop();
    Trace().clear();
}

void BattleScene::SetPlayers(int32_t count)
{
    state->players = List<Ref<Game::PlayerRecord>>::New();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Game::PlayerRecord> p = Game::PlayerRecord::New();
        p->index = i;
        p->faction = i % 2 == 0 ? 1 : 3;
        p->side = i % 2;
        p->kind = i % 2 == 0 ? Game::PlayerRecord::kHuman : Game::PlayerRecord::kComputer;
        p->inBattle = true;
        p->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();
        state->players->Add(p);
    }
}

Ref<FakeUnit> BattleScene::AddUnit(int32_t owner, int32_t initiative, const char* name, int32_t turrets)
{
    Ref<GameObject> object = GameObject::New(System::String::FromUTF8(name));
    object->set_layer(state->layer2);
    Ref<FakeUnit> unit = object->AddComponent<FakeUnit>();
    unit->data = Game::ShipData::New();
    unit->data->kind = Game::ShipData::kShip;
    unit->data->owner = owner;
    unit->data->name = System::String::FromUTF8(name);
    unit->data->maxHealth = 100;
    unit->data->health = 100;
    unit->data->scoreValue = 100;
    unit->data->extra = Game::ShipExtraData::New();
    unit->data->extra->cost = initiative;
    unit->shotDamage = 60;
    unit->weapons = scriptrt::Array<Ref<Game::Turret>>::New(turrets);
    for (int32_t i = 0; i < turrets; ++i)
    {
        Ref<GameObject> mount =
            GameObject::New(System::String::FromUTF8(std::string(name) + "Gun" + std::to_string(i)));
        mount->get_transform()->SetParent(object->get_transform(), false);
        Ref<Game::Turret> turret = mount->AddComponent<FakeGun>();
        turret->data = Game::WeaponData::New();
        turret->data->range = 3000;
        turret->data->sizeClass = 2;
        turret->data->kind = 2;
        (*unit->weapons)[i] = turret;
    }
    const int32_t index = manager->units->get_Count();
    manager->units->Add(object);
    manager->unitComponents->Add(Ref<Game::BattleUnit>(unit));
    manager->initiatives->Add(initiative);
    Ref<List<Ref<GameObject>>> own;
    if (!manager->unitsByPlayer->TryGetValue(owner, own))
    {
        own = List<Ref<GameObject>>::New();
        manager->unitsByPlayer->Add(owner, own);
        if (owner < manager->focusUnitIndex->get_Length())
            (*manager->focusUnitIndex)[owner] = index;
    }
    own->Add(object);
    return unit;
}

std::string BattleScene::ActiveName()
{
    return manager->activeUnit == nullptr ? std::string() : Utf8(manager->activeUnit->get_name());
}
} // namespace BattleTest

SCRIPT_REFLECT(BattleTest::FakeUnit, "BattleTest", SCRIPT_FIELD(target), SCRIPT_FIELD(shotDamage),
               SCRIPT_METHOD(Select), SCRIPT_METHOD(ShowActiveMarker), SCRIPT_METHOD(OnOrderChanged),
               SCRIPT_METHOD(OnPowerChanged), SCRIPT_METHOD(OnAimChanged), SCRIPT_METHOD(PrepareMoveOrder),
               SCRIPT_METHOD(ShowWeaponButtons), SCRIPT_METHOD(ExecuteWeaponOrder), SCRIPT_METHOD(TakeDamage),
               SCRIPT_METHOD(OnNewTurn), SCRIPT_METHOD(SetVisible));
SCRIPT_REFLECT(BattleTest::FakeGun, "BattleTest", SCRIPT_METHOD(OnOrderChanged), SCRIPT_METHOD(OnPowerChanged),
               SCRIPT_METHOD(OnAimChanged));
SCRIPT_REFLECT(BattleTest::RecordingView, "BattleTest", SCRIPT_FIELD(hasRig), SCRIPT_FIELD(rig),
               SCRIPT_IMPLEMENTS(Game::IBattleView));
