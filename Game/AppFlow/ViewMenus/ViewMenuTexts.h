#pragma once
// The texts and localization terms of the view-model menus, in one place.
#include "Game/AppFlow/MenuTerms.h"
#include "scriptrt/String.h"

namespace Game::ViewMenuTexts
{
// Localization terms (translated when shown).
inline constexpr const char* StartupStatus = "viewmenu_startup_status";
inline constexpr const char* PlayUnavailable = "viewmenu_play_unavailable";
inline constexpr const char* EmptySlot = "viewmenu_empty_slot";
inline constexpr const char* EnemyFleetTitle = "viewmenu_enemy_fleet_title";
inline constexpr const char* EnemyFleetQuestion = "viewmenu_enemy_fleet_question";
inline constexpr const char* EnemyFleetYes = "viewmenu_enemy_fleet_yes";
inline constexpr const char* EnemyFleetNo = "viewmenu_enemy_fleet_no";
inline constexpr const char* PlayerOneLabel = "viewmenu_player_one";
inline constexpr const char* PlayerTwoLabel = "viewmenu_player_two";
inline constexpr const char* PlayerOneChooses = "viewmenu_player_one_chooses";
inline constexpr const char* PlayerTwoChooses = "viewmenu_player_two_chooses";
inline constexpr const char* FleetEmpty = "viewmenu_fleet_empty";
inline constexpr const char* LeaveTitle = "viewmenu_leave_fleet_title";
inline constexpr const char* LeaveQuestion = "viewmenu_leave_fleet_question";
inline constexpr const char* LeaveStay = "viewmenu_leave_fleet_stay";
inline constexpr const char* LeaveGo = "viewmenu_leave_fleet_go";
inline constexpr const char* SubscribeNoAddress = "viewmenu_subscribe_no_address";
inline constexpr const char* SubscribeSending = "viewmenu_subscribe_sending";
inline constexpr const char* SubscribeThanks = "mailing_subscribed";
inline constexpr const char* SubscribeAlready = "mailing_already_subscribed";
inline constexpr const char* SubscribeFailed = "mailing_failed";
inline constexpr const char* HostIdleTitle = "viewmenu_host_title_idle";
inline constexpr const char* HostLobbyTitle = "viewmenu_host_title_lobby";
inline constexpr const char* HostRoomTitle = "viewmenu_host_title_room";
inline constexpr const char* HostWaitingForOpponent = "viewmenu_host_waiting_for_opponent";
inline constexpr const char* HostNotEverybodyReady = "viewmenu_host_not_everybody_ready";
inline constexpr const char* HostOnlyOwnerStarts = "viewmenu_host_only_owner_starts";
inline constexpr const char* HostWaitingForFleet = "viewmenu_host_waiting_for_fleet";
inline constexpr const char* HostOwnFleetIn = "viewmenu_host_own_fleet_in";
inline constexpr const char* LeaderboardEnd = "viewmenu_leaderboard_end";
inline constexpr const char* AuthNoConnection = "viewmenu_auth_no_connection";
inline constexpr const char* AuthNoStore = "viewmenu_auth_no_store";

// The mailing-list form's own messages (not translated: the form is a stand-alone tool).
inline constexpr const char* FormSubscribing = "Subscribing...";
inline constexpr const char* FormInvalid = "Please enter your first name, last name and e-mail address.";
inline constexpr const char* FormThanks = "Thank you for subscribing!";
inline constexpr const char* FormAlready = "This address is already on the list.";
inline constexpr const char* FormError = "The subscription failed. Please try again later.";

// Plain texts (log lines and messages that are not translated).
inline constexpr const char* NoAchievements = "The achievement definitions gave no achievement";
inline constexpr const char* NoLevels = "The level menu has no level to offer";

inline Ref<System::String> Text(const char* text)
{
    return System::String::FromUTF8(text);
}
inline Ref<System::String> Term(const char* term)
{
    return MenuTerms::Translate(System::String::FromUTF8(term));
}
} // namespace Game::ViewMenuTexts
