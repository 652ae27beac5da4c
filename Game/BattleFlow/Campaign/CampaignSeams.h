#pragma once
// The seams the campaign's computer opponent registers into. The campaign map calls them; the
// opponent, built above this library, installs its objects in the holders while it exists.
//
//     AiTurnPlannerHolder::set_Current(planner);     // the opponent's planner, on its start
//     AiTurnPlannerHolder::CreateNew();              // or a new one from the installed factory
//     if (Ref<ITurnPlanner> p = AiTurnPlannerHolder::get_Current()) p->ResetCampaign();
//
// ITurnPlanner: the opponent's planning of a computer turn. `ResetCampaign` forgets what it knew
// (a new campaign, its end, leaving the map), `BeginTurn` starts planning a computer turn,
// `Step` does one step of it.
//
// ICampaignPlayer: the computer's campaign player as the map sees it. `battlePending` marks an
// attack that became a battle and waits for the computer-action window to close;
// `ContinueTurn(true)` makes it wait for that window, `ContinueTurn(false)` lets it go on (and,
// with a battle pending, clear the flag, reset the planner and load the battle scene).
//
// Empty holders mean no computer player acts: the campaign then only shows what the computer did.
#include "scriptrt/Object.h"

namespace Game
{
class ITurnPlanner : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ITurnPlanner);

public:
    virtual void ResetCampaign() = 0;
    virtual void BeginTurn() = 0;
    virtual void Step() = 0;
};

class AiTurnPlannerHolder : public System::Object
{
    SCRIPT_CLASS(AiTurnPlannerHolder, System::Object);

public:
    struct Statics
    {
        scriptrt::Ref<ITurnPlanner> current;
        // Makes a new planner; installed by the opponent, which lives above this library.
        scriptrt::Ref<ITurnPlanner> (*factory)() = nullptr;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    static scriptrt::Ref<ITurnPlanner> get_Current() { return S().current; }
    static void set_Current(scriptrt::Ref<ITurnPlanner> value) { S().current = value; }
    // A new planner becomes current (none without an installed factory).
    static void CreateNew() { S().current = S().factory != nullptr ? S().factory() : nullptr; }
};

class ICampaignPlayer : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ICampaignPlayer);

public:
    virtual bool get_battlePending() = 0;
    virtual void set_battlePending(bool value) = 0;
    virtual void ContinueTurn(bool wait) = 0;
};

class CampaignPlayerHolder : public System::Object
{
    SCRIPT_CLASS(CampaignPlayerHolder, System::Object);

public:
    struct Statics
    {
        scriptrt::Ref<ICampaignPlayer> current;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    static scriptrt::Ref<ICampaignPlayer> get_Current() { return S().current; }
    static void set_Current(scriptrt::Ref<ICampaignPlayer> value) { S().current = value; }
};
} // namespace Game
