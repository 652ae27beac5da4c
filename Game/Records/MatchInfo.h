#pragma once
// MatchInfo: the settings of the match about to be played, written by the set-up flows, the
// campaign's attack and the online room, read by the battle set-up and the battle's end. A new
// record holds zeros, false and nulls; the central state's start-up fills the defaults (mode 1,
// factions 1 and 3, sides 0 and 1, both flags and `kind` true, both sides' own fleets enabled,
// no objectives).
//
//     Ref<MatchInfo> match = AppBootstrap::get_Instance()->matchInfo;
//     match->objectives->Add(MatchObjective::New());
//
// MatchObjective: one objective of the match: whether it is done, the text key that names it and
// how many of its kind are required.
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
class MatchObjective : public System::Object
{
    SCRIPT_CLASS(MatchObjective, System::Object);

public:
    bool done;
    scriptrt::Ref<System::String> key;
    int32_t required;

    void ctor() {}
};

class MatchInfo : public System::Object
{
    SCRIPT_CLASS(MatchInfo, System::Object);

public:
    int32_t mode;
    int32_t matchType;                                // 2 when the online room set the match up
    scriptrt::Ref<scriptrt::Array<int32_t>> factions; // the two sides' factions
    scriptrt::Ref<scriptrt::Array<int32_t>> sides;    // the side number of each player slot
    bool flagA;                                       // power-up pickups in the battle
    bool flagB;                                       // set by a campaign attack on an unnamed territory
    scriptrt::Ref<System::String> levelSceneName;     // the level's scene
    bool kind;                                        // true when no second text is given
    scriptrt::Ref<System::String> secondText;         // a territory's second text
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::String>>> sideTexts; // one text per side
    scriptrt::Ref<scriptrt::Array<bool>> sidesEnabled;                       // per slot: the side's own fleet is set
    scriptrt::Ref<System::Collections::Generic::List<scriptrt::Ref<MatchObjective>>> objectives;
    scriptrt::Ref<System::String> resultKey; // written by the match network manager

    void ctor() {}
};
} // namespace Game
