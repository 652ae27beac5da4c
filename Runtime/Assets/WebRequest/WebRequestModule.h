#pragma once
// The web-request engine module: its registration with the module registry, its worker job
// queue ("QuellinWebRequestJobs", made when graphics initialise), the list of requests in
// flight (cancelled at clean-up), and the per-frame step that hands streamed data to the
// receivers of streaming download handlers on the main thread (player-loop slot 10).
//
//     RegisterModule_WebRequest();                    // by the build's module list
//     AddToDeliveryList(handler);                     // a streaming handler takes part
//     UpdateWebRequests();                            // each frame

#include <cstddef>
#include <cstdint>

class JobQueue;
class DownloadHandlerStream;

// The player-loop slot of the per-frame step.
inline constexpr int kPlayerLoopWebRequestSlot = 10;

void RegisterModule_WebRequest();
void WebRequestModuleInitialize();
void WebRequestModuleCleanup();
bool IsWebRequestModuleInitialized();

// Null until graphics initialised after the module did.
JobQueue* GetWebRequestJobQueue();
// Made at once (tests and windowless tools that never initialise graphics).
void CreateWebRequestJobQueue();

// In-flight requests: a cancel function and its argument, state 2 while the transfer runs.
void AddInFlightRequest(void* request, void (*cancel)(void* request));
void RemoveInFlightRequest(void* request);
// The same for a request about to be destroyed: first waits until no clean-up is cancelling
// requests, so none is cancelled after it is gone.
void RemoveInFlightRequestBeforeDestroy(void* request);
size_t GetInFlightRequestCount();

// The delivery list takes a reference; the handler leaves it (and the reference goes) when its
// delivery step says so.
void AddToDeliveryList(DownloadHandlerStream* handler);
size_t GetDeliveryListSize();
void UpdateWebRequests();
