#pragma once
// The services the profile store reaches, one narrow interface each. The achievement manager, the
// backend client, the profile panel, the confirmation window and the loading indicator implement
// them and register themselves here; tests register recording fakes. Without a backend client the
// store works offline: it neither connects nor uploads.
//
//     ProfileServices::S().backend = Ref<IProfileBackend>(backendClient);     // at its start-up
//     if (auto panel = ProfileServices::S().panel) panel->Refresh();
#include <cstdint>

#include "scriptrt/Delegate.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

SCRIPT_DELEGATE(ProfileCallback, "Game", void());

// The player record the backend exchanges: identifier, level and points.
class ProfilePlayerRecord : public System::Object
{
    SCRIPT_CLASS(ProfilePlayerRecord, System::Object);

public:
    Ref<System::String> PlayerId;
    int32_t Level;
    int32_t Points;
};

// The achievement manager's side: it owns the meaning of the counters.
class IProfileAchievements : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IProfileAchievements);

public:
    // Loads the achievement definitions (sizes the store's flags).
    virtual void LoadDefinitions() = 0;
    // Applies the store's unlocked flags to the achievements.
    virtual void ReapplyUnlocked() = 0;
    // The absolute progress of one achievement kind (the level is kind 19).
    virtual void ReportAbsoluteProgress(int32_t kind, int32_t value) = 0;
    virtual Ref<System::String> GetLevelTitle(int32_t level) = 0;
    virtual bool IsUnlocked(int32_t achievement) = 0;
    // The profile was reset (sign-out).
    virtual void OnProfileReset() = 0;
};

// The online backend client's side.
class IProfileBackend : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IProfileBackend);

public:
    // Connects; calls `onFailure` only when it refuses to connect at once.
    virtual void Connect(Ref<ProfileCallback> onSuccess, Ref<ProfileCallback> onFailure) = 0;
    // The three requests that follow a connection.
    virtual void RequestFollowUps() = 0;
    virtual void UploadPlayerRecord(Ref<ProfilePlayerRecord> record) = 0;
    virtual void UploadStatistics(Ref<System::String> storedText) = 0;
    // Hands the downloaded text to the store's MergeStatisticsJson, then calls one of the callbacks.
    virtual void DownloadStatistics(Ref<ProfileCallback> onSuccess, Ref<ProfileCallback> onFailure) = 0;
    // Hands the downloaded record to the store's MergeLevelAndPoints.
    virtual void DownloadPlayerRecord(Ref<ProfileCallback> onFailure) = 0;
    virtual void StartPeriodicRequests() = 0;
    virtual void ClearPeriodicRequests() = 0;
};

// The backend client's plain request: the push-token registration hands it its request path.
class IBackendRequests : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IBackendRequests);

public:
    virtual void SendRequest(Ref<System::String> path) = 0;
};

class IProfilePanel : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IProfilePanel);

public:
    virtual void Refresh() = 0;
};

class IConfirmationWindow : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IConfirmationWindow);

public:
    // A notice with empty button texts and no callbacks.
    virtual void ShowNotice(Ref<System::String> title, Ref<System::String> message) = 0;
};

class ILoadingIndicator : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ILoadingIndicator);

public:
    virtual void Hide() = 0;
};

// Where the implementations register; a null entry is a service that is not there.
class ProfileServices : public System::Object
{
    SCRIPT_CLASS(ProfileServices, System::Object);

public:
    struct Statics
    {
        Ref<IProfileAchievements> achievements;
        Ref<IProfileBackend> backend;
        Ref<IProfilePanel> panel;
        Ref<IConfirmationWindow> confirmation;
        Ref<ILoadingIndicator> loading;
        Ref<IBackendRequests> requests;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
};
} // namespace Game
