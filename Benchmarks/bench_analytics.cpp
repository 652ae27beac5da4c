// Analytics: SendCustomEvent of an event with five parameters (the limits, the serialisation,
// the record, queued to the archive's worker), 10,000 times until every block is on disk,
// against serialising the same event with the JSON writer and scheduling its text as one job on
// a one-worker job queue that appends it to a file (goal: time <= 1.5x).
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Runtime/CloudServices/CloudServiceEvent.h"
#include "Runtime/CloudServices/CloudServiceHandler.h"
#include "Runtime/CloudServices/QuellinAnalytics.h"
#include "Runtime/CloudServices/QuellinConnectClient.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"

using namespace QuellinEngine::CloudWebService;
using namespace QuellinEngine::Analytics;
using namespace QuellinEngine::Connect;

namespace
{
constexpr int kEvents = 10000;
constexpr uint32_t kEventsPerBlock = 300;

std::string s_Root;
std::string Root()
{
    return s_Root;
}

void Setup()
{
    static bool s_Done = [] {
        CreateFileSystem();
        char pattern[] = "/tmp/quellin-bench-analytics-XXXXXX";
        s_Root = mkdtemp(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(s_Root, ignored);
        });
        SetCloudServiceFolderFunctions(&Root, &Root);
        return true;
    }();
    (void)s_Done;
}

void FillEvent(UserCustomEvent& event)
{
    event.AddString("ship", "Albatross");
    event.AddInt("turn", 12);
    event.AddDouble("damage", 37.5);
    event.AddBool("sunk", true);
    event.AddInt64("score", 1234567890123ll);
}

void SendCustomEvents(benchmark::State& state)
{
    Setup();
    QuellinConnectClient& client = GetQuellinConnectClient();
    QuellinAnalytics* session = new QuellinAnalytics();
    session->events.maxEventPerHour = UINT32_MAX;
    UserCustomEvent event("battle_turn");
    FillEvent(event);
    for (auto _ : state)
    {
        state.PauseTiming();
        DeletePathIfExists(s_Root + "/Quellin", true); // the last round's blocks
        state.ResumeTiming();
        CloudServiceHandler* handler = new CloudServiceHandler(nullptr, kCloudServiceAnalytics);
        handler->Initialize("bench", 0);
        handler->StartArchive("{\"appid\":\"bench\"}", kEventsPerBlock, 1000);
        client.handler = handler;
        client.state.store(kConnectRunning);
        for (int i = 0; i < kEvents; ++i)
            if (session->SendCustomEvent(event) != kAnalyticsResultOk)
                state.SkipWithError("refused");
        handler->StopArchive();
        client.handler = nullptr;
        handler->Release(); // drains the worker: every block is on disk
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    session->Release();
}
BENCHMARK(SendCustomEvents)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

struct AppendJob
{
    FILE* file;
    std::string line;
};

void AppendLine(void* data)
{
    AppendJob* job = static_cast<AppendJob*>(data);
    std::fwrite(job->line.data(), 1, job->line.size(), job->file);
    delete job;
}

void SendCustomEventsReference(benchmark::State& state)
{
    Setup();
    const std::string path = s_Root + "/reference-events";
    UserCustomEvent event("battle_turn");
    FillEvent(event);
    for (auto _ : state)
    {
        JobQueue* queue = new JobQueue(1, 0x8000, -1, 2, "Reference", "Reference Worker");
        FILE* file = std::fopen(path.c_str(), "wb");
        for (int i = 0; i < kEvents; ++i)
        {
            JsonWriteTransfer transfer;
            std::string type = event.GetName();
            transfer.Transfer(type, "type");
            event.Transfer(transfer);
            AppendJob* job = new AppendJob{file, std::string()};
            transfer.OutputToString(job->line, false);
            job->line += '\n';
            queue->ScheduleSingleJob(&AppendLine, job, queue->GetSentinelGroup(), queue->GetSentinelVersion(),
                                     JobQueue::kKindWorkers);
        }
        queue->Shutdown(JobQueue::kShutdownWhenIdle);
        delete queue;
        std::fclose(file);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(SendCustomEventsReference)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
