// The command stream's layouts (wrapping, payload forms, streamed chunks, names) and the worker's
// handling of single commands, driven on the test's thread over a ring the test writes.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
uint32_t WordAt(const CommandStreamBuffer& stream, uint32_t offset)
{
    uint32_t word;
    std::memcpy(&word, static_cast<const uint8_t*>(stream.GetBuffer()) + offset, 4);
    return word;
}

uint32_t Offset(const CommandStreamBuffer& stream, const void* pointer)
{
    return static_cast<uint32_t>(static_cast<const uint8_t*>(pointer) -
                                 static_cast<const uint8_t*>(stream.GetBuffer()));
}

TEST(GfxCommandStream, AFieldThatDoesNotFitStartsAtOffsetZeroOnBothSides)
{
    CommandStreamBuffer ring(CommandStreamBuffer::kModeRing, 256);
    for (uint32_t i = 0; i < 62; ++i)
        ring.WriteValueType<uint32_t>(i);
    ring.WriteSubmitData();
    for (uint32_t i = 0; i < 62; ++i)
        ASSERT_EQ(ring.ReadValueType<uint32_t>(), i);
    ring.ReadReleaseData();

    // 8 bytes remain before the end: a 16-byte block goes to the start.
    void* written = ring.GetWriteDataPointer(16, 4);
    EXPECT_EQ(written, ring.GetBuffer());
    const float values[4] = {1, 2, 3, 4};
    std::memcpy(written, values, 16);
    ring.WriteSubmitData();
    const void* read = ring.GetReadDataPointer(16, 4);
    EXPECT_EQ(read, ring.GetBuffer());
    EXPECT_EQ(std::memcmp(read, values, 16), 0);
}

TEST(GfxCommandStream, PayloadFormsAtHalfTheRing)
{
    CommandStreamBuffer ring(CommandStreamBuffer::kModeRing, 64 * 1024);
    CommandStreamBuffer growable(CommandStreamBuffer::kModeGrowable, 0);
    const struct
    {
        const CommandStreamBuffer* stream;
        uint64_t size;
        bool byPointer;
        bool forceInline;
        GfxPayloadForm form;
    } cases[] = {
        {&ring, 32 * 1024, false, false, kGfxPayloadInline},
        {&ring, 32 * 1024 + 1, false, false, kGfxPayloadStreamed},
        {&ring, 32 * 1024 + 1, false, true, kGfxPayloadInline}, // recorded for later
        {&ring, 32 * 1024 + 1, true, false, kGfxPayloadByPointer},
        {&ring, 0, true, false, kGfxPayloadByPointer},
        {&growable, 1 << 20, false, false, kGfxPayloadInline},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(ChooseGfxPayloadForm(*c.stream, c.size, c.byPointer, c.forceInline), c.form);
    }
}

TEST(GfxCommandStream, PayloadsAreReadInPlaceCopiedFromChunksOrTakenByPointer)
{
    CommandStreamBuffer ring(CommandStreamBuffer::kModeRing, 64 * 1024);
    std::vector<uint8_t> data(32 * 1024 + 1);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 13);
    std::vector<uint8_t> scratch;

    WriteGfxPayload(ring, data.data(), 32 * 1024, false);
    const void* inPlace = ReadGfxPayload(ring, 32 * 1024, false, false, scratch);
    EXPECT_EQ(std::memcmp(inPlace, data.data(), 32 * 1024), 0);
    EXPECT_LT(Offset(ring, inPlace), 64u * 1024);
    EXPECT_TRUE(scratch.empty());
    ring.ReadReleaseData();

    WriteGfxPayload(ring, data.data(), 32 * 1024 + 1, false);
    const void* copied = ReadGfxPayload(ring, 32 * 1024 + 1, false, false, scratch);
    EXPECT_EQ(copied, scratch.data());
    EXPECT_EQ(scratch, data);
    ring.ReadReleaseData();

    WriteGfxPayload(ring, data.data(), 32 * 1024 + 1, true);
    EXPECT_EQ(ReadGfxPayload(ring, 32 * 1024 + 1, true, false, scratch), data.data()); // never copied
}

TEST(GfxCommandStream, StreamedLayoutsOfZeroAndOfOneByteMoreThanAChunk)
{
    CommandStreamBuffer ring(CommandStreamBuffer::kModeRing, 8192);
    ring.WriteStreamingData(nullptr, 0, 4, kGfxStreamChunkSize);
    ring.WriteValueType<uint32_t>(77);
    EXPECT_EQ(WordAt(ring, 0), 0u); // the length alone
    EXPECT_EQ(WordAt(ring, 4), 77u);
    ring.WriteSubmitData();
    std::vector<uint8_t> scratch;
    ring.ReadStreamingData(nullptr, 0, 4, kGfxStreamChunkSize);
    EXPECT_EQ(ring.ReadValueType<uint32_t>(), 77u);
    ring.ReadReleaseData();

    CommandStreamBuffer second(CommandStreamBuffer::kModeRing, 8192);
    std::vector<uint8_t> data(4097, 0x5A);
    data.back() = 0xC3;
    WriteGfxPayload(second, data.data(), 4097, false); // more than half of 8192: streamed
    EXPECT_EQ(WordAt(second, 0), 4097u);
    EXPECT_EQ(WordAt(second, 4 + 4096), static_cast<uint32_t>(kGfxStreamChunkMarker));
    EXPECT_EQ(static_cast<const uint8_t*>(second.GetBuffer())[4 + 4096 + 4], 0xC3); // 1 byte and padding
    EXPECT_EQ(WordAt(second, 4 + 4096 + 8), static_cast<uint32_t>(kGfxStreamChunkMarker));
    const void* gathered = ReadGfxPayload(second, 4097, false, false, scratch);
    EXPECT_EQ(gathered, scratch.data());
    EXPECT_EQ(scratch, data);
}

TEST(GfxCommandStream, AnEmptyNameIsOneTerminatingZeroInOneWord)
{
    CommandStreamBuffer ring(CommandStreamBuffer::kModeRing, 1024);
    EXPECT_EQ(GfxNameSize(""), 1u);
    EXPECT_EQ(GfxNameSize(nullptr), 1u);
    EXPECT_EQ(GfxNameSize("hull"), 5u);
    WriteGfxNameData(ring, "", 1);
    ring.WriteValueType<uint32_t>(99);
    EXPECT_EQ(static_cast<const char*>(ring.GetBuffer())[0], '\0');
    EXPECT_EQ(WordAt(ring, 4), 99u);
    ring.WriteSubmitData();
    EXPECT_STREQ(ReadGfxNameData(ring, 1), "");
    EXPECT_EQ(ring.ReadValueType<uint32_t>(), 99u);
}

// ---- The worker, one command at a time -----------------------------------------------------

class WorkerCommands : public testing::Test
{
protected:
    WorkerCommands() : ring(CommandStreamBuffer::kModeRing, 64 * 1024), worker(&ring, &device) {}

    void Run()
    {
        ring.WriteSubmitData();
        worker.RunCommand(ring);
    }

    RecordingGfxDevice device;
    CommandStreamBuffer ring;
    GfxDeviceWorker worker;
};

TEST_F(WorkerCommands, UnhandledIdentifiersAreReportedWithThePreviousCommand)
{
    ring.WriteValueType<uint32_t>(kGfxCmdSetViewport);
    ring.WriteValueType(RectInt{1, 2, 3, 4}, 4);
    Run();
    LogRecorder log;
    for (uint32_t id : {10000u, 10002u, 10181u})
    {
        ring.WriteValueType<uint32_t>(id);
        Run();
    }
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Gfx command not handled: 10000 (Last command: 10027)",
                                                        "Gfx command not handled: 10002 (Last command: 10000)",
                                                        "Gfx command not handled: 10181 (Last command: 10002)"}));
    ring.WriteValueType<uint32_t>(kGfxCmdSetViewport);
    ring.WriteValueType(RectInt{5, 6, 7, 8}, 4);
    Run();
    EXPECT_EQ(device.record.back(), "SetViewport 5 6 7 8");
    EXPECT_EQ(worker.GetLastCommand(), static_cast<uint32_t>(kGfxCmdSetViewport));
}

TEST_F(WorkerCommands, OnlyTheFirstByteOfAFlagSlotAndNoPaddingIsRead)
{
    const uint8_t slots[2][4] = {{1, 0xAA, 0xBB, 0xCC}, {0, 0xFF, 0xFF, 0xFF}};
    for (const auto& slot : slots)
    {
        ring.WriteValueType<uint32_t>(kGfxCmdSetOddNegativeScale);
        std::memcpy(ring.GetWriteDataPointer(4, 4), slot, 4);
        Run();
    }
    EXPECT_EQ(device.record[0], "SetOddNegativeScale true");
    EXPECT_EQ(device.record[1], "SetOddNegativeScale false");

    // The depth-compare mode is the block's last word.
    GfxCmdTextureParamsBlock block = {9, 2, 1, 0, 8, 0.25f, 1, {0xEE, 0xEE, 0xEE}, 1, 1};
    ring.WriteValueType<uint32_t>(kGfxCmdSetTextureParams);
    ring.WriteValueType(block, 4);
    Run();
    EXPECT_EQ(device.record[2], "SetTextureParams 9 2 1 0 8 0.250000 true 1 1");
}

TEST_F(WorkerCommands, PresentSignalsOnlyWhenAsked)
{
    for (uint16_t flags : {uint16_t(0), uint16_t(1), uint16_t(2)})
    {
        ring.WriteValueType<uint32_t>(kGfxCmdPresentFrame);
        ring.WriteValueType(GfxCmdPresentBlock{flags, 0, 1u}, 4);
        Run();
    }
    EXPECT_EQ(worker.GetPresentSignalCount(), 1u);
    EXPECT_EQ(device.record, (std::vector<std::string>{"PresentFrame", "PresentFrame", "PresentFrameOnDevice"}));
    worker.WaitForPresent(); // the one signal is there
}

TEST_F(WorkerCommands, GuardedBufferWritesStayInsideTheBuffer)
{
    GfxBuffer* buffer = device.CreateVertexBuffer();
    const std::vector<uint8_t> zeros(64, 0);
    device.UpdateBuffer(buffer, 0, 0, 64, zeros.data(), 0);
    // Commands name the client's wrapper; the range is that of the real buffer.
    ThreadedBuffer wrapper(kGfxBufferVertex);
    wrapper.realBuffer = buffer;
    const std::vector<uint8_t> data(64, 7);
    LogRecorder log;
    for (uint64_t offset : {0u, 1u})
    {
        ring.WriteValueType<uint32_t>(kGfxCmdEndBufferWrite);
        ring.WriteValueType(GfxCmdBufferWriteBlock{&wrapper, offset, 64}, 8);
        WriteGfxPayload(ring, data.data(), 64, false);
        Run();
    }
    EXPECT_EQ(static_cast<TestGfxBuffer*>(buffer)->bytes, data); // the first write
    EXPECT_EQ(device.endBufferWrites, 1);
    EXPECT_EQ(log.Count(kLogTypeError, "Illegal offset/size in BeginBufferWrite()"), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
    // The refused payload was consumed: the next command reads correctly.
    ring.WriteValueType<uint32_t>(kGfxCmdSetWireframe);
    ring.WriteValueType<uint32_t>(1);
    Run();
    EXPECT_EQ(device.record.back(), "SetWireframe true");
}

TEST_F(WorkerCommands, StateRecordsReceiveTheRealStateTheyStandFor)
{
    ClientDepthState record = {};
    record.sourceState = GfxDepthState{1, 3};
    ring.WriteValueType<uint32_t>(kGfxCmdCreateDepthState);
    ring.WriteValueType<void*>(&record, 8);
    Run();
    ASSERT_NE(record.internalState, nullptr);
    ring.WriteValueType<uint32_t>(kGfxCmdSetDepthState);
    ring.WriteValueType<void*>(&record, 8);
    Run();
    EXPECT_EQ(device.lastDepthState, record.internalState);
}
} // namespace
