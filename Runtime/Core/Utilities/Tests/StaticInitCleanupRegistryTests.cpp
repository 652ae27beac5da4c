#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Strings/CommonString.h"
#include "Runtime/Core/Strings/HalfFloat.h"

namespace
{
// The calls the registered functions make.
std::vector<std::string> s_Log;

void LogInit(void* data)
{
    s_Log.push_back("init " + std::to_string(reinterpret_cast<intptr_t>(data)));
}

void LogCleanup(void* data)
{
    s_Log.push_back("cleanup " + std::to_string(reinterpret_cast<intptr_t>(data)));
}

void* Id(intptr_t id)
{
    return reinterpret_cast<void*>(id);
}

// A registry of the test's own, zero-initialised like the process-wide one.
std::unique_ptr<StaticInitCleanupRegistry> MakeRegistry()
{
    s_Log.clear();
    return std::unique_ptr<StaticInitCleanupRegistry>(new StaticInitCleanupRegistry());
}

struct Counted
{
    static int constructed;
    static int destroyed;
    int value = 7;
    Counted() { ++constructed; }
    ~Counted() { ++destroyed; }
};
int Counted::constructed = 0;
int Counted::destroyed = 0;

StaticInitCleanupRegistry* s_Nested = nullptr;
}

TEST(StaticInitCleanupRegistry, InitialisersRunByOrderCleanupsInReverseRegistration)
{
    auto registry = MakeRegistry();
    const int orders[] = {5, 0, 5, -1};
    for (intptr_t i = 0; i < 4; ++i)
        registry->AddRecord(LogInit, LogCleanup, orders[i], Id(i));
    registry->RunInitializations();
    registry->RunCleanups();
    const std::vector<std::string> expected = {"init 3",    "init 1",    "init 0",    "init 2",
                                               "cleanup 3", "cleanup 2", "cleanup 1", "cleanup 0"};
    EXPECT_EQ(s_Log, expected);
    EXPECT_EQ(registry->records[0].order, 5) << "the records stay in registration order";
    EXPECT_EQ(registry->records[3].order, -1);
}

TEST(StaticInitCleanupRegistry, MissingFunctionsAreSkippedAndInitialisersRunOnce)
{
    auto registry = MakeRegistry();
    registry->AddRecord(nullptr, LogCleanup, 0, Id(1));
    registry->AddRecord(LogInit, nullptr, 0, Id(2));
    registry->RunInitializations();
    registry->RunInitializations();
    EXPECT_FALSE(registry->records[0].done) << "a record without an initialiser is never done";
    EXPECT_TRUE(registry->records[1].done);
    registry->AddRecord(LogInit, LogCleanup, -5, Id(3));
    registry->RunInitializations(); // reaches only the new record
    registry->RunCleanups();
    const std::vector<std::string> expected = {"init 2", "init 3", "cleanup 3", "cleanup 1"};
    EXPECT_EQ(s_Log, expected);
}

TEST(StaticInitCleanupRegistry, RecordsAddedByAnInitialiserRunInTheSamePass)
{
    auto registry = MakeRegistry();
    s_Nested = registry.get();
    registry->AddRecord(
        [](void*) {
            s_Log.push_back("outer");
            s_Nested->AddRecord(LogInit, nullptr, -100, Id(9));
        },
        nullptr, 1, nullptr);
    registry->AddRecord(LogInit, nullptr, 2, Id(2));
    registry->RunInitializations();
    const std::vector<std::string> expected = {"outer", "init 2", "init 9"};
    EXPECT_EQ(s_Log, expected) << "after the sorted records, in registration order";
}

TEST(StaticInitCleanupRegistry, TheFourHundredAndFirstRegistrationEndsTheProcess)
{
    auto registry = MakeRegistry();
    for (int i = 0; i < StaticInitCleanupRegistry::kMaxRecords; ++i)
        registry->AddRecord(nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(registry->count, 400);
    EXPECT_EXIT(registry->AddRecord(nullptr, nullptr, 0, nullptr), testing::ExitedWithCode(255), "");
}

TEST(StaticInitCleanupRegistry, EntriesAllocateByModeAndAreFreedByTheCleanup)
{
    auto registry = MakeRegistry();
    Counted::constructed = Counted::destroyed = 0;
    StaticObjectHolder<Counted> atOnce(kMemUtility, "LogMessages", nullptr, 0, 0, registry.get());
    ASSERT_NE(atOnce.Get(), nullptr) << "mode 0 allocates at once";
    EXPECT_EQ(atOnce->value, 7);
    EXPECT_STREQ(atOnce.areaName, "LogMessages");
    EXPECT_STREQ(atOnce.objectName, "") << "a null name counts as empty";

    StaticObjectHolder<Counted> later(kMemUtility, "An area name that is longer than thirty-one characters", "Object",
                                      1, 0, registry.get());
    EXPECT_EQ(later.Get(), nullptr);
    EXPECT_EQ(std::string(later.areaName),
              std::string("An area name that is longer than thirty-one characters").substr(0, 31));

    StaticObjectHolder<Counted> preset(kMemUtility, "", "Preset", 1, 0, registry.get());
    Counted* existing = new (LabeledNew(sizeof(Counted), kMemUtility, 16, "", 0)) Counted();
    preset.object = existing;

    StaticObjectHolder<Counted> neverAllocated(kMemUtility, "", "Mode2", 2, 0, registry.get());
    EXPECT_EQ(registry->records[3].initialize, nullptr) << "other modes register no initialiser";

    registry->RunInitializations();
    EXPECT_NE(later.Get(), nullptr) << "mode 1 allocates when the registry runs";
    EXPECT_EQ(preset.Get(), existing) << "an object that already exists is kept";
    EXPECT_EQ(neverAllocated.Get(), nullptr);
    EXPECT_EQ(Counted::constructed, 3);

    registry->RunCleanups();
    EXPECT_EQ(Counted::destroyed, 3);
    EXPECT_EQ(atOnce.Get(), nullptr);
    EXPECT_EQ(later.Get(), nullptr);
    EXPECT_EQ(preset.Get(), nullptr);
}

// The process-wide registry of this program, run in a child process so the other tests
// keep their state: every module's initialiser and clean-up runs.
TEST(StaticInitCleanupRegistry, ProcessWideRegistryStartsAndStopsTheCoreModules)
{
    EXPECT_EXIT(
        {
            StaticInitCleanupRegistry::ExecuteInitializations();
            bool started = CommonString::GetTable() != nullptr && AreHalfFloatTablesReady();
            void* memory = LabeledNew(sizeof(MemoryPool), kMemPoolAlloc, 16, "", 0);
            RegisterMemoryPool(new (memory) MemoryPool(false, "test", 32, 4096, kMemPoolAlloc));
            bool registered = GetRegisteredMemoryPoolCount() == 1;
            StaticInitCleanupRegistry::ExecuteCleanups();
            bool stopped = CommonString::GetTable() == nullptr && GetRegisteredMemoryPoolCount() == 0;
            std::exit(started && registered && stopped ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
