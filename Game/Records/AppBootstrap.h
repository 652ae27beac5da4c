#pragma once
// AppBootstrap: the application's central state, a persistent singleton (one object, found or
// created on first use, kept through scene loads) that every game subsystem reads and writes: the
// players of the current game and whose turn it is, the game mode, the campaign, the difficulty,
// the match settings, the user's options (kept in the player preferences between runs), fixed
// tuning values and the one-time hint flags.
//
//     Ref<AppBootstrap> state = AppBootstrap::get_Instance();
//     int32_t side = state->players->get_Item(state->currentPlayerIndex)->side;
//     SceneManager::LoadScene(AppBootstrap::GetPlatformText());          // the menu scene
//
// The constructor sets the data-file values and the tables; Awake (the first scene) fixes the
// frame rate, picks the quality level from the device and the preferences, reads the options and
// makes the two default players and the match settings. The preferences are outside data: a value
// of the wrong kind reads as absent, a NaN speed as 1, and a stored interface size or quality level
// outside the six levels is clamped (with a warning).
//
// The list loaders replace the three data lists whole on every successful load; a failed load
// leaves the earlier array (possibly null) in place.
#include <cstdint>

#include "Game/Foundation/Singletons.h"
#include "Kits/Packages/Console/CommandConsole.h"
#include "Game/Records/IMatchNetwork.h"
#include "Game/Records/LevelRecord.h"
#include "Game/Records/MatchInfo.h"
#include "Game/Records/PlayerRecord.h"
#include "Game/Records/ShipData.h"
#include "Game/Records/ShipExtraData.h"
#include "Game/Records/ShipNameData.h"
#include "Game/Records/TerritoryData.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"

namespace Game
{
class AppBootstrap : public PersistentSingleton<AppBootstrap>
{
    SCRIPT_CLASS(AppBootstrap, PersistentSingleton<AppBootstrap>);

public:
    template<class T>
    using List = System::Collections::Generic::List<T>;
    using Color = QuellinEngine::Color;

    // The engine's quality levels and the interface sizes: both index six-entry tables.
    static constexpr int32_t kLevelCount = 6;

    // ---- Fixed values ----
    int32_t layer0, layer1, layer2, layer3, layer4, layer5, layer6, layer7, layer8, layer9, layer10, layer11;
    float version;
    Ref<System::String> serviceTag;
    float speedFactor; // 1-3
    float turnTimeLimit;
    int32_t battleValue1;
    float battleValue2;
    int32_t battleValue3;
    int32_t battleValue4;
    int32_t battleValue5;
    Ref<scriptrt::Array<float>> scoreFactors; // by difficulty
    float onlineScoreFactor;
    int32_t minRoundsForScore;
    int32_t winBonus;
    int32_t shellsPerSalvo;
    Ref<scriptrt::Array<float>> battleFactors2;
    Ref<scriptrt::Array<float>> battleFactors3;
    int32_t roundLimit;
    Ref<scriptrt::Array<float>> speedPresets;
    float musicVolume;
    float cameraFactor;
    int32_t maxShipsPerTerritory;
    float battleValue10;
    Color fogColour;

    // ---- Game, players and campaign ----
    int32_t gameMode; // 0 campaign, 1 against the computer, 2 two players on one device, 3 online
    int32_t onlineFlag;
    int32_t campaignMapIndex; // 0-3
    int32_t campaignSide;     // CampaignSideFor(campaignMapIndex)
    int32_t aiOption;
    bool turnsByUnit;
    int32_t difficulty; // 0 easy, 1 normal, 2 hard
    int32_t baseIncome;
    bool resumeFromSetup;
    Ref<scriptrt::Array<float>> difficultyFactors;
    Ref<scriptrt::Array2<float>> aiTable; // [difficulty, column]
    Ref<scriptrt::Array<int32_t>> aiCounts;
    Ref<scriptrt::Array<float>> computerMoneyFactorsA;
    Ref<scriptrt::Array<float>> computerMoneyFactorsB;
    Ref<scriptrt::Array<Color>> factionColours; // faction 0-4
    Ref<scriptrt::Array<Color>> sideColours;
    Ref<List<Ref<PlayerRecord>>> players; // in turn order
    Ref<List<Color>> playerColours;
    Ref<MatchInfo> matchInfo;
    Ref<IMatchNetwork> matchNetwork; // the running online match; null offline
    bool flagB;
    bool authOptionAvailable;
    int32_t fleetDivisor;
    int32_t reinforcementCap; // the most ships a side may buy during a battle
    int32_t trainingDivisor;  // points per captain training level
    Ref<System::Collections::Generic::Dictionary<int32_t, int32_t>> typeQuota; // ship type to quota
    int32_t fleetSizeDivisor;
    Ref<scriptrt::Array2<int32_t>> startingMoney; // [campaign map, faction]
    Ref<List<Ref<ShipData>>> allShips;
    Ref<scriptrt::Array<Ref<TerritoryData>>> territories; // the campaign's territories by id; none before a campaign
    Ref<TerritoryData> attackSource;                      // the territory an attack starts from
    int32_t battleWinnerIndex;
    QuellinEngine::Vector3 savedCameraPosition;
    int32_t stepCounter;
    int32_t currentPlayerIndex;
    bool firstBattleHintShown;
    int32_t computerBonus;
    int32_t turnNumber;
    int32_t battleValue11;
    int32_t maxScoutPoints;
    int32_t portCapacity;
    int32_t sceneCounter;
    int32_t hintShown1, hintShown2, hintShown3, hintShown4, hintShown5, hintShown6, hintShown7, hintShown8, hintShown9,
        hintShown10, hintShown11, hintShown12, hintShown13, hintShown14;
    int32_t qualityLevel;
    bool optionToggle;
    int32_t secondOption;
    int32_t interfaceSize; // 0-5
    float vrOption;
    bool optionSwitch;
    Ref<LevelRecord> selectedLevel;
    Ref<List<Ref<ShipData>>> battleShips;
    Ref<scriptrt::Array<int32_t>> tableA;
    Ref<scriptrt::Array<int32_t>> tableB;

    // ---- The data lists ----
    Ref<scriptrt::Array<Ref<ShipExtraData>>> captainPool; // the captain list
    Ref<scriptrt::Array<Ref<ShipNameData>>> shipNames;    // the ship-name list
    Ref<scriptrt::Array<Ref<LevelRecord>>> levels;        // the territory list

    // ---- Saves ----
    // The save slot of the running campaign (a SaveGameRecord) and the resumable battle being
    // played (a GameSetupModel), or none. Held as plain objects: their classes lie in the battle's
    // library above this one, which reaches them typed (SaveGameHelper, GameSetupModel::Current).
    Ref<System::Object> currentSave;
    Ref<System::Object> gameSetup;
    // The save slots' and the resumable-battle rows' slot counts.
    static constexpr int32_t kSaveSlotCount = 5;

    // The push-token registration: whether it was sent, and whether the first frame ran.
    bool pushTokenSent;
    bool firstFrameDone;

    void ctor();
    void Awake();
    // Raises shellsPerSalvo to the most weapons a ship type carries, once every object of the
    // first scene woke.
    void Start();
    // The push-token step: the device token, once the system gave one, goes to the backend
    // client's request (when there is a client) once.
    void Update();
    // The social SDK's callbacks: the initialisation tells the SDK the application was activated
    // and logs whether a user is signed in; hiding the game needs nothing here.
    void OnSocialInitComplete();
    void OnSocialHideGame(bool shown);
    // shellsPerSalvo := the larger of itself and the most weapons of a ship type in the ship table.
    static void UpdateShellsPerSalvo();
    // The request path of a push token: its bytes as upper-case hexadecimal pairs joined by
    // per-cent signs, after the configured path.
    static Ref<System::String> PushTokenPath(Ref<scriptrt::Array<uint8_t>> token);

    // Each setter stores only a value that differs from the one held.
    Ref<LevelRecord> get_SelectedLevel() { return selectedLevel; }
    void set_SelectedLevel(Ref<LevelRecord> value);
    Ref<List<Ref<ShipData>>> get_BattleShips() { return battleShips; }
    void set_BattleShips(Ref<List<Ref<ShipData>>> value);

    // The menu scene's name (the VR build's own in a VR build); the campaign scene's likewise.
    static Ref<System::String> GetPlatformText();
    static Ref<System::String> GetPlatformText2();
    // The same choices for a given build kind.
    static Ref<System::String> PlatformText(bool vrBuild);
    static Ref<System::String> PlatformText2(bool vrBuild);
    // The campaign scene prefix followed by `campaignSide` in decimal.
    Ref<System::String> GetCampaignResourceName();
    static Ref<System::String> GetFixedText();
    // The decimal digits of `text` in order as a number; 0 without any (OverflowException past
    // the 32-bit range, as a parse of the digits would give).
    static int32_t ParseDigits(Ref<System::String> text);
    // 1 for campaign maps 0 and 1 (factions 1 and 3), otherwise 2 (factions 2 and 4).
    int32_t CampaignSideFor(int32_t mapIndex);
    // Registers the game's console commands (the class the names contract names, when it is
    // loaded) and the save report with the in-game console; once per process.
    static void RegisterConsoleCommands();
    // The console's save report: every save slot's stored text, the legacy entry, both rows of
    // resumable battles.
    static Ref<CommandConsole::ConsoleLogEntry> BuildConsoleReport();
    // The device rule of the quality level: 1 for the older generations, 3 for the rest.
    static int32_t QualityForGeneration(int32_t generation);
    // The interface size the screen width gives when none is stored.
    static int32_t InterfaceSizeForWidth(int32_t width);

private:
    void RaiseShellsPerSalvo();
    void ChooseQualityLevel();
    void ChooseInterfaceSize();
    void MakeDefaultPlayers();
    Ref<PlayerRecord> NewDefaultPlayer(int32_t index, int32_t nameIndex, int32_t money, int32_t faction, int32_t side,
                                       int32_t kind);
};
} // namespace Game
