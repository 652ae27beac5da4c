#pragma once
// OnlineFlowController: the menu scene's way from the choice of a kind of game to the loading of
// the battle or campaign scene. It records the mode, campaign map, difficulty and level in the
// central state (AppBootstrap), builds the two players and their fleets and loads the scene in
// the background behind the loading indicator.
//
//     flow->StartMode(1, false);       // battle against the computer: the level set-up screen
//     flow->SelectLevel(row);          // the level to play
//     flow->OpenFleetSetup();          // the fleet set-up screen
//     flow->ContinueSetup();           // players, random fleets, the battle scene loads
//
// Modes: 0 campaign, 1 against the computer, 2 two players on one device, 3 online. The opponent
// is the computer in modes 0 and 1 and a person in 2 and 3. Campaign maps 1, 2 and 3 open with
// achievements 3, 2 and 5; a locked map says so in a pop-up and changes nothing. Fleets leave out
// the transport, the carrier unless achievement 701 is unlocked (and never for player 1 when
// player 0's whole fleet is one carrier), type 4 unless 702 is and type 6 unless 700 is.
// Online (mode 3) it is the room's flow in the menu scene: the match manager hands it what the
// other device chose (SelectLevelByName, SetMatchOption, ...), and on the room screen (code 11)
// the host's own choices go out to the other device while a guest's only show on the room view.
// Whatever the other device sends is checked before it is taken: an unknown level, a budget or
// round count out of range, or a player entry that is not there changes nothing, with one error.
// A scene singleton of the menu scene; every step logs one "[menu] " line.
#include <cstdint>

#include "Game/BattleFlow/GameSetupModel.h"
#include "Game/BattleFlow/SaveGameRecord.h"
#include "Game/Foundation/Singletons.h"
#include "Game/Online/RoomServices.h"
#include "Game/Records/PlayerRecord.h"
#include "Game/Records/ShipData.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"

namespace Game
{
class MapRow;

class OnlineFlowController : public SceneSingleton<OnlineFlowController>, public IRoomFlow
{
    SCRIPT_CLASS(OnlineFlowController, SceneSingleton<OnlineFlowController>);

public:
    static constexpr int32_t kDefaultBudget = 600;
    static constexpr int32_t kMenuMode = 2;
    static constexpr int32_t kRoomScreen = 11;
    // The online hint shows while its counter is at most this: three times in all.
    static constexpr int32_t kOnlineHintLimit = 2;
    // The backend's identity flags of a player with a device identity and no e-mail one.
    static constexpr int32_t kDeviceIdentityOnly = 2;
    // The budgets and round counts taken from the other device.
    static constexpr int32_t kMaxPeerBudget = 100000;
    static constexpr int32_t kMaxPeerRounds = 1000;

    Ref<QuellinEngine::GameObject> managerPrefabA;
    Ref<QuellinEngine::GameObject> managerPrefabB;
    Ref<QuellinEngine::GameObject> managerPrefabC;
    Ref<QuellinEngine::GameObject> managerPrefabD;
    Ref<QuellinEngine::GameObject> taggedPrefabA;
    Ref<QuellinEngine::GameObject> taggedPrefabB;
    Ref<QuellinEngine::GameObject> optionsObject;
    int32_t fleetBudget;
    Ref<MapRow> chosenLevel;
    Ref<System::String> mailApiKey;
    Ref<System::String> mailListId;
    Ref<System::String> mailDataCenter;
    Ref<System::String> mailExtraA;
    Ref<System::String> mailExtraB;
    Ref<System::Action> mailDone; // the running subscription's follow-up

    void Awake();
    void Start();
    void OnDestroy();

    // ---- The menu's steps ----
    void StartMode(int32_t mode, bool flag);
    void StartGameMode(int32_t mode, int32_t option) { StartMode(mode, option != 0); }
    void SetUpGame(int32_t mode, bool flag);
    void OpenLoadList();
    void OpenVersusList();
    void OpenFleetSetup();
    void SelectCampaignMap(int32_t map);
    // Chooses the game type of the next match, the campaign map it is played on: a locked type
    // (1, 2 or 3 without its achievement) says so in the pop-up and changes nothing; otherwise the
    // central state takes it and the side that plays it. Unlike SelectCampaignMap it stays on the
    // screen it was chosen from (the game-type buttons lie on the screen that goes on).
    void SelectGameType(int32_t gameType);
    // Both choices' lock check and choice, logged as `what` and the map's number; false when the
    // map is locked (the pop-up says why).
    bool ChooseCampaignMap(int32_t map, const char* what);
    void ContinueSetup();
    void ResetPlayers(int32_t count);
    // Online (mode 3) the player of this device takes the first side colour, the peer the second.
    static Ref<PlayerRecord> CreatePlayer(int32_t index, int32_t faction, int32_t side, int32_t money, int32_t kind);
    // This device's player in the online room (the match manager's numbering); 0 out of a room.
    static int32_t OnlineLocalPlayerIndex();
    void CreateBattlePlayers();
    void CreateFleets();
    void CreateFleet(int32_t index, bool allowType5);
    void SetPlayerShips(int32_t index, Ref<scriptrt::Array<Ref<ShipData>>> ships);
    // Starts the battle of the set-up with the fleets the players hold (the fleet menu's last done).
    void BeginHosting() override;
    // A campaign slot and the campaign battle of the same index: on the load list (code 5) the
    // campaign is continued (an empty slot is refused with the pop-up), with its battle when one
    // is in progress; on the start list (code 4) a new campaign goes into the slot.
    void SelectSaveSlot(Ref<SaveGameRecord> save, Ref<GameSetupModel> setup);
    // Resumes a battle against the computer; an empty slot is refused with the pop-up.
    void SelectVersusSlot(Ref<GameSetupModel> setup);
    // The versus slot a new battle against the computer is saved in: the first empty one, else
    // the one saved longest before `now` (the first of equals; the first slot when none is).
    static Ref<GameSetupModel> ChooseSlot(Ref<IBattleSaveService::SlotList> row, System::DateTime now);
    void StartSelectedLevel();
    void LoadBattleScene(Ref<System::String> scene);
    void SelectLevelByScene(Ref<System::String> sceneName);
    void SelectLevel(Ref<MapRow> level);
    void SetDifficulty(int32_t value);
    void SetPlayerFaction(int32_t index, int32_t faction);
    // The fleet budget, the rounds and the match flag: from this device's room screen or, through
    // the room flow, from the other device.
    void SetMatchOption(int32_t value) override;
    void SetMatchValue(int32_t value) override;
    void SetMatchFlag(bool value);
    void SetOptionsObjectVisible(bool visible);
    void ReportMissing();

    // ---- Online ----
    // The room's game, set up by the match manager when the room opens: mode 3, a fresh match.
    void SetUpOnlineGame();
    // IRoomFlow: the other device's choices, checked first.
    void BeginOnlineSetup() override { SetUpOnlineGame(); }
    void SetRoomFlag(bool on) override { SetMatchFlag(on); }
    int32_t get_MatchOption() override { return fleetBudget; }
    int32_t get_MatchValue() override;
    void SelectLevelByName(Ref<System::String> levelName) override;
    void SetPlayerSide(int32_t entryIndex, int32_t side) override;

    // ---- Options ----
    // Each keeps the choice in the central state; the volume and the display choice are written to
    // the preferences by SaveOptions (the window's close), the quality and the interface size at once.
    void SetMusicVolume(float volume);              // and the music's master volume
    void SetLanguage(Ref<System::String> language); // a language name ("English"); ArgumentException for another
    // The language chosen in an earlier run, which the localization service stored when it was
    // chosen, made current again (run when the menus wake); none stored, or one the service does
    // not offer, leaves the language as it is.
    static void RestoreLanguage();
    void SetQualityLevel(int32_t level); // the engine's level too, expensive changes applied
    void SetUiScale(int32_t size);
    void SetDisplayChoice(int32_t value);
    // Volume, display choice, the engine's current quality level, interface size (and in a VR build
    // the VR option), then one save of the preferences.
    void SaveOptions();

    // ---- Links, achievements and the end ----
    void OpenLinkA();
    void OpenLinkB();
    void OpenLinkC();
    void ShowAchievements();
    void Quit();

    // ---- The mailing list ----
    // Subscribes through the shared mailing-list client with the controller's settings, behind the
    // loading indicator; the pop-up tells the outcome, and `onDone` runs after a success.
    void Subscribe(Ref<System::String> firstName, Ref<System::String> lastName, Ref<System::String> email,
                   Ref<System::Action> onDone);
    void OnSubscribeAnswer(Ref<System::Object> answer);

    // The loading: asks for the scene, waits for the load to start and logs it.
    Ref<System::Collections::IEnumerator> LoadRoutine(Ref<System::String> scene);

    // The side a level is played from: 2 for the scenes the names contract lists, otherwise 1.
    static int32_t LevelSide(Ref<MapRow> level);
    // The level table's row for `sceneName`, null with none.
    static Ref<MapRow> FindLevel(Ref<System::String> sceneName);
    // The achievement that opens a campaign map, -1 for an open one.
    static int32_t CampaignMapAchievement(int32_t map);

private:
    // On the room screen: the host's choice goes to the other device (`send`), a guest's shows on
    // the room view (`show`). Elsewhere nothing.
    template<class Send, class Show>
    void ForwardOnRoomScreen(Send send, Show show);
    void ShowOnlineHint();
    Ref<GameSetupModel> ChooseVersusSlot();
    void EnsureInstance(Ref<System::Type> type, const Ref<QuellinEngine::GameObject>& prefab);
    void EnsureTagged(Ref<System::String> tag, const Ref<QuellinEngine::GameObject>& prefab);
};
} // namespace Game
