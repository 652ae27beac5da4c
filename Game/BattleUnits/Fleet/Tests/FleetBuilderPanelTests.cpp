// The fleet builder panel and its slot card: the transport's catalog card by mode, slot cards
// appended, emptied and replaced, weapon toggles when the current weapon does not fit, the
// training toggles, and the catalog cards' texts, locks and clicks.
#include <gtest/gtest.h>

#include "Game/BattleUnits/Fleet/FleetCatalogCards.h"
#include "Game/BattleUnits/Fleet/Tests/FleetFixture.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Cameras/Vr/FleetVrPanel.h"
#include "Game/Foundation/Tests/PlatformFlagsTestAccess.h"
#include "ScriptAPI/LineRenderer.h"
#include "ScriptAPI/Object.h"
#include "ScriptUI/Controls/Toggle.h"

namespace FleetTest
{
using Game::FleetBuilder;
using Game::ShipData;
using QuellinEngine::GameObject;
template<class T>
using List = System::Collections::Generic::List<T>;

class FleetBuilderPanelTest : public FleetScene
{
protected:
    std::vector<int32_t> CatalogTypes()
    {
        std::vector<int32_t> types;
        for (int32_t i = 0; i < panel->shipCards->get_Count(); ++i)
            types.push_back(
                (*builder->shipCatalog)[panel->shipCards->get_Item(i)->GetComponent<Game::ShipInfoCard>()->cardIndex]
                    ->typeId);
        return types;
    }
    std::vector<bool> CardToggles()
    {
        std::vector<bool> on;
        for (int32_t i = 0; i < panel->cardToggles->get_Count(); ++i)
            on.push_back(panel->cardToggles->get_Item(i)->get_isOn());
        return on;
    }
};
using FleetSlotCardTest = FleetBuilderPanelTest;

// The VR form: the fleet screens' world-space panel, its own start-up not run (it hangs itself on
// the rig's controller, which these scenes have none of).
class FleetBuilderPanelVrTest : public FleetBuilderPanelTest
{
protected:
    void SetUp() override
    {
        FleetBuilderPanelTest::SetUp();
        vrObject = Named("FleetVrPanel", nullptr);
        vrPanel = vrObject->AddComponent<Game::FleetVrPanel>();
        vrPanel->set_enabled(false);
        vrPanel->laserLine = vrObject->AddComponent<QuellinEngine::LineRenderer>();
    }
    void TearDown() override
    {
        QuellinEngine::Object::DestroyImmediate(vrObject);
        vrObject = nullptr;
        vrPanel = nullptr;
        FleetBuilderPanelTest::TearDown();
    }
    static inline Ref<QuellinEngine::GameObject> vrObject;
    static inline Ref<Game::FleetVrPanel> vrPanel;
};
using FleetCatalogCardsTest = FleetBuilderPanelTest;

TEST_F(FleetBuilderPanelTest, TheTransportHasACatalogCardOnlyOutsideTheSetUp)
{
    struct Case
    {
        int32_t mode;
        bool transport;
        int32_t cards;
    };
    for (const Case& c : {Case{0, false, 6}, Case{1, true, 7}, Case{2, false, 0}})
    {
        SCOPED_TRACE(c.mode);
        MakeBuilder()->Begin(1000, 1, c.mode);
        std::vector<int32_t> types = CatalogTypes();
        EXPECT_EQ(int32_t(types.size()), c.cards);
        EXPECT_EQ(std::find(types.begin(), types.end(), 7) != types.end(), c.transport);
        builder->Hide();
        EXPECT_EQ(panel->shipCards->get_Count(), 0);
        QuellinEngine::Object::DestroyImmediate(builder->get_gameObject());
    }
}

TEST_F(FleetBuilderPanelTest, SlotCardsAreAppendedEmptiedAndReplaced)
{
    MakeBuilder()->Begin(1000, 1, FleetBuilder::kSetupMode);
    Ref<ShipData> a = Game::ShipFactory::get_Instance()->CreateShipData(1, false, 1);
    Ref<ShipData> b = Game::ShipFactory::get_Instance()->CreateShipData(2, false, 1);
    panel->SetSlotCard(a, 0); // at the list's length: appended
    panel->SetSlotCard(a, 1);
    ASSERT_EQ(panel->slotCards->get_Count(), 2);
    panel->RemoveSlotCard(0);
    EXPECT_EQ(panel->slotCards->get_Count(), 2);
    EXPECT_TRUE(panel->slotCards->get_Item(0) == nullptr);
    panel->SetSlotCard(b, 0); // the null is replaced
    ASSERT_EQ(panel->slotCards->get_Count(), 2);
    Ref<Game::FleetSlotCard> card = panel->slotCards->get_Item(0)->GetComponent<Game::FleetSlotCard>();
    EXPECT_TRUE(card->data.object() == b.object());
    EXPECT_EQ(card->slotIndex, 0);
    EXPECT_EQ(card->nameText->get_text()->ToUTF8(), b->name->ToUTF8());
    panel->SetSlotCard(b, 4); // beyond the end: the places between stay empty
    EXPECT_EQ(panel->slotCards->get_Count(), 5);
    EXPECT_TRUE(panel->slotCards->get_Item(3) == nullptr);
    panel->ClearSlotCards();
    EXPECT_EQ(panel->slotCards->get_Count(), 0);
}

TEST_F(FleetBuilderPanelTest, TheCurrentWeaponsCardIsTickedOnlyWhenItFits)
{
    MakeBuilder()->Begin(1000, 1, FleetBuilder::kSetupMode);
    Ref<List<Ref<Game::WeaponData>>> fitting = FleetBuilder::FittingWeapons(builder->weaponCatalog, 2);
    ASSERT_GE(fitting->get_Count(), 2);
    struct Case
    {
        int32_t current;
        int32_t ticked; // -1 none
    };
    for (const Case& c : {Case{fitting->get_Item(1)->kind, 1}, Case{4, -1}, Case{0, -1}})
    {
        SCOPED_TRACE(c.current);
        panel->ShowWeaponCards(true, fitting, c.current);
        std::vector<bool> expected(fitting->get_Count(), false);
        if (c.ticked >= 0)
            expected[c.ticked] = true;
        EXPECT_EQ(CardToggles(), expected);
    }
    panel->HighlightCard(0);
    EXPECT_EQ(CardToggles()[0], true);
    panel->ShowWeaponCards(false, nullptr, 0);
    EXPECT_EQ(panel->cardEntries->get_Count(), 0);
    EXPECT_FALSE(panel->iconPanel->get_gameObject()->get_activeSelf());
}

TEST_F(FleetBuilderPanelTest, TrainingTogglesFollowTheKinds)
{
    struct Case
    {
        bool visible;
        std::vector<int32_t> kinds;
        std::vector<bool> on;
    };
    const Case cases[] = {
        {true, {1, 3}, {true, false, true, false, false, false}},
        {true, {6}, {false, false, false, false, false, true}},
        {false, {1, 3}, {false, false, false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        Ref<List<int32_t>> kinds = List<int32_t>::New();
        for (int32_t k : c.kinds)
            kinds->Add(k);
        panel->ShowTraining(c.visible, kinds);
        std::vector<bool> on;
        for (int32_t i = 0; i < panel->powerUpToggles->get_Length(); ++i)
            on.push_back((*panel->powerUpToggles)[i]->GetComponent<QuellinEngine::UI::Toggle>()->get_isOn());
        EXPECT_EQ(on, c.on);
        EXPECT_EQ(panel->trainingPanel->get_activeSelf(), c.visible);
        EXPECT_EQ(panel->trainingHiddenObject->get_activeSelf(), !c.visible);
    }
}

TEST_F(FleetSlotCardTest, AClickSelectsTheSlotsModel)
{
    MakeBuilder()->Begin(1000, 1, FleetBuilder::kSetupMode);
    builder->AddShip(0);
    builder->AddShip(0);
    EXPECT_EQ(builder->selectedSlot, 1);
    panel->slotCards->get_Item(0)->GetComponent<Game::FleetSlotCard>()->OnClick();
    EXPECT_EQ(builder->selectedSlot, 0);
}

TEST_F(FleetCatalogCardsTest, LocksFollowTheirAchievements)
{
    struct Case
    {
        const char* what;
        int32_t type;
        int32_t achievement; // -1 none
    };
    const Case cases[] = {{"weapon", 15, 801}, {"weapon", 3, 800}, {"weapon", 1, -1},
                          {"ship", 6, 700},    {"ship", 4, 702},   {"ship", 2, -1}};
    Ref<GameObject> weaponObject = QuellinEngine::Object::Instantiate(panel->weaponCardPrefab);
    Ref<Game::WeaponInfoCard> weapon = weaponObject->GetComponent<Game::WeaponInfoCard>();
    Ref<GameObject> shipObject = QuellinEngine::Object::Instantiate(panel->shipCardPrefab);
    Ref<Game::ShipInfoCard> ship = shipObject->GetComponent<Game::ShipInfoCard>();
    for (const Case& c : cases)
    {
        for (bool unlocked : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.type) + (unlocked ? " unlocked" : " locked"));
            if (c.achievement >= 0)
                SetUnlocked(c.achievement, unlocked);
            bool shown = false;
            if (std::string(c.what) == "weapon")
            {
                weapon->Show(Game::ShipFactory::CreateWeaponData(c.type), 4);
                shown = weapon->lockOverlay->get_activeSelf();
                EXPECT_EQ(weapon->cardIndex, 4);
            }
            else
            {
                ship->Show(Game::ShipFactory::get_Instance()->CreateShipData(c.type, false, 1), 2);
                shown = ship->lockOverlay->get_activeSelf();
            }
            EXPECT_EQ(shown, c.achievement >= 0 && !unlocked);
        }
    }
}

TEST_F(FleetCatalogCardsTest, ALockedCardStillPassesItsIndex)
{
    SetUnlocked(700, false);
    MakeBuilder()->Begin(5000, 1, FleetBuilder::kSetupMode);
    const int32_t submarine = CatalogIndex(6);
    Ref<GameObject> shipObject = QuellinEngine::Object::Instantiate(panel->shipCardPrefab);
    Ref<Game::ShipInfoCard> ship = shipObject->GetComponent<Game::ShipInfoCard>();
    ship->Show((*builder->shipCatalog)[submarine], submarine);
    EXPECT_TRUE(ship->lockOverlay->get_activeSelf());
    TakePopups();
    ship->OnClick(); // the builder gets the index and refuses with the lock
    std::vector<std::string> popups = TakePopups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_NE(popups[0].find("Unlock it with the achievement: "), std::string::npos);
    SetUnlocked(700, true);
    ship->OnClick();
    EXPECT_EQ(builder->FilledSlotCount(), 1);
    EXPECT_EQ((*builder->slots)[0]->typeId, 6);
}

TEST_F(FleetCatalogCardsTest, AMissingPictureWarnsOnceAndTheCardIsFilled)
{
    Ref<GameObject> weaponObject = QuellinEngine::Object::Instantiate(panel->weaponCardPrefab);
    Ref<Game::WeaponInfoCard> weapon = weaponObject->GetComponent<Game::WeaponInfoCard>();
    weapon->picture = Named("Picture", weaponObject)->AddComponent<QuellinEngine::UI::RawImage>();
    const size_t warnings = log.Count(kLogTypeWarning, "No picture in the resources at weapons/MediumGun");
    weapon->Show(Game::ShipFactory::CreateWeaponData(2), 1);
    EXPECT_EQ(log.Count(kLogTypeWarning, "No picture in the resources at weapons/MediumGun"), warnings + 1);
    EXPECT_TRUE(weapon->picture->get_texture() == nullptr);
    EXPECT_EQ(weapon->nameText->get_text()->ToUTF8(), "WeaponKind_MediumGun");
}
// ---- The VR form ----

TEST_F(FleetBuilderPanelVrTest, InVrThePanelTakesTheWorldSpaceCopiesOfItsElements)
{
    Ref<QuellinEngine::GameObject> copies = Named("VrElements", vrObject);
    vrPanel->cardPanel = Named("VrCards", copies);
    vrPanel->cardContent = vrPanel->cardPanel->get_transform();
    vrPanel->slotInfo = Named("VrSlotInfo", copies)->AddComponent<Game::ScreenMarker>();
    vrPanel->iconPanel = Named("VrIcons", copies)->AddComponent<Game::ScreenMarker>();
    vrPanel->sellButton = vrPanel->slotInfo->get_transform();
    vrPanel->captainPanel = Named("VrCaptains", copies);
    vrPanel->captainContent = vrPanel->captainPanel->get_transform();
    vrPanel->slotRow = Named("VrSlotRow", copies);
    vrPanel->slotCardParent = vrPanel->slotRow->get_transform();
    vrPanel->pointsPanel = Named("VrPoints", copies);
    vrPanel->trainingHiddenObject = Named("VrTrainingHidden", copies);

    Game::ScopedVrForm vr;
    Ref<QuellinEngine::GameObject> other = Named("VrBuilderPanel", nullptr);
    Ref<Game::FleetBuilderPanel> taken = other->AddComponent<Game::FleetBuilderPanel>();
    EXPECT_EQ(taken->cardPanel, vrPanel->cardPanel);
    EXPECT_EQ(taken->cardContent, vrPanel->cardContent);
    EXPECT_EQ(taken->slotInfo, vrPanel->slotInfo);
    EXPECT_EQ(taken->iconPanel, vrPanel->iconPanel);
    EXPECT_EQ(taken->sellButton, vrPanel->sellButton);
    EXPECT_EQ(taken->captainPanel, vrPanel->captainPanel);
    EXPECT_EQ(taken->captainContent, vrPanel->captainContent);
    EXPECT_EQ(taken->slotRow, vrPanel->slotRow);
    EXPECT_EQ(taken->slotCardParent, vrPanel->slotCardParent);
    EXPECT_EQ(taken->pointsPanel, vrPanel->pointsPanel);
    EXPECT_EQ(taken->trainingHiddenObject, vrPanel->trainingHiddenObject);
    QuellinEngine::Object::DestroyImmediate(other);

    // Without a VR fleet panel the builder's panel keeps what the scene gave it, with one warning.
    QuellinEngine::Object::DestroyImmediate(vrObject);
    vrObject = nullptr;
    LogRecorder warned;
    Ref<QuellinEngine::GameObject> lone = Named("LonePanel", nullptr);
    lone->SetActive(false);
    Ref<Game::FleetBuilderPanel> kept = lone->AddComponent<Game::FleetBuilderPanel>();
    Ref<QuellinEngine::GameObject> ownCards = Named("OwnCards", lone);
    kept->cardPanel = ownCards;
    lone->SetActive(true);
    EXPECT_EQ(kept->cardPanel, ownCards);
    EXPECT_EQ(warned.Count(kLogTypeWarning, "no VR fleet panel"), 1u);
    QuellinEngine::Object::DestroyImmediate(lone);
}

TEST_F(FleetBuilderPanelVrTest, InVrTheSlotInfoAndTheMountIconsPointThePanelsLineAtTheShip)
{
    Ref<QuellinEngine::GameObject> slot = Named("3", nullptr);
    Ref<QuellinEngine::GameObject> model = Named("Model", nullptr);
    {
        Game::ScopedVrForm flat(false);
        panel->ShowSlotInfo(true, slot);
        EXPECT_EQ(panel->slotInfo->target, slot->get_transform()) << "flat: the info follows the slot";
        EXPECT_EQ(vrPanel->lineTarget, nullptr) << "flat builds leave the VR panel alone";
        panel->ShowSlotInfo(false, slot);
    }
    panel->slotInfo->set_Target(nullptr);
    Game::ScopedVrForm vr;
    panel->ShowSlotInfo(true, slot);
    EXPECT_TRUE(panel->slotInfo->get_gameObject()->get_activeSelf());
    EXPECT_EQ(panel->slotInfo->target, nullptr) << "the info stays on the panel";
    EXPECT_EQ(vrPanel->lineTarget, slot->get_transform());
    EXPECT_TRUE(vrPanel->laserLine->get_enabled());
    panel->ShowSlotInfo(false, slot);
    EXPECT_EQ(vrPanel->lineTarget, nullptr);
    EXPECT_FALSE(vrPanel->laserLine->get_enabled());

    panel->iconPanel->set_Target(nullptr);
    panel->ShowMountIcons(scriptrt::Array<Ref<Game::WeaponData>>::New(0), model);
    EXPECT_EQ(vrPanel->lineTarget, model->get_transform());
    EXPECT_EQ(panel->iconPanel->target, nullptr);
    MakeBuilder()->BackFromMount();
    EXPECT_EQ(vrPanel->lineTarget, nullptr) << "back from the mount the line goes";
    EXPECT_FALSE(vrPanel->laserLine->get_enabled());
}

TEST_F(FleetBuilderPanelVrTest, InVrTheSlotRowScrollsWithinItsLimits)
{
    Ref<Game::FleetBuilder> b = MakeBuilder();
    b->vrSlotRow = Named("SlotRow", nullptr)->get_transform();
    b->vrSlotRow->set_localPosition(QuellinEngine::Vector3{0, 2, 3});
    struct Step
    {
        const char* what;
        bool vr;
        float input;
        float x; // the row's local x afterwards
    };
    const Step steps[] = {
        {"flat builds never scroll", false, 5, 0},       {"10 a unit", true, 5, 50},
        {"back the other way", true, -20, -150},         {"past the lower limit: no move", true, -90, -150},
        {"to the upper limit exactly", true, 115, 1000}, {"past it: no move", true, 0.5f, 1000},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        Game::ScopedVrForm form(s.vr);
        b->ScrollSlots(s.input);
        const QuellinEngine::Vector3 at = b->vrSlotRow->get_localPosition();
        EXPECT_FLOAT_EQ(at.x, s.x);
        EXPECT_FLOAT_EQ(at.y, 2);
        EXPECT_FLOAT_EQ(at.z, 3);
    }
}
} // namespace FleetTest
