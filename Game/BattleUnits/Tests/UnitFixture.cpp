#include "Game/BattleUnits/Tests/UnitFixture.h"

#include <cstdio>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptAPI/Collider.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace UnitTest
{
using QuellinEngine::GameObject;
using System::Collections::Generic::List;

namespace
{
std::string Utf8(Ref<System::String> s)
{
    return s == nullptr ? std::string("<null>") : s->ToUTF8();
}

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

void Note(const std::string& entry)
{
    Calls().push_back(entry);
}
} // namespace

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::vector<std::string> TakeCalls()
{
    std::vector<std::string> taken;
    taken.swap(Calls());
    return taken;
}

std::string UnitScene::NameOf(Ref<GameObject> object)
{
    return object == nullptr ? std::string("none") : Utf8(object->get_name());
}

void UnitView::ShowUnitMessage(Ref<System::String> term)
{
    Note("ShowUnitMessage(" + Utf8(term) + ")");
}
void UnitView::ShowDamageText(Ref<GameObject> unit, int32_t damage)
{
    Note("ShowDamageText(" + UnitScene::NameOf(unit) + "," + std::to_string(damage) + ")");
}
void UnitView::ShowUnitText(Ref<GameObject> unit, Ref<System::String> term)
{
    Note("ShowUnitText(" + UnitScene::NameOf(unit) + "," + Utf8(term) + ")");
}
void UnitView::ShowWeaponHitText(Ref<GameObject> unit, int32_t weaponKind, int32_t nameCode, bool destroyed)
{
    Note("ShowWeaponHitText(" + UnitScene::NameOf(unit) + "," + std::to_string(weaponKind) + "," +
         std::to_string(nameCode) + "," + (destroyed ? "destroyed" : "hit") + ")");
}
void UnitView::SetUnitHealth(int32_t unitId, float fraction)
{
    Note("SetUnitHealth(" + std::to_string(unitId) + "," + Number(fraction) + ")");
}
void UnitView::ShowCurrentScore(int32_t player, int32_t score)
{
    Note("ShowCurrentScore(" + std::to_string(player) + "," + std::to_string(score) + ")");
}
void UnitView::ShowSelection(Game::ObjectSelectionPackage selection)
{
    Note("ShowSelection(" + (selection.isSelected ? UnitScene::NameOf(selection.selectedObject) : std::string("none")) +
         ")");
}
void UnitView::ShowAreaWarning(Ref<GameObject> unit, bool warned)
{
    Note("ShowAreaWarning(" + UnitScene::NameOf(unit) + "," + (warned ? "1" : "0") + ")");
}
bool UnitView::TryGetBattleArea(QuellinEngine::Vector2& halfExtents)
{
    halfExtents = area;
    return hasArea;
}

void RecordingOpponent::BeginUnitTurn(Game::ObjectSelectionPackage selection)
{
    Note("opponent.BeginUnitTurn(" + UnitScene::NameOf(selection.selectedObject) + ")");
}
void RecordingOpponent::ResumeAfterDelay()
{
    Note("opponent.ResumeAfterDelay");
}
void RecordingOpponent::ResumeFiring()
{
    Note("opponent.ResumeFiring");
}
void RecordingOpponent::EndUnitActions()
{
    Note("opponent.EndUnitActions");
}

void UnitScene::SetUp()
{
    BattleScene::SetUp();
    // The scene's tags that the units' checks look for.
    if (!GetGlobalManager(ManagerContext::kTagManager))
    {
        tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTagManager, tags);
        tags->RegisterDefaultTag(TagManager::kFirstUserTag, "Unit");
        tags->RegisterDefaultTag(TagManager::kFirstUserTag + 1, "Obstacle");
    }
    made = List<Ref<GameObject>>::New();
    saved = Game::ShipHull::T();
    Game::ShipHull::T().moveDurationFactor = 0.05f; // a move at power 1 over 40 takes 4 s
    unitView = UnitView::New();
    manager->AddView(Ref<Game::IBattleView>(unitView));
    opponent = RecordingOpponent::New();
    Game::BattleUnit::S().opponent = Ref<Game::IUnitOpponent>(opponent);
    Calls().clear();
}

void UnitScene::TearDown()
{
    Game::BattleUnit::S().opponent = nullptr;
    for (int32_t i = 0; i < made->get_Count(); ++i)
        if (made->get_Item(i) != nullptr)
            QuellinEngine::Object::DestroyImmediate(made->get_Item(i));
    made = nullptr;
    unitView = nullptr;
    opponent = nullptr;
    BattleScene::TearDown();
    Game::ShipHull::T() = saved;
    if (tags)
    {
        SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
        Object::Destroy(tags);
        tags = nullptr;
    }
    Calls().clear();
}

Ref<GameObject> UnitScene::Make(const char* name)
{
    Ref<GameObject> object = GameObject::New(System::String::FromUTF8(name));
    made->Add(object);
    return object;
}

Ref<GameObject> UnitScene::MakeUnitObject(const char* name, int32_t weapons)
{
    Ref<GameObject> object = GameObject::New(System::String::FromUTF8(name));
    object->set_layer(state->layer2);
    Ref<QuellinEngine::CapsuleCollider> capsule = object->AddComponent<QuellinEngine::CapsuleCollider>();
    capsule->set_radius(10);
    for (int32_t i = 0; i < weapons; ++i)
    {
        Ref<GameObject> mount =
            GameObject::New(System::String::FromUTF8(std::string(name) + "Gun" + std::to_string(i)));
        mount->get_transform()->SetParent(object->get_transform(), false);
        Ref<Game::Turret> turret = mount->AddComponent<Game::Turret>();
        turret->data = Game::WeaponData::New();
        turret->data->condition = Game::WeaponData::kIntact;
        turret->data->range = 3000;
        turret->data->sizeClass = 2;
        turret->data->kind = 2;
        turret->data->health = turret->data->maxHealth = 60;
    }
    return object;
}

void UnitScene::Register(Ref<Game::BattleUnit> unit, int32_t owner, const char* name, int32_t initiative)
{
    unit->data = Game::ShipData::New();
    unit->data->kind = Game::ShipData::kShip;
    unit->data->typeId = 2;
    unit->data->owner = owner;
    unit->data->unitId = manager->units->get_Count();
    unit->data->name = System::String::FromUTF8(name);
    unit->data->maxHealth = 100;
    unit->data->health = 100;
    unit->data->scoreValue = 100;
    unit->data->isVisible = true;
    unit->data->extra = Game::ShipExtraData::New();
    unit->data->extra->cost = initiative;
    unit->data->linkedObjectIds = scriptrt::Array<int32_t>::New(0);
    unit->Init();
    Enlist(unit, initiative);
}

void UnitScene::Enlist(Ref<Game::BattleUnit> unit, int32_t initiative)
{
    Ref<GameObject> object = unit->get_gameObject();
    const int32_t owner = unit->data->owner;
    const int32_t index = manager->units->get_Count();
    manager->units->Add(object);
    manager->unitComponents->Add(unit);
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
}
} // namespace UnitTest

SCRIPT_REFLECT(UnitTest::UnitView, "UnitTest", SCRIPT_FIELD(hasArea), SCRIPT_FIELD(area),
               SCRIPT_IMPLEMENTS(Game::IBattleView));
SCRIPT_REFLECT(UnitTest::RecordingOpponent, "UnitTest", SCRIPT_IMPLEMENTS(Game::IUnitOpponent));
