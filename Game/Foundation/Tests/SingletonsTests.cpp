// The singleton bases over real game objects: duplicates, stale instances after a scene change,
// creation by the scene and persistent bases, the lookup base's error, the quitting flag and the
// monitor after a failing search; the platform flags and the mode holder on top of them.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/Singletons.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ILogHandler.h"
#include "ScriptAPI/ILogger.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"
#include "scriptrt/Threads.h"

namespace SingletonTest
{
using namespace Game;

class Dockyard : public SceneSingleton<Dockyard>
{
    SCRIPT_CLASS(Dockyard, SceneSingleton<Dockyard>);

public:
    int32_t berths;
};
class Admiralty : public PersistentSingleton<Admiralty>
{
    SCRIPT_CLASS(Admiralty, PersistentSingleton<Admiralty>);
};
class Lighthouse : public LookupSingleton<Lighthouse>
{
    SCRIPT_CLASS(Lighthouse, LookupSingleton<Lighthouse>);
};
// Only the quitting test uses it: the flag is never cleared again.
class Ferry : public SceneSingleton<Ferry>
{
    SCRIPT_CLASS(Ferry, SceneSingleton<Ferry>);
};
class Signal : public SceneSingleton<Signal>
{
    SCRIPT_CLASS(Signal, SceneSingleton<Signal>);
};

// Raises on every logged error: a search that logs one fails there.
class ThrowingLogHandler : public System::Object, public QuellinEngine::ILogHandler
{
    SCRIPT_CLASS(ThrowingLogHandler, System::Object);

public:
    void LogFormat(QuellinEngine::LogType logType, Ref<QuellinEngine::Object>, Ref<System::String>,
                   Ref<scriptrt::Array<Ref<System::Object>>>) override
    {
        if (logType == QuellinEngine::LogType::Error)
            scriptrt::Throw(System::InvalidOperationException::New("log refused"_s));
    }
    void LogException(Ref<System::Exception>, Ref<QuellinEngine::Object>) override {}
};
} // namespace SingletonTest

SCRIPT_REFLECT(SingletonTest::Dockyard, "Game", SCRIPT_FIELD(berths));
SCRIPT_REFLECT(SingletonTest::Admiralty, "Game");
SCRIPT_REFLECT(SingletonTest::Lighthouse, "Game");
SCRIPT_REFLECT(SingletonTest::Ferry, "Game");
SCRIPT_REFLECT(SingletonTest::Signal, "Game");
SCRIPT_REFLECT(SingletonTest::ThrowingLogHandler, "Game", SCRIPT_IMPLEMENTS(QuellinEngine::ILogHandler));

namespace
{
using namespace SingletonTest;
using FoundationTest::RaisedBy;
using FoundationTest::ReplaceScene;
using QuellinEngine::GameObject;

template<class T>
Ref<T> Place(const char* name)
{
    return GameObject::New(System::String::FromUTF8(name))->AddComponent<T>();
}

class Singletons : public testing::Test
{
protected:
    void TearDown() override
    {
        // Persistent objects outlive the scene change: remove them by hand.
        for (const Ref<QuellinEngine::Object>& object :
             *QuellinEngine::Object::FindObjectsOfType(QuellinEngine::TypeObjectOf<QuellinEngine::CodeBehaviour>()))
            QuellinEngine::Object::DestroyImmediate(scriptrt::Cast<QuellinEngine::Component>(object)->get_gameObject());
        ReplaceScene();
    }
};
} // namespace

TEST_F(Singletons, TwoInstancesLogOneErrorAndTheFirstFoundIsKept)
{
    Ref<Dockyard> first = Place<Dockyard>("North");
    Ref<Dockyard> second = Place<Dockyard>("South");
    auto loaded = QuellinEngine::Object::FindObjectsOfType<Dockyard>();
    ASSERT_EQ(loaded->get_Length(), 2);
    {
        LogRecorder log;
        EXPECT_EQ(Dockyard::get_Instance().object(), (*loaded)[0].object());
        EXPECT_EQ(log.Count(kLogTypeError, "More than one instance"), 1u);
        EXPECT_EQ(log.lines.size(), 1u);
    }
    {
        LogRecorder log;
        EXPECT_EQ(Dockyard::get_Instance().object(), (*loaded)[0].object());
        EXPECT_TRUE(log.lines.empty());
    }
    // Nothing was destroyed.
    EXPECT_TRUE(first != nullptr && second != nullptr);
}

TEST_F(Singletons, AStaleInstanceIsFoundAnewOrCreatedWithThePrefixName)
{
    Ref<Dockyard> placed = Place<Dockyard>("Harbour");
    EXPECT_EQ(Dockyard::get_Instance().object(), placed.object());

    ReplaceScene();
    EXPECT_TRUE(placed == nullptr);
    Ref<Dockyard> next = Place<Dockyard>("NextHarbour");
    EXPECT_EQ(Dockyard::get_Instance().object(), next.object());

    ReplaceScene();
    LogRecorder log;
    Ref<Dockyard> created = Dockyard::get_Instance();
    ASSERT_TRUE(created != nullptr);
    EXPECT_EQ(created->get_gameObject()->get_name()->ToUTF8(), "(singleton) Game.Dockyard");
    EXPECT_EQ(created->berths, 0);
    EXPECT_EQ(log.Count(kLogTypeLog, "Game.Dockyard"), 1u);
    EXPECT_EQ(log.Count(kLogTypeLog, "was created for this scene"), 1u);
    EXPECT_EQ(Dockyard::get_Instance().object(), created.object());
}

TEST_F(Singletons, ACreatedPersistentObjectSurvivesASceneLoadAndASceneOneDoesNot)
{
    LogRecorder log;
    Ref<Admiralty> persistent = Admiralty::get_Instance();
    Ref<Dockyard> scene = Dockyard::get_Instance();
    ASSERT_TRUE(persistent != nullptr && scene != nullptr);
    EXPECT_EQ(persistent->get_gameObject()->get_name()->ToUTF8(), "(singleton) Game.Admiralty");
    EXPECT_EQ(log.Count(kLogTypeLog, "kept through scene loads"), 1u);

    ReplaceScene();
    EXPECT_TRUE(persistent != nullptr);
    EXPECT_TRUE(scene == nullptr);
    EXPECT_EQ(Admiralty::get_Instance().object(), persistent.object());
}

TEST_F(Singletons, APersistentManagerPlacedInTheSceneIsFoundAndNamed)
{
    Ref<Admiralty> placed = Place<Admiralty>("Admiralty Office");
    ReplaceScene(); // drop a cached one of an earlier test
    placed = Place<Admiralty>("Admiralty Office");
    LogRecorder log;
    EXPECT_EQ(Admiralty::get_Instance().object(), placed.object());
    EXPECT_EQ(log.Count(kLogTypeLog, "Admiralty Office"), 1u);
}

TEST_F(Singletons, TheLookupBaseNeverCreatesAndLogsOnEveryRead)
{
    for (int read = 0; read < 3; ++read)
    {
        LogRecorder log;
        EXPECT_TRUE(Lighthouse::get_Instance() == nullptr);
        EXPECT_EQ(log.Count(kLogTypeError, "Game.Lighthouse is needed"), 1u) << read;
    }
    EXPECT_EQ(QuellinEngine::Object::FindObjectsOfType<Lighthouse>()->get_Length(), 0);
    Ref<Lighthouse> placed = Place<Lighthouse>("Lighthouse");
    LogRecorder log;
    EXPECT_EQ(Lighthouse::get_Instance().object(), placed.object());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Singletons, AfterTheQuitMessageEveryReadIsNullWithAWarning)
{
    Ref<Ferry> ferry = Place<Ferry>("Ferry");
    EXPECT_EQ(Ferry::get_Instance().object(), ferry.object());
    // Sent by name, as the engine does when the application quits.
    ferry->get_gameObject()->SendMessage("OnApplicationQuit"_s);
    for (int read = 0; read < 2; ++read)
    {
        LogRecorder log;
        EXPECT_TRUE(Ferry::get_Instance() == nullptr);
        EXPECT_EQ(log.Count(kLogTypeWarning, "Game.Ferry requested after the application started quitting"), 1u);
    }
    EXPECT_TRUE(ferry != nullptr); // the object itself is still there
    // Other closed types keep their own flag.
    EXPECT_TRUE(Dockyard::get_Instance() != nullptr);
}

TEST_F(Singletons, AFailingSearchReleasesTheMonitor)
{
    Place<Signal>("One");
    Place<Signal>("Two");
    auto logger = QuellinEngine::Debug::get_logger();
    Ref<QuellinEngine::ILogHandler> previous = logger->get_logHandler();
    logger->set_logHandler(ThrowingLogHandler::New());
    const std::string raised = RaisedBy([] { Signal::get_Instance(); });
    logger->set_logHandler(previous);
    EXPECT_EQ(raised, "System.InvalidOperationException: log refused");
    EXPECT_FALSE(scriptrt::MonitorIsEntered(Signal::S().lockObject.get()));
    // The search found its instance before failing; later reads return it.
    EXPECT_TRUE(Signal::get_Instance() != nullptr);
}

TEST_F(Singletons, ReadsOfAnExistingInstanceFromOtherThreadsNeedNotTheMonitor)
{
    Ref<Dockyard> placed = Place<Dockyard>("Harbour");
    ASSERT_EQ(Dockyard::get_Instance().object(), placed.object());

    constexpr int kThreads = 3, kReads = 2000;
    std::mutex mutex;
    std::condition_variable done;
    int finished = 0, wrong = 0;
    std::vector<std::thread> readers;
    bool allFinishedWhileHeld = false;
    {
        // Held by this thread throughout: a read that needed it would wait until the bounded wait
        // below gives up.
        scriptrt::Lock held(Dockyard::S().lockObject.get());
        for (int t = 0; t < kThreads; ++t)
            readers.emplace_back([&] {
                scriptrt::ThreadAttachment attach;
                int misses = 0;
                for (int read = 0; read < kReads; ++read)
                    misses += Dockyard::get_Instance().object() != placed.object();
                std::lock_guard<std::mutex> lock(mutex);
                wrong += misses;
                ++finished;
                done.notify_all();
            });
        std::unique_lock<std::mutex> lock(mutex);
        allFinishedWhileHeld = done.wait_for(lock, std::chrono::seconds(5), [&] { return finished == kThreads; });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_TRUE(allFinishedWhileHeld);
    EXPECT_EQ(wrong, 0);

    // A destroyed instance is never handed out by the lock-free read: the next read searches.
    QuellinEngine::Object::DestroyImmediate(placed->get_gameObject());
    Ref<Dockyard> next = Place<Dockyard>("NextHarbour");
    EXPECT_EQ(Dockyard::get_Instance().object(), next.object());
}

TEST(PlatformFlags, TheBuildAnswersAreConstantsBeforeAndAfterTheInstanceExists)
{
    auto ask = [](Game::PlatformFlags* flags) {
        return std::vector<bool>{flags->IsMobileBuild(), flags->IsFlag2(), flags->IsFlag3(), flags->IsFlag4(),
                                 flags->IsVrBuild()};
    };
    const std::vector<bool> expected = {true, false, false, false, false};
    // The queries read no state: asked on a bare record, before any instance was found or made.
    Ref<Game::PlatformFlags> bare = scriptrt::New<Game::PlatformFlags>();
    EXPECT_EQ(ask(bare.get()), expected);
    Ref<Game::PlatformFlags> flags = Game::PlatformFlags::get_Instance();
    ASSERT_TRUE(flags != nullptr);
    EXPECT_EQ(ask(flags.get()), expected);
    EXPECT_FALSE(flags->GetVrDeviceActive());
    flags->SetVrDeviceActive(true);
    EXPECT_EQ(ask(flags.get()), expected);
    EXPECT_TRUE(Game::PlatformFlags::get_Instance()->GetVrDeviceActive());
    flags->SetVrDeviceActive(false);
}

TEST(PlatformModeHolder, ANewHolderHasModeZeroAndAnyModeIsStoredAsItIs)
{
    ReplaceScene();
    Ref<Game::PlatformModeHolder> holder = Game::PlatformModeHolder::get_Instance();
    ASSERT_TRUE(holder != nullptr);
    EXPECT_EQ(holder->get_Mode(), 0);
    for (int32_t mode : {2, 5, -7, 1000})
    {
        holder->set_Mode(mode);
        EXPECT_EQ(Game::PlatformModeHolder::get_Instance()->get_Mode(), mode);
    }
    // The mode belongs to the scene: the next scene's holder starts again at 0.
    ReplaceScene();
    EXPECT_EQ(Game::PlatformModeHolder::get_Instance()->get_Mode(), 0);
    ReplaceScene();
}
