// The shared test support over the engine start-up (the player's steps without the script
// runtime), and failure paths of engine code found by failing each allocation in turn.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Compression/LzmaDecompressor.h"
#include "Runtime/Core/Compression/Tests/CompressionTestHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Tests/Support/AllocationFailures.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

void Log(const char* text, uint32_t mode)
{
    LogMessage(text, 0, __FILE__, __LINE__, mode | kLogModeNoStackTrace, 0);
}
} // namespace

// ---- The start-up fixture -------------------------------------------------------------------------

TEST(EngineTestEnvironment, StartsTheStepsTheProgramAskedFor)
{
    ASSERT_TRUE(IsEngineStarted());
    EXPECT_TRUE(GetMemoryManager().IsReady());
    // The build's classes, numbered.
    const RTTI* gameObject = TypeManager::Get().ClassNameToRTTI("GameObject", false);
    ASSERT_NE(gameObject, nullptr);
    EXPECT_TRUE(RTTI::IsDerivedFrom(gameObject, TypeOf<Object>()));
    // The path-name manager is the global persistent manager.
    ASSERT_NE(GetPathNamePersistentManager(), nullptr);
    EXPECT_EQ(GetPersistentManagerPtr(), GetPathNamePersistentManager());
    // The object model reads the time manager's clock.
    EXPECT_EQ(&GetGameClock(), &GetTimeManagerClock());
}

TEST(EngineTestEnvironment, ASecondStartIsRefusedAndLeavesTheEngineRunning)
{
    LogRecorder log;
    EXPECT_FALSE(StartEngine(Options()));
    EXPECT_TRUE(IsEngineStarted());
    EXPECT_NE(TypeManager::Get().ClassNameToRTTI("GameObject", false), nullptr);
}

// ---- The log recorder -------------------------------------------------------------------------------

TEST(LogRecorder, RecordsEveryLineWithItsTypeInOrderWhileAlive)
{
    Log("before the recorder", kLogModeError);
    std::vector<LogRecorder::Line> seen;
    {
        LogRecorder log;
        Log("first: the file is corrupted", kLogModeError);
        Log("second: the file is corrupted", kLogModeWarning);
        Log("third", 0x4u);
        EXPECT_EQ(log.Messages(),
                  (std::vector<std::string>{"first: the file is corrupted", "second: the file is corrupted", "third"}));
        EXPECT_EQ(log.Count("corrupted"), 2u);
        EXPECT_EQ(log.Count(kLogTypeError, "corrupted"), 1u);
        EXPECT_EQ(log.Count(kLogTypeWarning, "corrupted"), 1u);
        EXPECT_EQ(log.Count(kLogTypeError, "third"), 0u);
        EXPECT_EQ(log.Count(""), 3u);
        seen = log.lines;
        log.Clear();
        EXPECT_TRUE(log.lines.empty());
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].type, kLogTypeError);
    EXPECT_EQ(seen[1].type, kLogTypeWarning);
    EXPECT_EQ(seen[2].type, kLogTypeLog);
    LogRecorder after;
    Log("after", kLogModeError);
    EXPECT_EQ(after.lines.size(), 1u);
}

// ---- Allocation failures --------------------------------------------------------------------------

TEST(AllocationFailures, FailsExactlyTheChosenAllocationOfTheWrappedLabels)
{
    struct Case
    {
        int failAt;
        std::vector<bool> served; // per allocation of the wrapped label
    };
    const Case cases[] = {
        {0, {true, true, true}},
        {1, {false, true, true}},
        {3, {true, true, false}},
        {5, {true, true, true}},
    };
    // The counts are exact only while no other thread allocates from the wrapped label: the file
    // label is also used by the engine's reading threads, so the test wraps one nothing else in
    // this program allocates from.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fail at " << c.failAt);
        AllocationFailures failures({kMemAssetImporter});
        failures.FailAt(c.failAt);
        std::vector<void*> blocks;
        for (size_t i = 0; i < c.served.size(); ++i)
        {
            // An allocation of another label is neither counted nor failed.
            void* other = LabeledMalloc(16, 16, kMemString, 0, __FILE__, __LINE__);
            EXPECT_NE(other, nullptr);
            LabeledFree(other, kMemString);
            void* block =
                LabeledMalloc(32, 16, kMemAssetImporter, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
            EXPECT_EQ(block != nullptr, c.served[i]) << "allocation " << i + 1;
            blocks.push_back(block);
        }
        EXPECT_EQ(failures.GetAllocationCount(), static_cast<int>(c.served.size()));
        EXPECT_EQ(failures.GetFailedCount(), c.failAt >= 1 && c.failAt <= 3 ? 1 : 0);
        for (void* block : blocks)
            LabeledFree(block, kMemAssetImporter);
    }
    // Removed: the label's own allocator serves again.
    void* block = LabeledMalloc(32, 16, kMemAssetImporter, 0, __FILE__, __LINE__);
    EXPECT_NE(block, nullptr);
    LabeledFree(block, kMemAssetImporter);
}

// ---- Failure paths of engine code -----------------------------------------------------------------

// Every allocation the LZMA decoder makes (its tables, a stream's state and dictionary, the
// dictionary's growth) fails once: each call gives a clean false with nothing decoded into the
// caller's view and nothing leaked; the same call succeeds once no allocation fails.
TEST(LzmaDecompressor, EachFailedAllocationGivesACleanFalse)
{
    const std::vector<uint8_t> data = MakeCompressibleData(200000, 7);
    const std::vector<uint8_t> block = EncodeLzmaBlock(data, 1 << 20, true);
    ASSERT_GE(block.size(), 5u);
    LzmaDecompressor decoder;

    struct Run
    {
        const char* what;
        bool (*decode)(LzmaDecompressor&, const std::vector<uint8_t>&, std::vector<uint8_t>&);
    };
    const Run runs[] = {
        {"whole block",
         [](LzmaDecompressor& d, const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
             size_t inSize = in.size();
             size_t outSize = out.size();
             return d.Decompress(in.data(), &inSize, out.data(), &outSize) && outSize == out.size();
         }},
        {"stream in 4 KiB pieces",
         [](LzmaDecompressor& d, const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
             void* state = nullptr;
             d.CreateStream(&state);
             size_t read = 0;
             size_t written = 0;
             bool ok = true;
             while (ok && written < out.size())
             {
                 size_t inSize = std::min<size_t>(4096, in.size() - read);
                 size_t outSize = out.size() - written;
                 ok = d.DecompressStream(state, in.data() + read, &inSize, out.data() + written, &outSize,
                                         read + inSize == in.size());
                 read += inSize;
                 written += outSize;
                 if (inSize == 0 && outSize == 0)
                     break;
             }
             d.ReleaseStream(state);
             return ok && written == out.size();
         }},
    };
    for (const Run& run : runs)
    {
        SCOPED_TRACE(run.what);
        AllocationFailures failures({kMemFile});
        int failedRuns = 0;
        for (int n = 1; n < 64; ++n)
        {
            failures.FailAt(n);
            std::vector<uint8_t> out(data.size());
            const bool decoded = run.decode(decoder, block, out);
            if (failures.GetFailedCount() == 0)
            {
                // Fewer than n allocations: the call ran with all of them served.
                EXPECT_TRUE(decoded);
                EXPECT_EQ(out, data);
                break;
            }
            EXPECT_FALSE(decoded) << "allocation " << n << " of " << failures.GetAllocationCount();
            ++failedRuns;
        }
        EXPECT_GE(failedRuns, 1);
    }
}
