#pragma once
// The units that take orders over turns (a shipyard that builds, a ship told where to go) and the
// pieces around them.
//
// UnitOrderRecord: one order or progress report for such a unit (a value record): the value it
// carries (build progress, say), a heading for the HUD and a world point.
// UnitRecord: what the unit keeps: its kind index (which build prefab its previews use), its ship
// data when it is a ship (null otherwise), the current order record and its own value.
// UnitBehaviourBase: the base of a unit's scene behaviours: a virtual round handler on the battle
// manager's `RoundEnded` while enabled, and the default handling of an incoming value record (the
// unit takes the record's value).
// UnitSelection: the unit classes' static selection: an index of the battle manager's units goes
// to the manager's unit selection while the switch is on.
// PreviewFollower: the follow component of a spawned object; once started it keeps to its
// assigned transform (position and rotation) every frame.
// OrderTargetHandler: the scene's order handler (one object of a fixed name). Kind 1 hands the
// record to the unit's ship as a move order (the ship's `ExecuteOrder` message, heading and
// target point); kind 3 builds the build set's unit at the point the relay kept (through the ship
// model builder). Its two prefab lists are the build previews by kind index and their followers.
// UnitOrderRelay: the part of a unit's object that receives the unit's order records: it shows a
// preview model for a pending build, counts turns down to idle and forwards orders to the handler.
//
//     relay->ChooseOrderKind(3);
//     relay->OnOrderReceived(record);      // builds at the camera's target on the local turn
//     relay->OnRoundEnded(true);           // one turn nearer idle
//
// A preview whose kind index falls outside the handler's build list, or with no follower to pick,
// is skipped with one error; the order itself still goes ahead. Main thread.
#include <cstdint>

#include "Game/Records/ShipData.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"

namespace Game
{
using scriptrt::Ref;

struct UnitOrderRecord
{
    SCRIPT_STRUCT(UnitOrderRecord);

    int32_t value;
    float heading; // degrees
    QuellinEngine::Vector3 point;
};

class UnitRecord : public System::Object
{
    SCRIPT_CLASS(UnitRecord, System::Object);

public:
    int32_t kindIndex;
    int32_t shown;      // 1 while the unit is shown to the player (its icon may act)
    Ref<ShipData> ship; // set for a ship
    UnitOrderRecord order;
    int32_t value;

    void ctor() {}
    bool IsShip() { return ship != nullptr && ship->kind == ShipData::kShip; }
};

class UnitBehaviourBase : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(UnitBehaviourBase, QuellinEngine::CodeBehaviour);

public:
    Ref<UnitRecord> unit;

    void OnEnable();
    void OnDisable();
    // The battle manager's round end.
    virtual void OnRoundEnded(bool newRound) {}
    // A value record for the unit: by default the unit takes its value.
    virtual void OnValueRecord(UnitOrderRecord record);
};

class UnitSelection : public System::Object
{
    SCRIPT_CLASS(UnitSelection, System::Object);

public:
    struct Statics
    {
        bool enabled = true;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    static bool get_Enabled() { return S().enabled; }
    static void set_Enabled(bool value) { S().enabled = value; }
    // Hands unit `index` of the manager's units to its selection; false (nothing done) while the
    // switch is off, without a manager or with an index outside its units.
    static bool Select(int32_t index);
};

class PreviewFollower : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(PreviewFollower, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Transform> target;
    bool following;

    void Begin();
    void LateUpdate();
};

class OrderTargetHandler : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(OrderTargetHandler, QuellinEngine::CodeBehaviour);

public:
    using GameObject = QuellinEngine::GameObject;
    using Vector3 = QuellinEngine::Vector3;

    Ref<scriptrt::Array<Ref<GameObject>>> buildPrefabs;    // by the unit's kind index
    Ref<scriptrt::Array<Ref<GameObject>>> followerPrefabs; // one is picked at random per preview
    Vector3 keptPoint;
    bool hasKeptPoint;
    int32_t builtCount;
    Ref<GameObject> lastBuilt;

    // The handler of the scene object of the fixed name, or null.
    static Ref<OrderTargetHandler> Find();
    static Ref<System::String> ObjectName();

    void KeepPoint(Vector3 point);
    // Kind 1: the ship of `unit` takes `record` as a move order.
    void CarryOutMove(Ref<GameObject> unitObject, Ref<UnitRecord> unit, UnitOrderRecord record);
    // Kind 3: the build set's unit is built at the kept point (the record's point without one).
    void CarryOutBuild(Ref<GameObject> unitObject, Ref<ShipData> buildSet, UnitOrderRecord record);
};

class UnitOrderRelay : public UnitBehaviourBase
{
    SCRIPT_CLASS(UnitOrderRelay, UnitBehaviourBase);

public:
    using GameObject = QuellinEngine::GameObject;

    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kBuildRunning = 2;
    // Order kinds (`pendingOrder`).
    static constexpr int32_t kMoveOrder = 1;
    static constexpr int32_t kBuildLater = 2;
    static constexpr int32_t kBuildOrder = 3;
    // The ship type the build set is made of.
    static constexpr int32_t kBuildSetType = 2;

    Ref<QuellinEngine::Transform> previewParent;
    int32_t state;
    Ref<UnitRecord> unitAsShip;
    int32_t countdown;
    Ref<GameObject> idleIndicator;
    int32_t pendingOrder;
    Ref<OrderTargetHandler> orderTarget;
    Ref<ShipData> buildSet;
    Ref<GameObject> preview;

    void Start();
    void OnOrderReceived(UnitOrderRecord record);
    void BuildNow();
    // The kind of the next order record: 1, 2 or 3 (another value is refused with a warning).
    void ChooseOrderKind(int32_t kind);
    void ResetOrders();
    void TurnTick();
    void OnRoundEnded(bool newRound) override { TurnTick(); }
    void OnValueRecord(UnitOrderRecord record) override;
    // Shows the record's heading on the HUD's heading display.
    static void ShowHeading(UnitOrderRecord record);
    // The preview of the pending build, made only when there is none.
    void ShowPreview();

private:
    void DestroyPreview();
    void SendToRoot(Ref<System::String> message);
};
} // namespace Game
