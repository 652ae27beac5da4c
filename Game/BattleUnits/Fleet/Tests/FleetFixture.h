#pragma once
// A fleet-building scene for the fleet screens' tests, over the menus' test scene (navigator,
// pop-up panel, confirmation window, set-up flow): a ship model builder whose models carry one
// turret mount per weapon of their type (and the carrier its aircraft mounts), a fleet builder
// panel with every reference and card prefab, ten slot positions, and a builder made from a
// prefab as its opener makes it. A recording battle side stands in for the battle scene of
// modes 1 and 2. Pop-up lines are read from the log ("popup: ...").
#include <string>
#include <vector>

#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/BattleUnits/FleetEditing.h"
#include "Game/BattleUnits/Fleet/FleetBuilder.h"
#include "Game/BattleUnits/Fleet/FleetBuilderPanel.h"
#include "Game/BattleUnits/ShipModelBuilder.h"
#include "Tests/Support/LogRecorder.h"

class TagManager;

namespace FleetTest
{
using scriptrt::Ref;

// The battle side of modes 1 and 2: its ships, its count of ships bought during the battle and
// the messages it was asked to show.
class RecordingSide : public System::Object, public Game::IFleetBuilderSide
{
    SCRIPT_CLASS(RecordingSide, System::Object);

public:
    Ref<System::Collections::Generic::List<Ref<Game::ShipData>>> ships;
    int32_t added;

    int32_t GetSideShipCount() override { return ships != nullptr ? ships->get_Count() : 0; }
    int32_t GetSideAddedShipCount() override { return added; }
    Ref<Game::ShipData> GetSideShip(int32_t index) override { return ships->get_Item(index); }
    void ShowMessage(Ref<System::String> text) override;
};

std::vector<std::string>& Messages();

class FleetScene : public MenuTest::MenuScene
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A builder made from the prefab and started (as its opener does), not yet begun.
    Ref<Game::FleetBuilder> MakeBuilder();
    // The pop-up lines logged since the last call, their text only.
    std::vector<std::string> TakePopups();
    // The index of `type` in the builder's ship catalog.
    int32_t CatalogIndex(int32_t type);
    static Ref<QuellinEngine::GameObject> Named(const char* name, const Ref<QuellinEngine::GameObject>& parent);

    static inline Ref<Game::ShipModelBuilder> models;
    static inline Ref<Game::FleetBuilderPanel> panel;
    static inline Ref<QuellinEngine::GameObject> builderPrefab;
    static inline Ref<QuellinEngine::GameObject> templates; // inactive parent of every prefab
    static inline Ref<Game::FleetBuilder> builder;
    static inline Ref<RecordingSide> side;
    TagManager* tags = nullptr;
    LogRecorder log;
    size_t logRead = 0;
    int32_t savedHint8 = 0, savedHint9 = 0, savedDivisor = 0, savedTraining = 0, savedCap = 0, savedMax = 0;
    static inline Ref<scriptrt::Array<Ref<Game::ShipExtraData>>> savedPool;
};
} // namespace FleetTest
