#pragma once
// The connect service: turns the engine's life-cycle notifications (first scene loaded, pause
// and resume, quit) into one application session that survives short interruptions and
// relaunches. The session identifier, its foreground time and the moment it last went to the
// background live in the player preferences; a session continues when the application comes
// back within 30 minutes. Every change is told to the sessionStateChanged callbacks (the connect
// client, the analytics manager). A resume after more than 30 minutes in the background also
// re-sends a short hardware-statistics update when statistics reporting is on.
//
//     CreateQuellinConnectService();          // the engine's start-up, once
//     GetQuellinConnectService()->ChangeSessionState(kSessionStarted);
//
// Main thread only.

#include <cstdint>
#include <ctime>
#include <string>

#include "Runtime/CloudServices/QuellinConnectClient.h"

class LoadedObjectLists;
class WWW;

namespace QuellinEngine::Connect
{
enum SessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};

inline constexpr uint64_t kSessionRenewalMs = 1800000;

class QuellinConnectService : public IAdsIdListener
{
public:
    // Registers the life-cycle callbacks.
    QuellinConnectService();
    ~QuellinConnectService() override;
    QuellinConnectService(const QuellinConnectService&) = delete;
    QuellinConnectService& operator=(const QuellinConnectService&) = delete;

    void ChangeSessionState(SessionState next);
    void OnAdvertisingIdReceived(const std::string& id, bool trackingEnabled, const std::string& error) override;
    // The short hardware-statistics form post (no host configured: nothing).
    void SendHardwareStatsUpdate();
    // The form body of the update.
    std::string BuildHardwareStatsUpdateBody() const;

    bool registered = false;
    SessionState state = kSessionStopped;
    uint64_t sessionId = 0;
    uint64_t elapsedMs = 0;
    uint64_t foregroundStartMs = 0;
    uint64_t backgroundMs = 0;
    std::string advertisingId;
    time_t statsPauseTime = 0;
    WWW* statsRequest = nullptr;

private:
    void CheckStatistics(uint64_t nowMs);
    static void OnPause(void* service, bool paused);
    static void OnStop(void* service);
    static void OnSceneLoaded(void* service, int32_t scene, LoadedObjectLists& objects, int32_t mode);
};

uint64_t GenerateSessionId();
// Statistics reporting: the player setting "submitAnalytics" in an interactive session.
bool IsStatisticsReportingOn();

// The process's service: made by CreateQuellinConnectService (which also registers the
// clean-up of the service, the client and the statistics report), null before and after.
void CreateQuellinConnectService();
QuellinConnectService* GetQuellinConnectService();
void DestroyQuellinConnectService();
} // namespace QuellinEngine::Connect
