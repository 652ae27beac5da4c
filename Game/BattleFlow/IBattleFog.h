#pragma once
// IBattleFog: the fog of war as the computer opponent asks it: whether a world point is seen by the
// side on turn, whether the fog has finished its computation (so a move may start), and whether a
// unit that can hide is seen now. The fog of war registers itself (`IBattleFog::S().fog`); with none
// registered every point is visible, the fog is always idle and a hidden unit is judged by its own
// spotted flag alone.
//
//     IBattleFog::S().fog = Ref<IBattleFog>(fogOfWar);
//     if (IBattleFog::PositionVisible(target->get_position())) ...
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace Game
{
using scriptrt::Ref;
class BattleUnit;

class IBattleFog : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IBattleFog);

public:
    virtual bool IsPositionVisible(QuellinEngine::Vector3 position) = 0;
    virtual bool IsIdle() = 0;
    // The unit's own hiding state (a unit that can hide: its hideable part reports it seen).
    virtual bool IsUnitVisible(Ref<BattleUnit> unit) = 0;

    struct Statics
    {
        Ref<IBattleFog> fog;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // The answers with nothing registered: visible, idle, visible.
    static bool PositionVisible(QuellinEngine::Vector3 position)
    {
        return S().fog == nullptr || S().fog->IsPositionVisible(position);
    }
    static bool Idle() { return S().fog == nullptr || S().fog->IsIdle(); }
    static bool UnitVisible(const Ref<BattleUnit>& unit) { return S().fog == nullptr || S().fog->IsUnitVisible(unit); }
};
} // namespace Game
