#pragma once
// OrderPackage: the selection and the order being composed in a battle, a plain value held inline
// by the battle manager and copied whole wherever it goes (boxed as the argument of a message sent
// by name, handed to a power-up, sent to the peer). A copy shares `shellOffsets` with the record it
// came from, as a copied value shares the array it refers to.
//
//     OrderPackage order{};                 // kind 0, every value zero, no offsets
//     order.kind = OrderPackage::kTurretAim; order.heading = 90; order.power = 0.5f;
//     unit->SendMessage("ExecuteWeaponOrder"_s, scriptrt::Box(order));
#include <cstdint>

#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"

namespace Game
{
struct OrderPackage
{
    SCRIPT_STRUCT(OrderPackage);

    // Selection kinds (`kind`).
    static constexpr int32_t kNothing = 0;
    static constexpr int32_t kUnitSelected = 1;
    static constexpr int32_t kShipMove = 2;
    static constexpr int32_t kTurretAim = 3;
    static constexpr int32_t kPowerUp = 4;
    static constexpr int32_t kOverview = 5;
    static constexpr int32_t kLauncher = 6;

    int32_t kind;
    float heading;                         // degrees, 0 <= heading < 360 after a step
    float power;                           // ship speed (-0.5 astern .. 1 ahead) or turret range fraction (0 .. 1)
    float elevation;                       // the second aiming value; neither wrapped nor clamped
    QuellinEngine::Vector3 targetPosition; // world point of the aim marker when the order was given
    QuellinEngine::Vector3 viewPosition;   // world point the shot is watched from
    QuellinEngine::Vector3 aimPoint;       // computed impact point of a turret shot
    bool extraFlag;                        // fire every turret of the unit instead of the chosen one
    int32_t targetIndex;                   // index in the manager's `units` of a special order's target
    scriptrt::Ref<scriptrt::Array<QuellinEngine::Vector2>> shellOffsets; // one spread offset per shell
    int32_t extraValue;                                                  // the requested depth, carried unchanged
    float speed;
    float distance;

    // A zeroed record of kind 0 whose `shellOffsets` holds `shells` zero offsets.
    static OrderPackage Zeroed(int32_t shells);
};
} // namespace Game
