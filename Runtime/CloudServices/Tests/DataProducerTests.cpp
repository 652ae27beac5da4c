// The event archive: blocks filled, closed, written and read back, on the scheduler's worker.
#include "Runtime/CloudServices/DataProducer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Runtime/CloudServices/CloudJobScheduler.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/CloudServices/Tests/CloudTestSupport.h"
#include "Tests/Support/LogRecorder.h"

using namespace QuellinEngine::CloudWebService;
using namespace cloudtest;

namespace
{
// Records what the archive hands over; takes the blocks it is told to take.
struct RecordingListener : IDataProducerListener
{
    void OnBlockStarted(DataBlock& block) override { started.push_back(block.GetName()); }
    void OnBlockReady(DataBlock& block) override
    {
        ready.push_back(block.GetName());
        readySlots.push_back(block.GetSlotIndex());
        readyCounts.push_back(block.GetEventCount());
        if (take)
        {
            block.SetTaken(true);
            taken.push_back(&block);
        }
    }
    std::vector<std::string> started;
    std::vector<std::string> ready;
    std::vector<uint16_t> readySlots;
    std::vector<size_t> readyCounts;
    std::vector<DataBlock*> taken;
    bool take = false;
};

class DataProducerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = scratch.Path() + "/ArchivedEvents";
        ASSERT_TRUE(CreateDirectoryRecursiveForTest(folder));
        ASSERT_TRUE(scheduler.Initialize());
        ASSERT_TRUE(archive.Init(folder, &scheduler));
        archive.SetListener(&listener);
    }
    void TearDown() override
    {
        archive.Shutdown();
        scheduler.Shutdown();
    }
    static bool CreateDirectoryRecursiveForTest(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }
    void Queue(const std::string& text, uint32_t priority = 0, uint32_t kind = 0, const std::string& address = "")
    {
        EventRecord* record = MakeRecord(text, priority, kind, address);
        ASSERT_TRUE(archive.QueueEvent(record));
        record->Release();
    }
    void Drain() { DrainScheduler(scheduler); }

    SteppedClock clock;
    ScratchFolder scratch;
    std::string folder;
    CloudJobScheduler scheduler;
    DataProducer archive;
    RecordingListener listener;
};

TEST_F(DataProducerTest, TheTwentiethEventClosesAndWritesTheBlockTheTwentyFirstStartsANewOne)
{
    ASSERT_TRUE(archive.Start("{\"session\":1}", 20, 100));
    for (int i = 0; i < 21; ++i)
        Queue(EventText(i));
    Drain();
    ASSERT_EQ(listener.ready.size(), 1u);
    EXPECT_EQ(listener.readyCounts[0], 20u);
    const std::vector<std::string> written = Folders(folder);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], listener.ready[0]);
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += EventText(i) + "\n";
    EXPECT_EQ(ReadText(folder + "/" + written[0] + "/e"), expected);
    EXPECT_EQ(ReadText(folder + "/" + written[0] + "/s"), "{\"session\":1}");
    EXPECT_FALSE(FileExists(folder + "/" + written[0] + "/g"));
    // The 21st sits in the next block, not yet on disk.
    EXPECT_EQ(archive.GetBlock(archive.GetCurrentIndex()).GetEventCount(), 1u);

    // Stopping closes the last block at once.
    ASSERT_TRUE(archive.Stop());
    EXPECT_EQ(Folders(folder).size(), 2u);
}

TEST_F(DataProducerTest, PriorityEventsCloseOrWriteTheirBlock)
{
    ASSERT_TRUE(archive.Start("{}", 20, 100));
    Queue(EventText(0), kCloudEventCloseBlock);
    Drain();
    ASSERT_EQ(listener.ready.size(), 1u) << "priority 1 closes even the block's first event";
    EXPECT_EQ(ReadText(folder + "/" + listener.ready[0] + "/e"), "(1)" + EventText(0) + "\n");

    Queue(EventText(1), kCloudEventWriteBlock);
    Queue(EventText(2));
    Drain();
    ASSERT_EQ(listener.started.size(), 1u) << "priority 2 writes at once and names the block being written";
    EXPECT_EQ(listener.ready.size(), 1u);
    EXPECT_EQ(ReadText(folder + "/" + listener.started[0] + "/e"), "(2)" + EventText(1) + "\n");
}

TEST_F(DataProducerTest, DispatchKindsGetBlocksOfTheirOwn)
{
    ASSERT_TRUE(archive.Start("{}", 20, 100));
    Queue(EventText(0));
    Queue(EventText(1), 0, kDispatchFormat2);
    Queue(EventText(2), 0, kDispatchFormat2);
    Queue(EventText(3), 0, kDispatchOwnAddress, "http://a/x");
    Queue(EventText(4), 0, kDispatchOwnAddress, "http://a/x");
    Drain();
    ASSERT_TRUE(archive.Stop());
    // The last block closed with the stop: written, but no longer offered.
    ASSERT_EQ(listener.readyCounts, (std::vector<size_t>{1, 2, 1}));
    const std::vector<std::string> blocks = Folders(folder);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_FALSE(FileExists(folder + "/" + blocks[0] + "/g"));
    EXPECT_EQ(ReadText(folder + "/" + blocks[1] + "/g"), "2");
    EXPECT_EQ(ReadText(folder + "/" + blocks[1] + "/e"), EventText(1) + "\n" + EventText(2) + "\n");
    EXPECT_EQ(ReadText(folder + "/" + blocks[2] + "/g"), "3|http://a/x");
    EXPECT_EQ(ReadText(folder + "/" + blocks[3] + "/g"), "3|http://a/x");
    EXPECT_EQ(ReadText(folder + "/" + blocks[3] + "/e"), EventText(4) + "\n");
}

TEST_F(DataProducerTest, AcquisitionTakesTheLowestFreeSlot)
{
    listener.take = true;
    ASSERT_TRUE(archive.Start("{}", 1, 100));
    Queue(EventText(0));
    Drain();
    Queue(EventText(1));
    Drain();
    ASSERT_EQ(listener.readySlots, (std::vector<uint16_t>{0, 1}));
    listener.taken[0]->Reset(); // the uploader is done with slot 0
    Queue(EventText(2));
    Queue(EventText(3));
    Queue(EventText(4));
    Queue(EventText(5)); // every slot held: dropped
    Drain();
    EXPECT_EQ(listener.readySlots, (std::vector<uint16_t>{0, 1, 0, 2, 3}));
    for (DataBlock* block : listener.taken)
        block->Reset();
}

TEST_F(DataProducerTest, TheFlushTimerCountsFromTheFirstFrameThatSawTheBlock)
{
    ASSERT_TRUE(archive.Start("{}", 20, 2));
    Queue(EventText(0));
    Drain();
    SteppedClock::Advance(10); // time passing before any frame does not count
    archive.CheckTimer();
    Drain();
    EXPECT_TRUE(listener.ready.empty());
    SteppedClock::Advance(1);
    archive.CheckTimer();
    Drain();
    EXPECT_TRUE(listener.ready.empty());
    SteppedClock::Advance(1);
    archive.CheckTimer();
    Drain();
    ASSERT_EQ(listener.ready.size(), 1u);
    EXPECT_EQ(listener.readyCounts[0], 1u);
}

TEST_F(DataProducerTest, TheBlockCounterWrapsAfter65536Blocks)
{
    DataBlock::SetBlockCounter(65535);
    ASSERT_TRUE(archive.Start("{}", 1, 100));
    Queue(EventText(0));
    Queue(EventText(1));
    Drain();
    ASSERT_EQ(listener.ready.size(), 2u);
    EXPECT_EQ(DataBlock::DecodeIdentifier(listener.ready[0]), uint64_t(kStartTime) * 100000 + 65535);
    EXPECT_EQ(DataBlock::DecodeIdentifier(listener.ready[1]), uint64_t(kStartTime) * 100000 + 0);
    EXPECT_EQ(DataBlock::GetBlockCounter(), 1);
}

TEST_F(DataProducerTest, AStopWithEventsStillQueuedClosesTheBlockAfterTheLastOne)
{
    ASSERT_TRUE(archive.Start("{}", 20, 100));
    for (int i = 0; i < 5; ++i)
        Queue(EventText(i));
    ASSERT_TRUE(archive.Stop()); // whether or not the jobs ran yet
    Drain();
    const std::vector<std::string> blocks = Folders(folder);
    ASSERT_EQ(blocks.size(), 1u);
    std::string expected;
    for (int i = 0; i < 5; ++i)
        expected += EventText(i) + "\n";
    EXPECT_EQ(ReadText(folder + "/" + blocks[0] + "/e"), expected);
    EXPECT_EQ(archive.GetCurrentIndex(), DataProducer::kNoBlock);
}

TEST_F(DataProducerTest, APauseWithFlushClosesTheCurrentBlock)
{
    ASSERT_TRUE(archive.Start("{}", 20, 100));
    Queue(EventText(0));
    ASSERT_TRUE(archive.Pause(true));
    Drain();
    ASSERT_EQ(listener.ready.size(), 1u);
    Queue(EventText(1)); // still collecting while paused
    Drain();
    EXPECT_TRUE(archive.Start("{}", 20, 100));
    EXPECT_EQ(archive.GetBlock(archive.GetCurrentIndex()).GetEventCount(), 1u);
}

TEST_F(DataProducerTest, StatesRefuseWhatTheyDoNotAllow)
{
    EventRecord* record = MakeRecord(EventText(0));
    EXPECT_FALSE(archive.QueueEvent(record)) << "not collecting before Start";
    EXPECT_FALSE(archive.Pause(false));
    EXPECT_FALSE(archive.Stop());
    ASSERT_TRUE(archive.Start("{}", 20, 2));
    EXPECT_TRUE(archive.Start("{}", 5, 5));
    EXPECT_TRUE(archive.Pause(false));
    EXPECT_TRUE(archive.QueueEvent(record)) << "a paused archive still collects";
    EXPECT_TRUE(archive.Stop());
    EXPECT_FALSE(archive.QueueEvent(record));
    EXPECT_FALSE(archive.Init(folder, &scheduler));
    record->Release();
}

// ---- DataBlock on disk ---------------------------------------------------------------------

class DataBlockTest : public ::testing::Test
{
protected:
    void SetUp() override { block.SetFolder(scratch.Path()); }
    std::string MakeFolder(const std::string& name, const std::string& events, const std::string& header = "{}")
    {
        ::mkdir((scratch.Path() + "/" + name).c_str(), 0755);
        WriteText(scratch.Path() + "/" + name + "/e", events);
        WriteText(scratch.Path() + "/" + name + "/s", header);
        return name;
    }
    ScratchFolder scratch;
    DataBlock block;
    char buffer[2048];
};

TEST_F(DataBlockTest, FolderNamesDecodeToCreationTimeAndCounter)
{
    struct Case
    {
        const char* name;
        uint64_t identifier;
    } cases[] = {
        {"180000000000012.0badf00d", 180000000000012ull},
        {"abc.12345678", 0},
        {"42", 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataBlock::DecodeIdentifier(c.name), c.identifier) << c.name;
    MakeFolder("180000000000012.0badf00d", "{\"a\":1}\n");
    ASSERT_TRUE(block.Load("180000000000012.0badf00d", buffer, sizeof(buffer)));
    EXPECT_EQ(block.GetCreationTime(), 1800000000u);
    EXPECT_EQ(block.GetCounter(), 12);
}

TEST_F(DataBlockTest, EventLinesReadBackAsRecords)
{
    struct Case
    {
        const char* events;
        std::vector<std::pair<uint32_t, std::string>> records;
    } cases[] = {
        {"{\"a\":1}\n{\"b\":2}\n", {{0, "{\"a\":1}"}, {0, "{\"b\":2}"}}},
        {"{\"a\":1}\n{\"b\":2}", {{0, "{\"a\":1}"}}}, // the cut last line is dropped
        {"(2){\"a\":1}\n", {{2, "{\"a\":1}"}}},
        {"(x){\"a\":1}\n", {{0, "(x){\"a\":1}"}}},
        {"(3)\n\n(1){}\n", {{3, ""}, {1, "{}"}}},
    };
    for (const Case& c : cases)
    {
        block.Reset();
        MakeFolder("1.00000000", c.events);
        ASSERT_TRUE(block.Load("1.00000000", buffer, sizeof(buffer))) << c.events;
        std::vector<std::pair<uint32_t, std::string>> got;
        for (const EventRecord* record : block.GetEvents())
            got.emplace_back(record->priority, record->text);
        EXPECT_EQ(got, c.records) << c.events;
    }
}

TEST_F(DataBlockTest, LinesLongerThanTheBufferAreCarriedOverAndOverlongOnesDropped)
{
    const std::string longEvent = "{\"pad\":\"" + std::string(5000, 'x') + "\"}";
    const std::string hugeEvent = "{\"pad\":\"" + std::string(DataBlock::kMaxLineLength + 10, 'y') + "\"}";
    MakeFolder("2.00000000", longEvent + "\n" + hugeEvent + "\n" + "{\"after\":1}\n");
    LogRecorder log;
    ASSERT_TRUE(block.Load("2.00000000", buffer, sizeof(buffer)));
    ASSERT_EQ(block.GetEventCount(), 2u);
    EXPECT_EQ(block.GetEvents()[0]->text, longEvent);
    EXPECT_EQ(block.GetEvents()[1]->text, "{\"after\":1}");
    EXPECT_EQ(log.Count("Dropping an archived event line"), 1u);
}

TEST_F(DataBlockTest, WriteReplacesTheWholeContentAndRemoveFirstDropsDelivered)
{
    block.SetHeaderText("{\"h\":1}");
    for (int i = 0; i < 3; ++i)
    {
        EventRecord* record = MakeRecord(EventText(i), i == 1 ? uint32_t(kCloudEventCloseBlock) : 0u);
        block.AddEvent(record);
        record->Release();
    }
    EXPECT_EQ(block.GetPriorityCount(), 1u);
    ASSERT_TRUE(block.Write());
    const std::string name = block.GetName();
    block.RemoveFirst(2);
    EXPECT_TRUE(block.IsDirty());
    EXPECT_EQ(block.GetPriorityCount(), 0u);
    ASSERT_TRUE(block.Write());
    EXPECT_EQ(block.GetName(), name);
    EXPECT_EQ(ReadText(scratch.Path() + "/" + name + "/e"), EventText(2) + "\n");
    block.RemoveFirst(5);
    EXPECT_EQ(block.GetEventCount(), 0u);
}

TEST_F(DataBlockTest, OnlyFoldersDirectlyUnderTheArchiveAreDeleted)
{
    MakeFolder("3.00000000", "{}\n");
    for (const char* name : {"", ".", "..", "../x", "3.00000000/e"})
        EXPECT_FALSE(block.DeleteFolder(name)) << name;
    EXPECT_TRUE(DirectoryExists(scratch.Path() + "/3.00000000"));
    EXPECT_FALSE(block.Load("..", buffer, sizeof(buffer)));
    EXPECT_TRUE(block.DeleteFolder("3.00000000"));
    EXPECT_FALSE(DirectoryExists(scratch.Path() + "/3.00000000"));
    EXPECT_TRUE(block.eventsDeleted == false && block.folderLocked == false);
}
} // namespace
