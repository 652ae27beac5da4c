#include "Game/BattleFlow/Tests/SetupFixture.h"

#include <cmath>

#include "Game/BattleFlow/ExtraUnitMarker.h"
#include "Game/BattleFlow/FleetGroupMarker.h"
#include "Game/BattleFlow/UnitPlaceholder.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/BattleUnits/ShipModelBuilder.h"
#include "Game/Records/ShipExtraData.h"
#include "Generated/GameNames.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "scriptrt/Reflect.h"

namespace SetupTest
{
using Game::ShipData;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using System::Collections::Generic::List;
namespace Tags = Game::GameNames::State::Scene::Tags;

void ReadyProbe::OnUnitsReady()
{
    BattleTest::Trace().push_back(get_gameObject()->get_name()->ToUTF8() + ".OnUnitsReady");
}

SceneTags::SceneTags()
{
    if (GetGlobalManager(ManagerContext::kTagManager))
        return;
    tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);
    uint32_t number = TagManager::kFirstUserTag;
    for (std::u16string_view tag : {Tags::FleetGroup, Tags::ExtraUnit, Tags::Unit, Tags::Obstacle, Tags::Waypoint,
                                    Tags::PowerUp, Tags::CameraPath})
        tags->RegisterDefaultTag(number++, System::String::FromUTF16(tag)->ToUTF8());
}

SceneTags::~SceneTags()
{
    if (!tags)
        return;
    SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
    Object::Destroy(tags);
}

Ref<GameObject> SetupScene::Make(const char* name)
{
    Ref<GameObject> object = GameObject::New(System::String::FromUTF8(name));
    objects->Add(object);
    return object;
}

void SetupScene::SetUp()
{
    BattleScene::SetUp();
    tags = new SceneTags();
    objects = List<Ref<GameObject>>::New();
    Make("Marker");
    Make("Shot");
    Ref<GameObject> rig = Make("CameraRig");
    rig->SetActive(false);
    Ref<GameObject> pivot = GameObject::New(Game::CameraController::PivotName());
    pivot->get_transform()->SetParent(rig->get_transform(), false);
    GameObject::New(Game::CameraController::CameraName())->get_transform()->SetParent(pivot->get_transform(), false);
    camera = rig->AddComponent<Game::CameraController>();
    camera->rigRoot = rig->get_transform();
    camera->freeBoundsX = camera->freeBoundsZ = 4000;
    rig->SetActive(true);

    Ref<Game::ShipModelBuilder> builder = Make("Builder")->AddComponent<Game::ShipModelBuilder>();
    builder->shipPrefabs = scriptrt::Array<Ref<GameObject>>::New(8);
    const char* typeNames[] = {"",        "Destroyer", "Cruiser",  "Battleship", "TorpedoBoat",
                               "Carrier", "Submarine", "Transport"};
    // Models far from the battle, so no distance rule sees them.
    auto model = [&](const char* name) {
        Ref<GameObject> m = Make(name);
        m->get_transform()->set_position(Vector3{0, -10000, 0});
        m->AddComponent<BattleTest::FakeUnit>();
        m->AddComponent<ReadyProbe>();
        GameObject::New(Game::ShipModelBuilder::DecorationChildName())
            ->get_transform()
            ->SetParent(m->get_transform(), false);
        return m;
    };
    for (int32_t type = 1; type <= 7; ++type)
        (*builder->shipPrefabs)[type] = model(typeNames[type]);
    builder->kind3Prefab = model("Kind3");
    builder->kind4Prefab = model("Kind4");
    builder->kind5Prefab = model("Kind5");

    crate = Make("Crate");
    crate->set_tag(System::String::FromUTF16(Tags::PowerUp));
    crate->AddComponent<Game::PowerUp>()->randomKind = true;
    crate->SetActive(false);
    state->matchInfo->sidesEnabled = scriptrt::Array<bool>::New(4);
    state->matchInfo->sideTexts = scriptrt::Array<Ref<System::String>>::New(4);
    state->matchInfo->flagA = false;
    state->maxShipsPerTerritory = 24;
    state->turnsByUnit = true;
    for (int32_t p = 0; p < state->players->get_Count(); ++p)
        PlayerAt(p)->battleShips = List<Ref<ShipData>>::New();
    BattleTest::Trace().clear();
}

void SetupScene::TearDown()
{
    if (setup != nullptr)
        QuellinEngine::Object::DestroyImmediate(setup->get_gameObject());
    setup = nullptr;
    for (int32_t i = 0; i < objects->get_Count(); ++i)
        if (objects->get_Item(i) != nullptr)
            QuellinEngine::Object::DestroyImmediate(objects->get_Item(i));
    objects = nullptr;
    camera = nullptr;
    crate = nullptr;
    BattleScene::TearDown();
    delete tags;
    tags = nullptr;
}

Ref<GameObject> SetupScene::Group(const char* name, int32_t count, bool preferred, int32_t preferredSlots, Vector3 at)
{
    Ref<GameObject> group = Make(name);
    group->set_tag(System::String::FromUTF16(Tags::FleetGroup));
    group->get_transform()->set_position(at);
    group->AddComponent<Game::FleetGroupMarker>()->preferred = preferred;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<GameObject> child = GameObject::New(System::String::FromUTF8(std::to_string(i)));
        child->get_transform()->SetParent(group->get_transform(), false);
        child->get_transform()->set_localPosition(Vector3{float(i) * 10.0f, 0, 0});
        Ref<Game::UnitPlaceholder> slot = child->AddComponent<Game::UnitPlaceholder>();
        slot->enabled = true;
        slot->kind = 2;
        slot->typeId = 1;
        slot->preferredSlot = i < preferredSlots;
    }
    return group;
}

Ref<Game::UnitPlaceholder> SetupScene::Placeholder(Ref<GameObject> group, int32_t index)
{
    return group->get_transform()->GetChild(index)->get_gameObject()->GetComponent<Game::UnitPlaceholder>();
}

Ref<Game::ExtraUnitMarker> SetupScene::Marker(int32_t kind, int32_t owner, bool enabled, Vector3 at)
{
    Ref<GameObject> object = Make(("Marker" + std::to_string(kind) + "-" + std::to_string(owner)).c_str());
    object->set_tag(System::String::FromUTF16(Tags::ExtraUnit));
    object->get_transform()->set_position(at);
    Ref<Game::ExtraUnitMarker> marker = object->AddComponent<Game::ExtraUnitMarker>();
    marker->kind = kind;
    marker->ownerIndex = owner;
    marker->enabled = enabled;
    return marker;
}

Ref<ShipData> SetupScene::Ship(int32_t player, int32_t typeId, int32_t initiative, bool priority,
                               std::vector<int32_t> items)
{
    Ref<ShipData> data = ShipData::New();
    data->kind = ShipData::kShip;
    data->typeId = typeId;
    data->prefersMarkedSlot = priority;
    data->name = System::String::FromUTF8("Ship" + std::to_string(player) + "-" +
                                          std::to_string(PlayerAt(player)->battleShips->get_Count()));
    data->extra = Game::ShipExtraData::New();
    data->extra->cost = initiative;
    data->extra->items = List<int32_t>::New();
    for (int32_t v : items)
        data->extra->items->Add(v);
    PlayerAt(player)->battleShips->Add(data);
    return data;
}

Ref<Game::BattleSetup> SetupScene::StartSetup()
{
    Ref<GameObject> object = GameObject::New("BattleSetup"_s);
    object->SetActive(false);
    setup = object->AddComponent<Game::BattleSetup>();
    setup->powerUpPrefab = crate;
    object->SetActive(true);
    return setup;
}

Ref<Game::BattleSetup> SetupScene::RunSetup()
{
    StartSetup();
    Frame();
    return setup;
}

Ref<Game::BattleUnit> SetupScene::UnitAt(int32_t index)
{
    return manager->unitComponents->get_Item(index);
}

std::vector<std::string> SetupScene::Placed()
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < manager->units->get_Count(); ++i)
    {
        std::string name = manager->units->get_Item(i)->get_name()->ToUTF8();
        if (const size_t clone = name.find("(Clone)"); clone != std::string::npos)
            name.erase(clone);
        out.push_back(name + "@" + std::to_string(UnitAt(i)->data->owner));
    }
    return out;
}

std::string SetupScene::SpotOf(int32_t unitIndex)
{
    const Vector3 at = manager->units->get_Item(unitIndex)->get_transform()->get_position();
    for (int32_t i = 0; i < objects->get_Count(); ++i)
    {
        Ref<GameObject> o = objects->get_Item(i);
        if (o == nullptr)
            continue;
        const bool group = o->GetComponent<Game::FleetGroupMarker>() != nullptr;
        if (o->GetComponent<Game::ExtraUnitMarker>() != nullptr &&
            Vector3::Distance(o->get_transform()->get_position(), at) < 0.01f)
            return o->get_name()->ToUTF8();
        if (!group)
            continue;
        for (int32_t c = 0; c < o->get_transform()->get_childCount(); ++c)
        {
            Ref<QuellinEngine::Transform> child = o->get_transform()->GetChild(c);
            if (Vector3::Distance(child->get_position(), at) < 0.01f)
                return o->get_name()->ToUTF8() + "/" + child->get_name()->ToUTF8();
        }
    }
    return "nowhere";
}
} // namespace SetupTest

SCRIPT_REFLECT(SetupTest::ReadyProbe, "SetupTest", SCRIPT_METHOD(OnUnitsReady));
