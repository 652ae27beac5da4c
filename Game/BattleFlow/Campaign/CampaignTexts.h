#pragma once
// The campaign map's resource names, preference keys, scene names and localization terms, and
// Localize (the term's translation in the current language).
#include "Kits/Packages/Localization/LocalizationManager.h"
#include <cstdint>

#include "scriptrt/String.h"

namespace Game::CampaignTexts
{
using scriptrt::Ref;
using System::String;

inline Ref<String> Localize(Ref<String> term)
{
    return Localization::LocalizationManager::GetTranslation(term);
}

// Resources of the map scene, by side (the territory tables take "campaign/mapN").
inline Ref<String> MapPrefab1()
{
    return "campaign/MapSide1"_s;
}
inline Ref<String> MapPrefab2()
{
    return "campaign/MapSide2"_s;
}
inline Ref<String> MapTexture1()
{
    return "campaign/MapTexture1"_s;
}
inline Ref<String> MapTexture2()
{
    return "campaign/MapTexture2"_s;
}
inline Ref<String> MapSurfaceName()
{
    return "Surface"_s;
}
inline Ref<String> MapOverlayName()
{
    return "Overlay"_s;
}
inline Ref<String> MapOverlayDetailName()
{
    return "Detail"_s;
}
inline Ref<String> FleetViewName()
{
    return "FleetView"_s;
}
inline Ref<String> MapPlaylist()
{
    return "CampaignMap"_s;
}
inline Ref<String> MenuPlaylist()
{
    return "Menu"_s;
}

// Preference keys (the central state reads the same ones at start).
// The fleet builder's two hints are "Hint08" and "Hint09": the campaign's keep clear of them, or a
// player who once built a fleet would never see them.
inline Ref<String> FirstCampaignHintKey()
{
    return "Hint11"_s;
}
inline Ref<String> FirstSelectionHintKey()
{
    return "Hint10"_s;
}
inline Ref<String> FirstBattleHintKey()
{
    return "FirstBattleHint"_s;
}
inline Ref<String> VolumeKey()
{
    return "MusicVolume"_s;
}

// Terms.
inline Ref<String> FirstCampaignHint()
{
    return "campaign_hint_first"_s;
}
inline Ref<String> FirstSelectionHint()
{
    return "campaign_hint_select"_s;
}
inline Ref<String> FirstBattleHint()
{
    return "campaign_hint_battle"_s;
}
inline Ref<String> RetreatText()
{
    return "campaign_retreat"_s;
}
inline Ref<String> RetreatHeldText()
{
    return "campaign_retreat_held"_s;
}
inline Ref<String> RetreatPrefix1()
{
    return "atlantic_"_s;
}
inline Ref<String> RetreatPrefix2()
{
    return "pacific_"_s;
}
inline Ref<String> CapturedTerm()
{
    return "campaign_captured"_s;
}
inline Ref<String> FactionPrefix()
{
    return "faction_"_s;
}
inline Ref<String> CaptureSuffix()
{
    return "_captures"_s;
}
inline Ref<String> AttackSuffix()
{
    return "_attacks"_s;
}
inline Ref<String> WinnerSuffix()
{
    return "_wins"_s;
}
inline Ref<String> SelectShipsMessage()
{
    return "campaign_select_ships"_s;
}
inline Ref<String> AlreadyMovedMessage()
{
    return "campaign_already_moved"_s;
}
inline Ref<String> TerritoryFullMessage()
{
    return "campaign_territory_full"_s;
}
inline Ref<String> NotEnoughTransportsMessage()
{
    return "campaign_few_transports"_s;
}
inline Ref<String> AttackQuestion()
{
    return "campaign_attack_question"_s;
}
inline Ref<String> NoShipsMessage()
{
    return "campaign_no_ships"_s;
}
inline Ref<String> NoScoutPointsMessage()
{
    return "campaign_no_scout_points"_s;
}
inline Ref<String> FleetManagerMessage()
{
    return "campaign_fleet_manager"_s;
}
inline Ref<String> RepairedText()
{
    return "campaign_repaired"_s;
}
inline Ref<String> SaveQuitQuestion()
{
    return "campaign_save_quit_question"_s;
}
inline Ref<String> PlayerTerm()
{
    return "campaign_player"_s;
}
inline Ref<String> TurnTerm()
{
    return "campaign_turn"_s;
}
inline Ref<String> ScoutTerm()
{
    return "campaign_scout"_s;
}
inline Ref<String> MoveTitle()
{
    return "campaign_move_title"_s;
}
inline Ref<String> AttackTitle()
{
    return "campaign_attack_title"_s;
}
inline Ref<String> LabelError()
{
    return "campaign_label_error"_s;
}
inline Ref<String> DescriptionSeparator()
{
    return "_description_"_s;
}
inline Ref<String> PortPrefix()
{
    return "campaign_port_prefix"_s;
}
inline Ref<String> ShipTypePrefix()
{
    return "ShipType_"_s;
}
inline Ref<String> VictoryTitle()
{
    return "campaign_victory"_s;
}
inline Ref<String> DefeatTitle()
{
    return "campaign_defeat"_s;
}
inline Ref<String> VictoryTextPrefix()
{
    return "campaign_victory_"_s;
}
inline Ref<String> DefeatTextPrefix()
{
    return "campaign_defeat_"_s;
}
inline Ref<String> HelpTermPrefix()
{
    return "campaign_help_"_s;
}
inline Ref<String> HelpTermSuffix()
{
    return "_title"_s;
}

// Enumerator names: factions 1-4 and ship types 1-7 ("None" for anything else).
inline Ref<String> FactionName(int32_t faction)
{
    static const char16_t* const names[] = {u"None", u"Aldren", u"Brevik", u"Calmora", u"Dustan"};
    return String::FromUTF16(faction >= 1 && faction <= 4 ? names[faction] : names[0]);
}
inline Ref<String> ShipTypeName(int32_t type)
{
    static const char16_t* const names[] = {u"None",        u"Destroyer", u"Cruiser",   u"Battleship",
                                            u"TorpedoBoat", u"Carrier",   u"Submarine", u"Transport"};
    return String::FromUTF16(type >= 1 && type <= 7 ? names[type] : names[0]);
}
inline Ref<String> ShipTypeTerm(int32_t type)
{
    return String::Concat(ShipTypePrefix(), ShipTypeName(type));
}
} // namespace Game::CampaignTexts
