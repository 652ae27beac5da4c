#pragma once
// The engine's half of Game Center: the internal calls of the script classes `GameCenterPlatform`
// and `GcLeaderboard`, which hand their arguments to the installed platform layer
// (GameCenterPlatformInterface), and the delivery of that layer's answers to script code: calls
// of `GameCenterPlatform`'s static methods by name (or a GcLeaderboard's own methods), at once or
// from the queue the player loop's Game Center phase (95) delivers one record per frame from.
//
//     RegisterGameCenterInternalCalls();     // engine start-up, with the other internal calls
//     InstallGameCenterDelivery();           // after the player loop's phases are installed
//
// Without a platform layer the internal calls answer as a platform without Game Center:
// authentication fails with "GameCenter is not supported", queries answer empty or false.

#include <cstddef>

#include "Runtime/Player/GameCenterInterface.h"

void RegisterGameCenterInternalCalls();
// Installs the delivery (SetGameCenterDelivery) and the Game Center phase. Main thread.
void InstallGameCenterDelivery();
void UninstallGameCenterDelivery();

// The Game Center phase: runs the main-thread tasks handed over so far, then delivers at most
// one queued record and frees its callback handle.
void DeliverQueuedGameCenterCallback();
// Queued records not yet delivered (tests, benchmarks).
size_t GetQueuedGameCenterCallbackCount();

// The engine's delivery, for tests that drive the platform layer directly.
GameCenterDelivery& GetGameCenterScriptDelivery();
