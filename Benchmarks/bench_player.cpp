// The player program's shell, on the project's data written by the content builder (Boot scene,
// device-less client, virtual clock):
//   - frames through the display link and the main run loop against calling the frame step in a
//     loop, in the same run (goal: at least 10,000 frames per second; link and run loop add at
//     most 25%);
//   - ShellSendMessage from 4 threads while the main thread delivers, against a plain mutex and
//     vector queue delivering each message the same way (goal: within 2 times).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Classes/QuellinAppController.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/UIKit/Application.h"
#include "Kits/SystemShell/UIKit/DisplayLink.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/ShellMessages.h"

namespace
{
namespace fs = std::filesystem;

fs::path BuildData()
{
    const fs::path root = fs::temp_directory_path() / ("quellin-bench-player-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string command = std::string("'") + QUELLIN_CONTENT_BUILDER + "' '" + QUELLIN_CONTENT_SOURCES + "' '" +
                                (root / "Data").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
    {
        std::fprintf(stderr, "The content builder failed; nothing can be measured.\n");
        std::abort();
    }
    std::atexit(
        [] { fs::remove_all(fs::temp_directory_path() / ("quellin-bench-player-" + std::to_string(getpid()))); });
    return root;
}

bool Quiet(LogType, const char*, va_list)
{
    return false;
}

// The engine started through the first scene and a started controller as the application's
// delegate, once per process.
QuellinAppController& Player()
{
    static QuellinAppController* s_Controller = [] {
        // Before anything reads the clock: frames are paced by the virtual clock.
        plat::ProcessInfo::setArguments({"bench_player", "-clock", "virtual", "-gfx-none"});
        const fs::path bundle = BuildData();
        SetPrintfRedirect(&Quiet);
        plat::Container::setFolder((bundle / "container").c_str());
        PlayerEarlyInitialize();
        if (!PlayerInitEngineNoGraphics((bundle / "Data").c_str(), bundle.c_str()) ||
            !StartEngineGraphicsDevice(kGfxCreateNoRealDevice) || !PlayerInitEngineGraphics())
        {
            std::fprintf(stderr, "The player's start-up failed; nothing can be measured.\n");
            std::abort();
        }
        PlayerLoadFirstScene(false);
        auto controller = std::make_shared<QuellinAppController>();
        plat::Application::shared().setDelegate(controller);
        GetShellFlags().started = true;
        return controller.get();
    }();
    return *s_Controller;
}

void BM_DisplayLinkFrames(benchmark::State& state)
{
    QuellinAppController& controller = Player();
    controller.createDisplayLink();
    controller.callbackFramerateChange(60); // one frame per refresh
    plat::RunLoop& loop = plat::RunLoop::main();
    const int64_t refresh = plat::Clock::kTicksPerSecond / 60;
    const uint64_t before = controller.frameCount();
    for (auto _ : state)
        loop.runUntilTicks(loop.clock().nowTicks() + refresh, plat::RunLoop::kDefaultMode);
    controller.destroyDisplayLink();
    if (controller.frameCount() - before != static_cast<uint64_t>(state.iterations()))
        state.SkipWithError("the display link did not run one frame per refresh");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DisplayLinkFrames);

void BM_FrameStepLoop(benchmark::State& state)
{
    QuellinAppController& controller = Player();
    controller.callbackFramerateChange(60);
    for (auto _ : state)
        controller.frameStep();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameStepLoop);

// ---- Messages --------------------------------------------------------------------------------

constexpr const char* kTarget = "Bench Mailbox";

struct PlainQueue
{
    std::mutex lock;
    std::vector<QueuedMessage> messages;
};
PlainQueue s_Plain;

void EnsureMailbox()
{
    Player();
    static GameObject* s_Mailbox = CreateGameObjectWithTransform(kTarget);
    (void)s_Mailbox;
}

// One iteration: 4 threads send kPerThread messages each while the main thread delivers until
// all of them arrived.
constexpr int kSenders = 4;
constexpr int kPerThread = 10000;

template<class Send, class Deliver>
void RunSendersAndDeliver(benchmark::State& state, Send send, Deliver deliver)
{
    EnsureMailbox();
    for (auto _ : state)
    {
        std::atomic<int> finished{0};
        std::vector<std::thread> senders;
        for (int t = 0; t < kSenders; ++t)
            senders.emplace_back([&] {
                for (int i = 0; i < kPerThread; ++i)
                    send();
                finished.fetch_add(1);
            });
        while (finished.load() < kSenders)
            deliver();
        deliver(); // what came after the last look
        for (std::thread& sender : senders)
            sender.join();
    }
    state.SetItemsProcessed(state.iterations() * kSenders * kPerThread);
}

void BM_ShellSendMessage(benchmark::State& state)
{
    RunSendersAndDeliver(
        state, [] { ShellSendMessage(kTarget, "OnMail", "payload"); }, [] { DeliverQueuedMessages(); });
}
BENCHMARK(BM_ShellSendMessage)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainMutexVectorQueue(benchmark::State& state)
{
    std::vector<QueuedMessage> batch;
    RunSendersAndDeliver(
        state,
        [] {
            QueuedMessage message;
            message.objectName = kTarget;
            message.methodName = "OnMail";
            message.argument.type = SendMessageValue::kString;
            message.argument.intValue = -1;
            message.argument.floatValue = -1.0f;
            message.argument.stringValue = "payload";
            std::lock_guard<std::mutex> guard(s_Plain.lock);
            s_Plain.messages.push_back(std::move(message));
        },
        [&batch] {
            {
                std::lock_guard<std::mutex> guard(s_Plain.lock);
                batch.swap(s_Plain.messages);
            }
            for (const QueuedMessage& message : batch)
                DeliverQueuedMessage(message);
            batch.clear();
        });
}
BENCHMARK(BM_PlainMutexVectorQueue)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
