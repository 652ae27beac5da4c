#include "Runtime/Core/Threads/CommandStreamBuffer.h"

#include "Runtime/Core/Threads/Tests/SpinUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
uint8_t PatternByte(uint32_t command, uint32_t offset)
{
    return static_cast<uint8_t>(command * 31u + offset * 7u + 1u);
}

size_t OffsetIn(const CommandStreamBuffer& stream, const void* pointer)
{
    return static_cast<const uint8_t*>(pointer) - static_cast<const uint8_t*>(stream.GetBuffer());
}
}

// --- the ring ------------------------------------------------------------------------------

TEST(CommandStreamBuffer, AReservationThatDoesNotFitStartsAtTheRingsStartOnBothSides)
{
    CommandStreamBuffer stream(CommandStreamBuffer::kModeRing, 64);
    EXPECT_EQ(stream.GetBufferSize(), 64u);
    EXPECT_EQ(stream.GetMaxDirectWriteSize(), 32u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stream.GetBuffer()) % 64, 0u);

    std::memset(stream.GetWriteDataPointer(40, 4), 0xAB, 40);
    stream.WriteSubmitData();
    EXPECT_EQ(OffsetIn(stream, stream.GetReadDataPointer(40, 4)), 0u);
    stream.ReadReleaseData();

    void* wrapped = stream.GetWriteDataPointer(32, 8); // 40 + 32 > 64
    EXPECT_EQ(OffsetIn(stream, wrapped), 0u);
    std::memset(wrapped, 0xCD, 32);
    stream.WriteSubmitData();

    const uint8_t* read = static_cast<const uint8_t*>(stream.GetReadDataPointer(32, 8));
    EXPECT_EQ(OffsetIn(stream, read), 0u);
    EXPECT_EQ(read[0], 0xCD);
    EXPECT_EQ(read[31], 0xCD);
    stream.ReadReleaseData();
}

TEST(CommandStreamBuffer, ReservationsRoundSizesAndAlignStarts)
{
    struct Case
    {
        uint32_t size;
        uint32_t alignment;
        size_t expectedStart;
        size_t expectedEnd; // offset of the following 4-byte value
    };
    // Each case follows a 4-byte value written at offset 0.
    const Case cases[] = {
        {1, 1, 4, 8}, {5, 2, 4, 12}, {8, 8, 8, 16}, {3, 16, 16, 32}, {0, 4, 4, 4}, {1, 64, 64, 128},
    };
    for (const Case& c : cases)
    {
        CommandStreamBuffer stream(CommandStreamBuffer::kModeRing, 1024);
        stream.WriteValueType<uint32_t>(7);
        EXPECT_EQ(OffsetIn(stream, stream.GetWriteDataPointer(c.size, c.alignment)), c.expectedStart)
            << c.size << " bytes at " << c.alignment;
        uint32_t* next = static_cast<uint32_t*>(stream.GetWriteDataPointer(4, 4));
        EXPECT_EQ(OffsetIn(stream, next), c.expectedEnd) << c.size << " bytes at " << c.alignment;
    }
}

TEST(CommandStreamBuffer, TwoThreadsThroughASmallRingWithRandomSizesAndAlignments)
{
    const uint32_t kCommands = 20000;
    const uint32_t kRingSize = 1024;
    CommandStreamBuffer stream(CommandStreamBuffer::kModeRing, kRingSize);
    const uint32_t alignments[] = {1, 2, 4, 8, 16, 32, 64};

    std::thread writer([&] {
        std::mt19937 random(1234);
        std::vector<uint8_t> big;
        for (uint32_t command = 0; command < kCommands; ++command)
        {
            const bool streaming = random() % 64 == 0;
            const uint32_t size = streaming ? 1500 + random() % 3000 : random() % 300;
            const uint32_t alignment = alignments[random() % 7];
            stream.WriteValueType<uint32_t>(command);
            stream.WriteValueType<uint32_t>(size);
            stream.WriteValueType<uint32_t>(alignment);
            stream.WriteValueType<uint32_t>(streaming ? 1 : 0);
            if (streaming)
            {
                big.resize(size);
                for (uint32_t i = 0; i < size; ++i)
                    big[i] = PatternByte(command, i);
                stream.WriteStreamingData(big.data(), size, alignment, 256);
            }
            else
            {
                uint8_t* data = static_cast<uint8_t*>(stream.GetWriteDataPointer(size, alignment));
                for (uint32_t i = 0; i < size; ++i)
                    data[i] = PatternByte(command, i);
                stream.WriteValueType<uint64_t>(0x5151515151515151ull);
                stream.WriteSubmitData();
            }
        }
    });

    uint32_t errors = 0;
    uint32_t misaligned = 0;
    std::vector<uint8_t> big;
    for (uint32_t command = 0; command < kCommands && errors == 0; ++command)
    {
        const uint32_t seen = stream.ReadValueType<uint32_t>();
        const uint32_t size = stream.ReadValueType<uint32_t>();
        const uint32_t alignment = stream.ReadValueType<uint32_t>();
        const bool streaming = stream.ReadValueType<uint32_t>() != 0;
        if (seen != command)
        {
            ADD_FAILURE() << "command " << command << " read as " << seen;
            ++errors;
            break;
        }
        const uint8_t* data;
        if (streaming)
        {
            big.assign(size, 0);
            stream.ReadStreamingData(big.data(), size, alignment, 256);
            data = big.data();
        }
        else
        {
            data = static_cast<const uint8_t*>(stream.GetReadDataPointer(size, alignment));
            if (reinterpret_cast<uintptr_t>(data) % alignment != 0)
                ++misaligned;
        }
        for (uint32_t i = 0; i < size; ++i)
        {
            if (data[i] != PatternByte(command, i))
            {
                ADD_FAILURE() << "command " << command << " byte " << i << " of " << size;
                ++errors;
                break;
            }
        }
        if (!streaming && stream.ReadValueType<uint64_t>() != 0x5151515151515151ull)
            ++errors;
        stream.ReadReleaseData();
    }
    writer.join();
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(misaligned, 0u);
    EXPECT_GE(stream.GetReaderWaitTime(), 0.0);
    EXPECT_GE(stream.GetWriterWaitTime(), 0.0);
}

namespace
{
std::atomic<int> s_HookCalls{0};
std::atomic<int> s_IdleCalls{0};
void CountHook(bool)
{
    ++s_HookCalls;
}
bool IdleWithNothingToDo()
{
    ++s_IdleCalls;
    return false;
}
}

TEST(CommandStreamBuffer, ABlockedReaderRunsItsHooksAndIsWokenBySubmit)
{
    CommandStreamBuffer stream(CommandStreamBuffer::kModeRing, 256);
    stream.SetReaderWaitHook(CountHook);
    stream.SetReaderIdleCallback(IdleWithNothingToDo);
    s_HookCalls = 0;
    s_IdleCalls = 0;
    std::atomic<uint32_t> value{0};
    std::thread reader([&] {
        value = stream.ReadValueType<uint32_t>();
        stream.ReadReleaseData();
    });
    // The reader spins past its limit and blocks; the hook says so.
    const bool blocked = SpinUntil([] { return s_HookCalls.load() > 0; });
    stream.WriteValueType<uint32_t>(99);
    stream.WriteSubmitData();
    reader.join();
    EXPECT_TRUE(blocked);
    EXPECT_EQ(value.load(), 99u);
    EXPECT_EQ(s_HookCalls.load(), 2) << "once before blocking, once after waking";
    EXPECT_GE(s_IdleCalls.load(), 10000);
    EXPECT_GT(stream.GetReaderWaitTime(), 0.0);
}

TEST(CommandStreamBuffer, StreamingBlocksLargerThanTheRingAndSkipping)
{
    CommandStreamBuffer stream(CommandStreamBuffer::kModeRing, 512);
    std::vector<uint8_t> block(5000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 13);
    std::thread writer([&] {
        stream.WriteStreamingData(block.data(), 5000, 16, 128);
        stream.WriteStreamingData(block.data(), 5000, 4, 200);
        stream.WriteStreamingData(nullptr, 0, 4, 128);
        stream.WriteValueType<uint32_t>(0xE0Fu);
        stream.WriteSubmitData();
    });
    std::vector<uint8_t> copy(5000);
    stream.ReadStreamingData(copy.data(), 5000, 16, 128);
    stream.ReadStreamingData(nullptr, 5000, 4, 200); // skipped
    stream.ReadStreamingData(nullptr, 0, 4, 128);
    const uint32_t end = stream.ReadValueType<uint32_t>();
    stream.ReadReleaseData();
    writer.join();
    EXPECT_EQ(copy, block);
    EXPECT_EQ(end, 0xE0Fu);
}

// --- the growable buffer --------------------------------------------------------------------

TEST(CommandStreamBuffer, GrowableBufferGrowthSteps)
{
    struct Step
    {
        uint32_t write;        // bytes reserved
        uint32_t expectedSize; // bytes written so far
        uint32_t expectedCapacity;
    };
    const Step steps[] = {
        {4, 4, 8192},                              // the first write allocates the growth minimum
        {8, 12, 8192},         {8180, 8192, 8192}, // exactly full
        {20000, 28192, 28192},                     // grows by the reservation when it is above the minimum
        {4, 28196, 36384},                         // grows by the minimum
    };
    CommandStreamBuffer stream(CommandStreamBuffer::kModeGrowable, 0);
    EXPECT_EQ(stream.GetCapacity(), 0u);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    for (const Step& s : steps)
    {
        std::memset(stream.GetWriteDataPointer(s.write, 4), 0x11, s.write);
        EXPECT_EQ(stream.GetBufferSize(), s.expectedSize) << "after " << s.write << " bytes";
        EXPECT_EQ(stream.GetCapacity(), s.expectedCapacity) << "after " << s.write << " bytes";
    }

    stream.Reset();
    EXPECT_EQ(stream.GetBufferSize(), 0u);
    EXPECT_EQ(stream.GetCapacity(), 36384u) << "reset keeps the memory";
}

TEST(CommandStreamBuffer, GrowableBufferCountsCommandsAndStreamsEmptyBlocks)
{
    CommandStreamBuffer stream(CommandStreamBuffer::kModeGrowable, 0);
    for (uint32_t command = 1; command <= 3; ++command)
        stream.WriteValueType<uint32_t>(command);
    EXPECT_EQ(stream.GetBufferSize(), 12u);

    CommandStreamBuffer empty(CommandStreamBuffer::kModeGrowable, 0);
    empty.WriteStreamingData(nullptr, 0);
    EXPECT_EQ(empty.GetBufferSize(), 4u) << "only the size word";
}

TEST(CommandStreamBuffer, AnAlignedReservationPastTheEndStillFits)
{
    CommandStreamBuffer stream(CommandStreamBuffer::kModeGrowable, 0);
    stream.GetWriteDataPointer(8188, 4);
    stream.GetWriteDataPointer(4, 4);    // 8192: full
    stream.GetWriteDataPointer(8204, 4); // capacity 16396, not a multiple of 8
    uint8_t* aligned = static_cast<uint8_t*>(stream.GetWriteDataPointer(8192, 64));
    std::memset(aligned, 0x22, 8192); // must lie inside the buffer
    EXPECT_GE(stream.GetCapacity(), stream.GetBufferSize());
}

TEST(CommandStreamBuffer, AReadViewOverRecordedBytes)
{
    CommandStreamBuffer recorder(CommandStreamBuffer::kModeGrowable, 0);
    recorder.WriteValueType<uint32_t>(5);
    recorder.WriteValueType<uint64_t>(0x1122334455667788ull);
    const char text[] = "draw";
    std::memcpy(recorder.GetWriteDataArray<char>(sizeof(text), 1), text, sizeof(text));
    recorder.WriteValueType<float>(2.5f);

    std::vector<uint8_t> copy(static_cast<uint8_t*>(recorder.GetBuffer()),
                              static_cast<uint8_t*>(recorder.GetBuffer()) + recorder.GetBufferSize());
    {
        CommandStreamBuffer view(copy.data(), static_cast<uint32_t>(copy.size()));
        EXPECT_EQ(view.GetMode(), CommandStreamBuffer::kModeExternal);
        EXPECT_EQ(view.ReadValueType<uint32_t>(), 5u);
        EXPECT_EQ(view.ReadValueType<uint64_t>(), 0x1122334455667788ull);
        EXPECT_STREQ(view.GetReadDataArray<char>(sizeof(text), 1), "draw");
        EXPECT_EQ(view.ReadValueType<float>(), 2.5f);
    }
    EXPECT_EQ(copy[0], 5) << "a view does not free the memory it reads";
}

TEST(CommandStreamBuffer, DefaultsAndDestroy)
{
    CommandStreamBuffer stream;
    EXPECT_EQ(stream.GetMode(), CommandStreamBuffer::kModeExternal);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    EXPECT_EQ(stream.GetBufferSize(), 0u);

    stream.Create(CommandStreamBuffer::kModeRing, 4096);
    EXPECT_NE(stream.GetBuffer(), nullptr);
    stream.Destroy();
    EXPECT_EQ(stream.GetMode(), CommandStreamBuffer::kModeExternal);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    EXPECT_EQ(stream.GetBufferSize(), 0u);
}
