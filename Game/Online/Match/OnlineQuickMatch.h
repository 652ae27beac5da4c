#pragma once
// OnlineQuickMatch: an online battle between two players of this machine (or any two that reach
// the same room server and backend database) without a person at the menus. It is the online
// sibling of QuickBattleStarter and sits beside it in the menu scene:
//
//     quellin-player ... -OnlineQuickMatch host|guest -BattleSeed N [-BattleRounds R] [-BattleBudget B]
//                        [-OnlineAutoplay 1] -room-server 127.0.0.1:PORT -backend-db FILE
//                        -backend-test-device NAME
//
// Without "OnlineQuickMatch" it does nothing. Otherwise, on its first start in the run, it signs
// the backend client in and stands in for the menus: the host hosts a public game (its room is
// published as an open game), the guest's challenge poll finds that open-game entry and this
// object, as the challenge dialog, accepts it. The room phase then runs with automatic choices
// as the room flow: the host's default level (OpenSea) and settings (the budget as the match
// option), both fleets drawn from the seed (each device sends its own), and once every fleet is
// in, the level loads. In the battle it waits for the peer's battle-ready message before this
// device acts; with "OnlineAutoplay" the computer opponent plays this device's player while the
// turn still counts as a person's, so every action is relayed. After the game over it returns to
// the menu and quits, as the quick battle does. A BattleLog writes the turn log ("[battle] "),
// this object and the match manager write "[online] " lines.
//
// The round limit is each device's own -BattleRounds: the room's messages carry no round count.
#include <cstdint>

#include "Game/BattleFlow/BattleLog.h"
#include "Game/Online/OnlineServices.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/String.h"

namespace Game
{
class OnlineQuickMatch : public QuellinEngine::CodeBehaviour,
                         public IRoomFlow,
                         public IMenuScreens,
                         public IChallengeDialog
{
    SCRIPT_CLASS(OnlineQuickMatch, QuellinEngine::CodeBehaviour);

public:
    struct Statics
    {
        bool started; // one online match per run
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    static constexpr int32_t kDefaultBudget = 600;
    static constexpr int32_t kMaxBudget = 100000;
    static constexpr float kMenuDelay = 3.0f;
    // Seconds of wall-clock time each waiting step allows before the run gives up with an error.
    static constexpr float kSignInLimit = 20.0f;
    static constexpr float kMeetLimit = 60.0f;
    static constexpr float kBattleLoadLimit = 60.0f;
    // The guest's challenge poll, seconds between searches (the menus' own is longer).
    static constexpr float kPollInterval = 1.0f;
    static constexpr int32_t kFleetScreen = 8;
    static constexpr int32_t kOnlineMenuScreen = 10;

    // The preference keys (the seed, rounds and budget are the quick battle's).
    static Ref<System::String> RoleKey();
    static Ref<System::String> AutoplayKey();
    static Ref<System::String> DefaultLevel();

    bool host;
    bool autoplay;
    int32_t seed;
    int32_t rounds; // 0: the game's own round limit
    int32_t budget;
    int32_t currentScreen;
    bool offerTaken;
    bool fleetsDrawn;
    Ref<BattleLog> log;

    void ctor();
    Ref<System::Collections::IEnumerator> Start();
    // Reads and checks the preferences; false without "OnlineQuickMatch" (quietly) or with a bad
    // value (one error naming it).
    bool ReadPreferences();
    // The match itself, from the sign-in to the quit.
    Ref<System::Collections::IEnumerator> Run();
    void OnDestroy();

    // Hands this device's units to the computer opponent once both devices are ready (also the
    // host menu's shared battle, see RoomBattleWatcher).
    static void StartAutoplay();

    // Both players' fleets from the seed, in entry order, with the shared budget; this device's
    // is sent, the peer's replaced by the one it sends.
    void DrawAndSendFleet();

    // ---- IRoomFlow: the automatic room choices ----
    void BeginOnlineSetup() override;
    void SetRoomFlag(bool on) override;
    void SetMatchOption(int32_t option) override;
    int32_t get_MatchOption() override { return budget; }
    void SetMatchValue(int32_t value) override;
    int32_t get_MatchValue() override;
    void SelectLevelByName(Ref<System::String> levelName) override;
    void SetPlayerSide(int32_t entryIndex, int32_t side) override;
    void BeginHosting() override;

    // ---- IMenuScreens: the screens as numbers only ----
    void ShowScreen(int32_t screen, bool withHistory, bool hideCurrent) override;
    int32_t get_CurrentScreen() override { return currentScreen; }

    // ---- IChallengeDialog: accepts the first offer ----
    void Show(Ref<System::String> ownerId, Ref<System::String> room, bool direct, float timeout) override;
    void RunNoMatchRoutine() override {}

private:
    static void Log(const std::string& line);
    static bool ReadNumber(Ref<System::String> key, int32_t fallback, int32_t& value);
};
} // namespace Game
