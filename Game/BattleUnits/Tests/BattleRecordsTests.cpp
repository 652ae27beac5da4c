// The battle's value records and plain records: field order as reflection sees it, the default
// records, copies by value (a hit) and the shared order-kind list (a selection).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/BattleUnits/BattleRecords.h"
#include "Game/BattleUnits/UnitSaveState.h"
#include "Game/BattleUnits/WeaponData.h"
#include "Game/Records/LevelRecord.h"
#include "Game/Records/ShipData.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Box.h"
#include "scriptrt/Class.h"
#include "scriptrt/String.h"

namespace
{
using namespace Game;
using scriptrt::Ref;

std::vector<std::string> FieldNames(const scriptrt::ClassInfo* klass)
{
    std::vector<std::string> names;
    for (const scriptrt::FieldInfo& field : klass->fields)
        if (!field.IsStatic())
            names.emplace_back(field.name);
    return names;
}

TEST(BattleRecords, FieldsInTheirDeclaredOrder)
{
    EXPECT_EQ(FieldNames(DamagePackage::Class()),
              (std::vector<std::string>{"damage", "hitPoint", "damageObject", "targetKind", "showHitEffect",
                                        "showDamageText", "damageKind"}));
    EXPECT_EQ(FieldNames(ObjectSelectionPackage::Class()),
              (std::vector<std::string>{"selectedObject", "unit", "isSelected", "orderKinds"}));
    std::vector<std::string> ship = FieldNames(ShipData::Class());
    ASSERT_EQ(ship.size(), 37u);
    EXPECT_EQ(ship.front(), "kind");
    EXPECT_EQ(ship[12], "extra");
    EXPECT_EQ(ship[19], "weaponTypes");
    EXPECT_EQ(ship[34], "targetClass");
    EXPECT_EQ(ship.back(), "movedThisTurn"); // the campaign's station and turn flag close the record
    EXPECT_EQ(TurretWeaponData::Class()->parent, WeaponData::Class());
}

TEST(BattleRecords, DefaultRecordsAreEmpty)
{
    DamagePackage hit{};
    EXPECT_EQ(hit.damage, 0);
    EXPECT_EQ(hit.damageObject, nullptr);
    EXPECT_FALSE(hit.showDamageText || hit.showHitEffect);
    ObjectSelectionPackage selection{};
    EXPECT_FALSE(selection.isSelected);
    EXPECT_EQ(selection.orderKinds, nullptr);
    EXPECT_FALSE(selection.CanMove() || selection.CanFire());

    Ref<ShipData> ship = ShipData::New();
    EXPECT_EQ(ship->kind + ship->typeId + ship->health + ship->scoreValue + ship->startSlot, 0);
    EXPECT_FALSE(ship->isVisible || ship->hasExtraData || ship->rangeGrid);
    EXPECT_EQ(ship->extra, nullptr);
    EXPECT_EQ(ship->weaponTypes, nullptr);
    EXPECT_EQ(ship->revealRadius, 0.0f);

    Ref<WeaponData> weapon = TurretWeaponData::New();
    EXPECT_EQ(weapon->condition + weapon->health + weapon->kind, 0);
    EXPECT_EQ(weapon->displayName, nullptr);

    Ref<LevelRecord> level = LevelRecord::New();
    EXPECT_EQ(level->column10 + level->kind3Count + level->modeGroup, 0);
    EXPECT_EQ(level->unitGrid, nullptr);
    EXPECT_EQ(level->extraUnitKinds, nullptr);
}

TEST(BattleRecords, DepthProtectionByDamageKind)
{
    struct Case
    {
        int32_t kind, damage, depth, expected;
    } cases[] = {
        {0, 5, 2, 5}, {1, 5, 0, 5},  {1, 5, 1, 2}, {1, 1, 1, 0}, {1, 5, 2, -1},
        {2, 7, 2, 7}, {3, 7, 0, -1}, {3, 7, 1, 7}, {3, 7, 2, 7}, {9, 4, 2, 4},
    };
    for (const Case& c : cases)
    {
        DamagePackage hit{};
        hit.damageKind = c.kind;
        hit.damage = c.damage;
        EXPECT_EQ(hit.DamageAtDepth(c.depth), c.expected) << c.kind << " " << c.damage << " " << c.depth;
    }
}

// The receiver of a hit sent by name: it halves its own copy, the way a shallow unit does.
class HalvingReceiver : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HalvingReceiver, QuellinEngine::CodeBehaviour);

public:
    int32_t seen;
    void TakeDamage(DamagePackage hit)
    {
        hit.damage /= 2;
        seen = hit.damage;
    }
};

class RecordingReceiver : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(RecordingReceiver, QuellinEngine::CodeBehaviour);

public:
    int32_t seen;
    void TakeDamage(DamagePackage hit) { seen = hit.damage; }
};

TEST(BattleRecords, EveryReceiverOfAHitGetsItsOwnCopy)
{
    Ref<QuellinEngine::GameObject> target = QuellinEngine::GameObject::New("Target"_s);
    Ref<HalvingReceiver> halving = target->AddComponent<HalvingReceiver>();
    Ref<RecordingReceiver> recording = target->AddComponent<RecordingReceiver>();
    DamagePackage hit{};
    hit.damage = 40;
    hit.damageObject = target;
    target->SendMessage("TakeDamage"_s, scriptrt::Box(hit), QuellinEngine::SendMessageOptions::DontRequireReceiver);
    EXPECT_EQ(halving->seen, 20);
    EXPECT_EQ(recording->seen, 40);
    EXPECT_EQ(hit.damage, 40);
    QuellinEngine::Object::DestroyImmediate(target);
}

TEST(BattleRecords, CopiesOfASelectionShareTheirOrderKinds)
{
    ObjectSelectionPackage own{};
    own.isSelected = true;
    own.orderKinds = System::Collections::Generic::List<int32_t>::New();
    ObjectSelectionPackage handedOut = own;
    own.orderKinds->Add(3);
    EXPECT_TRUE(handedOut.CanFire());
    EXPECT_FALSE(handedOut.CanMove());
    handedOut.isSelected = false;
    EXPECT_TRUE(own.isSelected);
    EXPECT_FALSE(handedOut.CanFire());
}

TEST(ShipData, HealthFraction)
{
    Ref<ShipData> ship = ShipData::New();
    ship->maxHealth = 900;
    ship->health = 900;
    EXPECT_EQ(ship->GetHealthFraction(), 1.0f);
    ship->health = 0;
    EXPECT_EQ(ship->GetHealthFraction(), 0.0f);
    ship->health = 300;
    EXPECT_FLOAT_EQ(ship->GetHealthFraction(), 1.0f / 3.0f);
    ship->maxHealth = 0;
    EXPECT_EQ(ship->GetHealthFraction(), 0.0f);
}

TEST(UnitSaveState, RoundTripsThroughJson)
{
    Ref<UnitSaveState> state = UnitSaveState::New();
    state->unitId = 4;
    state->state = UnitSaveState::kGone;
    state->health = 120;
    state->position = QuellinEngine::Vector3(1.5f, 0.0f, -30.25f);
    state->rotation = QuellinEngine::Quaternion(0.0f, 0.7071f, 0.0f, 0.7071f);
    state->depth = 2;
    state->hasMoved = true;
    state->savedHeading = 270.0f;
    state->outOfAreaWarned = true;
    Ref<System::String> text = QuellinEngine::JsonUtility::ToJson(state);
    Ref<UnitSaveState> back = QuellinEngine::JsonUtility::FromJson<UnitSaveState>(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->unitId, 4);
    EXPECT_EQ(back->state, 3);
    EXPECT_EQ(back->health, 120);
    EXPECT_EQ(back->position.z, -30.25f);
    EXPECT_EQ(back->rotation.y, 0.7071f);
    EXPECT_EQ(back->depth, 2);
    EXPECT_TRUE(back->hasMoved && back->outOfAreaWarned);
    EXPECT_FALSE(back->reservedFlag);
    EXPECT_EQ(back->savedHeading, 270.0f);
}
} // namespace

SCRIPT_REFLECT(HalvingReceiver, "", SCRIPT_FIELD(seen), SCRIPT_METHOD(TakeDamage));
SCRIPT_REFLECT(RecordingReceiver, "", SCRIPT_FIELD(seen), SCRIPT_METHOD(TakeDamage));
