#include "Game/DataBinding/LevelService.h"

#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/LocalizationService.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/GenericHelpers.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "Generated/DataBindingTexts.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using System::String;
namespace Texts = DataBindingTexts;

// ---- LevelInfoBase ----

Ref<QuellinEngine::Object> LevelInfoBase::get_Picture()
{
    if (String::IsNullOrEmpty(pictureName))
        return nullptr;
    return QuellinEngine::Resources::Load(String::Concat(Texts::LevelPicturePrefix(), pictureName));
}

void LevelInfoBase::Awake()
{
    Ref<System::Object> self(this);
    ServiceContainer::Register(self);
    LocalizationService::get_Instance();
    Localize();
    EventAggregator::SubscribeAll(self);
}

void LevelInfoBase::OnDestroy()
{
    Ref<System::Object> self(this);
    EventAggregator::UnsubscribeAll(self);
    ServiceContainer::Unregister(self);
}

void LevelInfoBase::Localize()
{
    if (!localize)
        return;
    title = Localization::LocalizationManager::GetTranslation(titleTerm);
    description = Localization::LocalizationManager::GetTranslation(descriptionTerm);
}

void LevelInfoBase::OnLanguageChanged(Ref<LocalizationService>)
{
    Localize();
}

// ---- LevelService ----

void LevelService::ctor()
{
    transitionMode = 1;
    loadedNotice = LevelLoadedMessage::New();
    loadingNotice = LevelLoadingMessage::New();
    changeRequest = LevelChangeRequest::New();
}

void LevelService::set_IsLoading(bool value)
{
    if (isLoading == value)
        return;
    isLoading = value;
    OnPropertyChanged("IsLoading"_s, scriptrt::Box(value));
}

void LevelService::Awake()
{
    levels = Levels::New();
    sceneLoaded = scriptrt::Bind<&LevelService::OnSceneLoaded>(this);
    QuellinEngine::SceneManagement::SceneManager::add_sceneLoaded(sceneLoaded);
    BoundBehaviour::Awake();
}

void LevelService::OnDestroy()
{
    if (sceneLoaded != nullptr)
        QuellinEngine::SceneManagement::SceneManager::remove_sceneLoaded(sceneLoaded);
    sceneLoaded = nullptr;
    BoundBehaviour::OnDestroy();
}

Ref<System::Collections::IEnumerator> LevelService::Start()
{
    co_yield nullptr;
    levels->Clear();
    for (const Ref<ILevelInfo>& level : *ServiceContainer::ResolveAll<ILevelInfo>())
        if (level != nullptr)
            levels->Add(level);
    mainLevel = nullptr;
    currentLevel = nullptr;
    Ref<String> loaded = QuellinEngine::SceneManagement::SceneManager::GetActiveScene().get_name();
    for (const Ref<ILevelInfo>& level : *levels)
    {
        if (mainLevel == nullptr && level->get_IsMenuLevel())
            mainLevel = level;
        if (currentLevel == nullptr && String::op_Equality(level->get_SceneName(), loaded))
            currentLevel = level;
    }
    if (currentLevel == nullptr)
        currentLevel = mainLevel;
}

Ref<ILevelInfo> LevelService::GetLevel(Ref<String> name)
{
    for (const Ref<ILevelInfo>& level : *levels)
        if (String::op_Equality(level->get_LevelName(), name))
            return level;
    return mainLevel;
}

bool LevelService::Connected()
{
    // No network service (offline, or none registered yet) is no connection.
    return networkService != nullptr && networkService->get_IsConnected();
}

void LevelService::Switch()
{
    if (networkService != nullptr)
        networkService->SetMessageQueueRunning(false);
}

void LevelService::LoadMain()
{
    Debug::Log(Texts::LevelLoadMain());
    if (mainLevel == nullptr)
    {
        Debug::LogError(Texts::LevelNoMain());
        return;
    }
    loadingNotice->Level = mainLevel;
    EventAggregator::Publish(loadingNotice);
    currentLevel = mainLevel;
    Switch();
    set_IsLoading(true);
    QuellinEngine::SceneManagement::SceneManager::LoadScene(mainLevel->get_SceneName());
}

void LevelService::ResetLevel()
{
    StartCoroutine(LoadLevelRoutine(currentLevel));
}

void LevelService::LoadRandom()
{
    Ref<Levels> choices = Levels::New();
    for (const Ref<ILevelInfo>& level : *levels)
        if (!level->get_IsMenuLevel())
            choices->Add(level);
    // The foundation's draw, which never gives the last of two or more.
    StartCoroutine(LoadLevelRoutine(ListUtility::RandomElement(choices->ToArray())));
}

void LevelService::LoadLevel(Ref<ILevelInfo> level)
{
    StartCoroutine(LoadLevelRoutine(level));
}

void LevelService::OnSceneLoaded(QuellinEngine::SceneManagement::Scene scene,
                                 QuellinEngine::SceneManagement::LoadSceneMode)
{
    OnLevelLoaded(scene.get_buildIndex());
}

void LevelService::OnLevelLoaded(int32_t index)
{
    Debug::Log(String::Concat(Texts::LevelLoadedLead(), scriptrt::Box(index)->ToString()));
    StartCoroutine(AfterLoadRoutine());
}

Ref<System::Collections::IEnumerator> LevelService::LoadLevelRoutine(Ref<ILevelInfo> level)
{
    if (level == nullptr)
    {
        Debug::LogError(Texts::LevelMissing());
        co_return;
    }
    if (level.object() == mainLevel.object())
    {
        LoadMain();
        co_return;
    }
    changeRequest->Mode = transitionMode;
    changeRequest->LevelName = level->get_LevelName();
    if (!Connected())
    {
        StartCoroutine(LocalChangeRoutine(changeRequest));
        co_return;
    }
    Debug::Log(String::Concat(Texts::LevelConnectedMode(), scriptrt::Box(transitionMode)->ToString()));
    networkService->PrepareLevelChange();
    co_yield nullptr;
    Debug::Log(String::Concat(Texts::LevelRequestLead(), changeRequest->LevelName));
    if (networkService != nullptr)
        networkService->RequestLevelChange(changeRequest, false);
}

Ref<System::Collections::IEnumerator> LevelService::LocalChangeRoutine(Ref<LevelChangeRequest> request)
{
    if (currentLevel == nullptr || !currentLevel->get_IsMenuLevel())
    {
        Debug::LogWarning(Texts::LevelNotFromMenu());
        co_return;
    }
    Debug::Log(String::Concat(Texts::LevelRequestLead(), request->LevelName, Texts::LevelRequestConnector(),
                              scriptrt::Box(request->Mode)->ToString()));
    co_yield nullptr;
    Switch();
    if (networkService != nullptr)
        networkService->PrepareLocalLevelChange();
    Ref<ILevelInfo> level = GetLevel(request->LevelName);
    loadingNotice->Level = level;
    EventAggregator::Publish(loadingNotice);
    co_yield nullptr;
    if (level == nullptr)
        co_return; // no level at all: nothing to load
    currentLevel = level;
    set_IsLoading(true);
    QuellinEngine::SceneManagement::SceneManager::LoadScene(level->get_SceneName());
}

Ref<System::Collections::IEnumerator> LevelService::AfterLoadRoutine()
{
    co_yield nullptr;
    if (networkService != nullptr)
        networkService->LevelLoaded();
    co_yield nullptr;
    set_IsLoading(false);
    loadedNotice->Level = currentLevel;
    EventAggregator::Publish(loadedNotice);
}
} // namespace Game

SCRIPT_REFLECT(Game::ILevelInfo, "Game");
SCRIPT_REFLECT(Game::INetworkService, "Game");
SCRIPT_REFLECT(Game::LevelChangeRequest, "Game", SCRIPT_FIELD(LevelName), SCRIPT_FIELD(Mode));
SCRIPT_REFLECT(Game::LevelLoadingMessage, "Game", SCRIPT_FIELD(Level));
SCRIPT_REFLECT(Game::LevelLoadedMessage, "Game", SCRIPT_FIELD(Level));
SCRIPT_REFLECT(Game::LevelInfoBase, "Game", SCRIPT_FIELD(levelName), SCRIPT_FIELD(sceneName), SCRIPT_FIELD(levelNumber),
               SCRIPT_FIELD(isMenuLevel), SCRIPT_FIELD(title), SCRIPT_FIELD(description), SCRIPT_FIELD(pictureName),
               SCRIPT_FIELD(color), SCRIPT_FIELD(flag), SCRIPT_FIELD(levelType), SCRIPT_FIELD(localize),
               SCRIPT_FIELD(titleTerm, SCRIPT_ATTR(Localization::TermAttribute)),
               SCRIPT_FIELD(descriptionTerm, SCRIPT_ATTR(Localization::TermAttribute)),
               SCRIPT_IMPLEMENTS(Game::ILevelInfo), SCRIPT_PROPERTY(LevelName), SCRIPT_PROPERTY(SceneName),
               SCRIPT_PROPERTY(LevelNumber), SCRIPT_PROPERTY(IsMenuLevel), SCRIPT_PROPERTY(Title),
               SCRIPT_PROPERTY(Description), SCRIPT_PROPERTY(PictureName), SCRIPT_PROPERTY(Color),
               SCRIPT_PROPERTY(Flag), SCRIPT_PROPERTY(LevelType), SCRIPT_PROPERTY(Picture), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(Localize),
               SCRIPT_METHOD(OnLanguageChanged, SCRIPT_ATTR(Game::HandlerAttribute)));
SCRIPT_REFLECT(Game::LevelService, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Mvvm/Services/LevelService"_s),
               SCRIPT_METHOD(ctor), SCRIPT_FIELD(transitionMode),
               SCRIPT_FIELD(networkService, SCRIPT_ATTR(Game::InjectAttribute)), SCRIPT_PRIVATE_FIELD(isLoading),
               SCRIPT_PRIVATE_FIELD(mainLevel), SCRIPT_PRIVATE_FIELD(currentLevel), SCRIPT_PRIVATE_FIELD(levels),
               SCRIPT_PRIVATE_FIELD(loadedNotice), SCRIPT_PRIVATE_FIELD(loadingNotice),
               SCRIPT_PRIVATE_FIELD(changeRequest), SCRIPT_PRIVATE_FIELD(sceneLoaded, SCRIPT_NONSERIALIZED),
               SCRIPT_PROPERTY(IsLoading), SCRIPT_PROPERTY(MainLevel), SCRIPT_PROPERTY(CurrentLevel),
               SCRIPT_PROPERTY(HasCurrentLevel), SCRIPT_PROPERTY(Levels), SCRIPT_METHOD(Awake), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(GetLevel), SCRIPT_METHOD(LoadMain), SCRIPT_METHOD(ResetLevel), SCRIPT_METHOD(LoadRandom),
               SCRIPT_METHOD(LoadLevel), SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(OnSceneLoaded),
               SCRIPT_METHOD(OnLevelLoaded));
