#pragma once
// Levels by name. Each loadable scene is described by a LevelInfoBase in the scene set-up, which
// registers itself as an ILevelInfo; LevelService collects them one frame after it wakes, knows the
// main (menu) level and the one on view, and loads the main level, the current one again, a random
// non-menu level or one by name:
//
//     Ref<LevelService> levels = ServiceContainer::Resolve<LevelService>();
//     levels->LoadLevel(levels->GetLevel("harbour"_s));   // an unknown name: the main level
//     levels->LoadMain();
//
// Connected to another player, a change is handed to the network service so both sides change
// together; otherwise (also with no network service registered, which counts as not connected)
// the scene is loaded here, and only from the menu level. IsLoading is true from the start of a
// load here until two frames after the scene-loaded message; LevelLoadingMessage comes before
// this side loads and LevelLoadedMessage after.
#include "Game/DataBinding/BoundBehaviour.h"
#include "Game/Foundation/ServiceResult.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "scriptrt/Collections.h"

namespace Game
{
// One level's description, as the service and the menus read it.
class ILevelInfo : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ILevelInfo);

public:
    virtual Ref<System::String> get_LevelName() = 0;
    virtual Ref<System::String> get_SceneName() = 0;
    virtual int32_t get_LevelNumber() = 0;
    virtual bool get_IsMenuLevel() = 0;
    virtual Ref<System::String> get_Title() = 0;
    virtual Ref<System::String> get_Description() = 0;
    virtual Ref<System::String> get_PictureName() = 0;
    virtual QuellinEngine::Color get_Color() = 0;
    virtual bool get_Flag() = 0;
    virtual int32_t get_LevelType() = 0;
    // The resource of the level pictures' folder + PictureName; null when there is none.
    virtual Ref<QuellinEngine::Object> get_Picture() = 0;
};

// The request a connected change hands to the network service.
class LevelChangeRequest : public System::Object
{
    SCRIPT_CLASS(LevelChangeRequest, System::Object);

public:
    Ref<System::String> LevelName;
    int32_t Mode;
};

// Published before this side loads a level's scene, and after a level was loaded.
class LevelLoadingMessage : public System::Object
{
    SCRIPT_CLASS(LevelLoadingMessage, System::Object);

public:
    Ref<ILevelInfo> Level;
};
class LevelLoadedMessage : public System::Object
{
    SCRIPT_CLASS(LevelLoadedMessage, System::Object);

public:
    Ref<ILevelInfo> Level;
};

// What the level service needs of the network service (the online services implement it and
// register it in the service container).
class INetworkService : public scriptrt::Interface
{
    SCRIPT_INTERFACE(INetworkService);

public:
    virtual bool get_IsConnected() = 0;
    // Called with false before every scene load the level service starts: the network's messages
    // wait while the scene changes.
    virtual void SetMessageQueueRunning(bool running) = 0;
    // A connected change: prepared, then requested (the flag false), and carried to both sides.
    virtual void PrepareLevelChange() = 0;
    virtual void RequestLevelChange(Ref<LevelChangeRequest> request, bool flag) = 0;
    // A local change, before its scene loads.
    virtual void PrepareLocalLevelChange() = 0;
    // After a scene was loaded.
    virtual void LevelLoaded() = 0;

    // ---- The menus' lobby ----
    // The local client is the room's master client, or plays offline.
    virtual bool get_IsHost() = 0;
    virtual int32_t get_LocalPlayerNumber() = 0;
    virtual bool get_InRoom() = 0;
    // In a room and its master client.
    virtual bool get_IsRoomOwner() = 0;
    // Players of the current room; 0 out of one.
    virtual int32_t get_PlayerCount() = 0;
    // A message object to a target group (0 all, 1 all kept for later joiners, 2 the others, 3 the
    // others kept, 4 the master client), or to one player; it arrives as a published message.
    virtual void Send(int32_t target, Ref<System::Object> message) = 0;
    virtual void SendTo(int32_t playerNumber, Ref<System::Object> message) = 0;
    // Results the views wait on: the room list's data is the array of listed rooms; a join takes
    // one of them.
    virtual Ref<ServiceResult> RefreshRoomList() = 0;
    virtual Ref<ServiceResult> JoinRoom(Ref<System::Object> listing) = 0;
    virtual Ref<ServiceResult> QuickMatch() = 0;
    virtual Ref<ServiceResult> CreateRoom() = 0;
    virtual void LeaveRoom() = 0;
    // The room owner changed the room's settings: its listing is written again.
    virtual void OpenRoomLater() = 0;
    // The stored connection option: the server region to connect to.
    virtual void SetRegion(int32_t region) = 0;
};

class LevelInfoBase : public QuellinEngine::CodeBehaviour, public ILevelInfo
{
    SCRIPT_CLASS(LevelInfoBase, QuellinEngine::CodeBehaviour);

public:
    Ref<System::String> levelName;
    Ref<System::String> sceneName;
    int32_t levelNumber;
    bool isMenuLevel;
    Ref<System::String> title;
    Ref<System::String> description;
    Ref<System::String> pictureName;
    QuellinEngine::Color color;
    bool flag;
    int32_t levelType;
    bool localize;
    Ref<System::String> titleTerm;       // [Term]
    Ref<System::String> descriptionTerm; // [Term]

    Ref<System::String> get_LevelName() override { return levelName; }
    Ref<System::String> get_SceneName() override { return sceneName; }
    int32_t get_LevelNumber() override { return levelNumber; }
    bool get_IsMenuLevel() override { return isMenuLevel; }
    Ref<System::String> get_Title() override { return title; }
    Ref<System::String> get_Description() override { return description; }
    Ref<System::String> get_PictureName() override { return pictureName; }
    QuellinEngine::Color get_Color() override { return color; }
    bool get_Flag() override { return flag; }
    int32_t get_LevelType() override { return levelType; }
    Ref<QuellinEngine::Object> get_Picture() override;

    void Awake();
    void OnDestroy();
    // With `localize` set: title and description in the current language.
    void Localize();
    // [Handler] The language changed.
    void OnLanguageChanged(Ref<LocalizationService> service);
};

class LevelService : public BoundBehaviour
{
    SCRIPT_CLASS(LevelService, BoundBehaviour);

public:
    using Levels = System::Collections::Generic::List<Ref<ILevelInfo>>;

    void ctor();

    int32_t transitionMode;
    Ref<INetworkService> networkService; // [Inject]

    bool get_IsLoading() { return isLoading; }
    void set_IsLoading(bool value);
    Ref<ILevelInfo> get_MainLevel() { return mainLevel; }
    Ref<ILevelInfo> get_CurrentLevel() { return currentLevel; }
    bool get_HasCurrentLevel() { return currentLevel != nullptr; }
    Ref<Levels> get_Levels() { return levels; }

    void Awake();
    Ref<System::Collections::IEnumerator> Start();
    Ref<ILevelInfo> GetLevel(Ref<System::String> name);
    void LoadMain();
    void ResetLevel();
    void LoadRandom();
    void LoadLevel(Ref<ILevelInfo> level);
    void OnDestroy();
    // After each scene load (the scene manager's event, which replaces the deprecated per-object
    // level-loaded message): logs the index and starts AfterLoadRoutine.
    void OnSceneLoaded(QuellinEngine::SceneManagement::Scene scene, QuellinEngine::SceneManagement::LoadSceneMode mode);
    void OnLevelLoaded(int32_t index);

    Ref<System::Collections::IEnumerator> LoadLevelRoutine(Ref<ILevelInfo> level);
    Ref<System::Collections::IEnumerator> LocalChangeRoutine(Ref<LevelChangeRequest> request);
    Ref<System::Collections::IEnumerator> AfterLoadRoutine();

private:
    bool Connected();
    void Switch();

    bool isLoading;
    Ref<QuellinEngine::SceneManagement::SceneManager::SceneLoadedHandler> sceneLoaded;
    Ref<ILevelInfo> mainLevel;
    Ref<ILevelInfo> currentLevel;
    Ref<Levels> levels;
    Ref<LevelLoadedMessage> loadedNotice;
    Ref<LevelLoadingMessage> loadingNotice;
    Ref<LevelChangeRequest> changeRequest;
};
} // namespace Game
