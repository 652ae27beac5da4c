#include "Runtime/CloudServices/QuellinConnectService.h"

#include <cstdlib>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Assets/WebRequest/WWW.h"
#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/CloudServices/ConnectClock.h"
#include "Runtime/CloudServices/HardwareStatsReport.h"
#include "Runtime/CloudServices/QuellinConnectSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/DeviceInformation.h"
#include "Runtime/Core/Utilities/PreferenceStore.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

namespace QuellinEngine::Connect
{
namespace
{
const char* const kSessionIdKey = "quellin.player_sessionid";
const char* const kElapsedKey = "quellin.player_session_elapsed_time";
const char* const kBackgroundKey = "quellin.player_session_background_time";
// More than 1800 s in the background.
const time_t kStatsResendSeconds = 1801;

QuellinConnectService* s_Service = nullptr;
bool s_CleanupRegistered = false;

uint64_t ReadNumberPreference(const char* key)
{
    const EngineString text = GetPreferenceStore().GetString(key, "0");
    return std::strtoull(text.c_str(), nullptr, 10);
}

void WriteNumberPreference(const char* key, uint64_t value)
{
    GetPreferenceStore().SetString(key, std::to_string(value).c_str());
}

time_t NowSeconds()
{
    return static_cast<time_t>(GetConnectWallClockMs() / 1000);
}

void CleanupConnect(void*)
{
    UninstallHardwareStatsReport();
    DestroyQuellinConnectService();
    DestroyQuellinConnectClient();
}
} // namespace

uint64_t GenerateSessionId()
{
    const uint32_t x = static_cast<uint32_t>(GetConnectMonotonicNs());
    const uint32_t t = x ^ (x << 11);
    const uint32_t w = x * 1790253981u + 1900727103u;
    const uint32_t r = w ^ t ^ (t >> 8) ^ (w >> 19);
    return (uint64_t(r & 0x7FFFFFFFu) << 32) | r;
}

bool IsStatisticsReportingOn()
{
    const PlayerSettings* player = GetPlayerSettings();
    return player != nullptr && player->GetSubmitAnalytics() && IsInteractiveSession();
}

QuellinConnectService::QuellinConnectService()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.applicationPause.Register(&OnPause, this);
    callbacks.playerQuit.Register(&OnStop, this);
    callbacks.exitPlayMode.Register(&OnStop, this);
    // Not on the scene-unload list: the scene loader runs it at every single-mode activation,
    // which would end the session at the first change of scene.
    callbacks.sceneLoadedAfterAwake.Register(&OnSceneLoaded, this);
    registered = true;
}

QuellinConnectService::~QuellinConnectService()
{
    if (registered)
    {
        registered = false;
        GlobalCallbacks& callbacks = GetGlobalCallbacks();
        callbacks.applicationPause.Unregister(&OnPause, this);
        callbacks.playerQuit.Unregister(&OnStop, this);
        callbacks.exitPlayMode.Unregister(&OnStop, this);
        callbacks.sceneLoadedAfterAwake.Unregister(&OnSceneLoaded, this);
    }
    if (statsRequest != nullptr)
    {
        statsRequest->Release();
        statsRequest = nullptr;
    }
}

void QuellinConnectService::OnPause(void* service, bool paused)
{
    static_cast<QuellinConnectService*>(service)->ChangeSessionState(paused ? kSessionPaused : kSessionResumed);
}

void QuellinConnectService::OnStop(void* service)
{
    static_cast<QuellinConnectService*>(service)->ChangeSessionState(kSessionStopped);
}

void QuellinConnectService::OnSceneLoaded(void* service, int32_t, LoadedObjectLists&, int32_t mode)
{
    if (mode == 2 || mode == 4)
        static_cast<QuellinConnectService*>(service)->ChangeSessionState(kSessionStarted);
}

void QuellinConnectService::ChangeSessionState(SessionState next)
{
    if (next == state || (state == kSessionStopped && next != kSessionStarted))
        return;
    const uint64_t now = GetConnectWallClockMs();
    state = next;
    if (next == kSessionStarted || next == kSessionResumed)
    {
        if (next == kSessionStarted)
        {
            sessionId = ReadNumberPreference(kSessionIdKey);
            elapsedMs = ReadNumberPreference(kElapsedKey);
            backgroundMs = ReadNumberPreference(kBackgroundKey);
        }
        else
            CheckStatistics(now);
        foregroundStartMs = now;
        if (sessionId == 0 || now - backgroundMs > kSessionRenewalMs || elapsedMs == 0)
        {
            elapsedMs = 0;
            sessionId = GenerateSessionId();
            WriteNumberPreference(kSessionIdKey, sessionId);
            WriteNumberPreference(kElapsedKey, elapsedMs);
        }
    }
    else
    {
        elapsedMs += now - foregroundStartMs;
        backgroundMs = now;
        WriteNumberPreference(kElapsedKey, elapsedMs);
        WriteNumberPreference(kBackgroundKey, backgroundMs);
        if (IsStatisticsReportingOn())
            statsPauseTime = NowSeconds();
    }
    GetGlobalCallbacks().sessionStateChanged.Invoke(static_cast<int32_t>(state), sessionId, elapsedMs);
}

void QuellinConnectService::CheckStatistics(uint64_t nowMs)
{
    if (!IsStatisticsReportingOn())
        return;
    if (static_cast<time_t>(nowMs / 1000) - statsPauseTime < kStatsResendSeconds)
        return;
    statsPauseTime = 0;
    if (IsAdsEnabled())
    {
        std::string id;
        bool tracking = false;
        if (GetAdvertisingIdentifier(id, tracking) && !id.empty())
            OnAdvertisingIdReceived(id, tracking, std::string());
    }
    SendHardwareStatsUpdate();
}

void QuellinConnectService::OnAdvertisingIdReceived(const std::string& id, bool, const std::string&)
{
    advertisingId = id;
}

std::string QuellinConnectService::BuildHardwareStatsUpdateBody() const
{
    std::string body;
    if (QuellinConnectSettings* settings = GetQuellinConnectSettingsPtr())
        body += "&quellinId=" + GetCloudUserId(*settings);
    body += "&quellin=";
    body += kConnectEngineVersion;
    body += "&os=" + GetOperatingSystemDescription();
    if (!advertisingId.empty())
        body += "&idfa=" + advertisingId;
    else
    {
        const std::string vendor = GetDeviceUniqueIdentifier();
        if (!vendor.empty())
            body += "&uuid=" + vendor;
    }
    if (const PlayerSettings* player = GetPlayerSettings())
        if (!player->m_CloudProjectId.empty())
            body += std::string("&projectId=") + player->m_CloudProjectId.c_str();
    return body;
}

void QuellinConnectService::SendHardwareStatsUpdate()
{
    const HardwareStatsEndpoint& endpoint = GetHardwareStatsEndpoint();
    if (endpoint.host.empty())
        return;
    if (statsRequest != nullptr)
    {
        statsRequest->Release();
        statsRequest = nullptr;
    }
    statsRequest = PostHardwareStatsForm(endpoint.host + "/HWStatsUpdate.cgi", BuildHardwareStatsUpdateBody());
}

void CreateQuellinConnectService()
{
    if (s_Service == nullptr)
        s_Service = new QuellinConnectService();
    InstallHardwareStatsReport();
    // One record for the process: every clean-up of the registry runs it.
    if (!s_CleanupRegistered)
    {
        s_CleanupRegistered = true;
        StaticInitCleanupRegistry::Register(nullptr, &CleanupConnect, 0, nullptr);
    }
}

QuellinConnectService* GetQuellinConnectService()
{
    return s_Service;
}

void DestroyQuellinConnectService()
{
    QuellinConnectService* service = s_Service;
    s_Service = nullptr;
    delete service;
}
} // namespace QuellinEngine::Connect
