// DataBufferGLES, BufferManagerGLES and ConstantBuffersGLES, on the fake and on Mesa.
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"

namespace
{
// Without fences the GPU is assumed to finish a frame a fixed number of frames later.
class BufferManagerTest : public FakeGlesTest
{
protected:
    void SetUp() override
    {
        FakeGlesTest::SetUp();
        GetGlesCaps().isLevel2Plus = false;
        StartCaching();
    }

    DataBufferGLES* Pooled(BufferManagerGLES& manager, int32_t size, int32_t usage)
    {
        DataBufferGLES* buffer = manager.AcquireBuffer(size, usage, false);
        buffer->Release();
        return buffer;
    }
};
} // namespace

TEST_F(BufferManagerTest, AcquireTakesTheSmallestFittingBufferBelowOneAndAHalfTimes)
{
    BufferManagerGLES& manager = GetBufferManagerGLES();
    Pooled(manager, 900, 1);
    DataBufferGLES* middle = Pooled(manager, 1400, 1);
    Pooled(manager, 1600, 1);
    ASSERT_EQ(3u, manager.GetPooledCount(1));
    EXPECT_EQ(middle, manager.AcquireBuffer(1000, 1, false));
    EXPECT_EQ(1400, middle->GetSize());
    middle->Release();

    ReleaseBufferManagerGLES();
    BufferManagerGLES& fresh = GetBufferManagerGLES();
    DataBufferGLES* big = Pooled(fresh, 1500, 1);
    DataBufferGLES* made = fresh.AcquireBuffer(1000, 1, false);
    EXPECT_NE(big, made);
    EXPECT_EQ(1000, made->GetSize());
    // Another usage never shares the pool.
    DataBufferGLES* index = fresh.AcquireBuffer(1500, 4, false);
    EXPECT_NE(big, index);
    made->Release();
    index->Release();
}

TEST_F(BufferManagerTest, ReleasedBufferInUseWaitsForItsFrameWithoutFences)
{
    BufferManagerGLES& manager = GetBufferManagerGLES();
    while (manager.GetCurrentFrame() < 10)
        manager.AdvanceFrame();
    DataBufferGLES* buffer = manager.AcquireBuffer(256, 1, false);
    buffer->RecordUse();
    buffer->Release();
    EXPECT_EQ(1u, manager.GetPendingCount());
    while (manager.GetCompletedFrame() < 10)
    {
        EXPECT_EQ(1u, manager.GetPendingCount()) << manager.GetCompletedFrame();
        manager.AdvanceFrame();
    }
    EXPECT_EQ(0u, manager.GetPendingCount());
    EXPECT_EQ(1u, manager.GetPooledCount(1));
    EXPECT_EQ(0u, fake.Count("glFenceSync"));
}

TEST_F(BufferManagerTest, ReleasedBufferWaitsForTheFenceOfItsFrame)
{
    GetGlesCaps().isLevel2Plus = true;
    BufferManagerGLES& manager = GetBufferManagerGLES();
    fake.clientWaitResult = GL_TIMEOUT_EXPIRED;
    DataBufferGLES* buffer = manager.AcquireBuffer(256, 1, false);
    buffer->RecordUse();
    const uint32_t usedIn = manager.GetCurrentFrame();
    buffer->Release();
    for (int i = 0; i < 8; ++i)
        manager.AdvanceFrame();
    EXPECT_EQ(1u, manager.GetPendingCount());
    EXPECT_EQ(8u, manager.GetFenceCount());
    fake.clientWaitResult = GL_ALREADY_SIGNALED;
    manager.AdvanceFrame();
    EXPECT_EQ(manager.GetCurrentFrame() - 2, manager.GetCompletedFrame());
    EXPECT_GE(manager.GetCompletedFrame(), usedIn);
    EXPECT_EQ(0u, manager.GetPendingCount());
    EXPECT_EQ(1u, manager.GetFenceCount());
    EXPECT_EQ(8u, fake.Count("glDeleteSync"));
}

TEST_F(BufferManagerTest, NoBufferIsRefilledWhileTheGpuMayStillReadIt)
{
    // A vertex buffer acquired, filled, drawn and released every frame while the GPU falls behind
    // and catches up (with fences: the frames it has finished when each frame ends; without: a
    // fixed lag). A buffer handed out again must have been last read in a finished frame.
    struct Case
    {
        bool fences;
        const char* gpu; // per frame: '.' still behind, 'x' has finished every earlier frame
    };
    const Case cases[] = {
        {true, "xxxxxxxxxxxx"},
        {true, "x....x..x...x.x"},
        {true, "......x......."},
        {false, "............"},
    };
    for (const Case& test : cases)
    {
        ReleaseBufferManagerGLES();
        GetGlesCaps().isLevel2Plus = test.fences;
        BufferManagerGLES& manager = GetBufferManagerGLES();
        std::map<DataBufferGLES*, uint32_t> lastRead;
        std::set<DataBufferGLES*> reused;
        uint32_t finished = 0; // the last frame the GPU has finished
        const std::vector<uint8_t> data(4096, 0x5A);
        for (const char* gpu = test.gpu; *gpu != 0; ++gpu)
        {
            const uint32_t frame = manager.GetCurrentFrame();
            DataBufferGLES* buffer = manager.AcquireBuffer(4096, kGlesUsageVertexDynamic, false);
            const auto read = lastRead.find(buffer);
            if (read != lastRead.end())
            {
                EXPECT_LE(read->second, test.fences ? finished : frame - 4) << test.gpu << " frame " << frame;
                reused.insert(buffer);
            }
            buffer->Upload(0, 4096, data.data());
            buffer->RecordUse();
            lastRead[buffer] = frame;
            buffer->Release();
            if (*gpu == 'x')
                finished = frame - 1; // the fences of the earlier frames have all signalled
            fake.clientWaitResult = *gpu == 'x' ? GL_ALREADY_SIGNALED : GL_TIMEOUT_EXPIRED;
            manager.AdvanceFrame();
        }
        // Buffers do come back once their frames are finished.
        EXPECT_FALSE(reused.empty()) << test.gpu;
    }
    fake.clientWaitResult = GL_ALREADY_SIGNALED;
}

TEST_F(BufferManagerTest, IdleSmallBufferIsTrimmedAfterFiftyNineFrames)
{
    BufferManagerGLES& manager = GetBufferManagerGLES();
    while (manager.GetCurrentFrame() < 100)
        manager.AdvanceFrame();
    DataBufferGLES* small = manager.AcquireBuffer(64, 1, false);
    small->Recreate(64, nullptr);
    small->RecordUse();
    small->Release();
    while (manager.GetCurrentFrame() < 150)
        manager.AdvanceFrame();
    EXPECT_EQ(1u, manager.GetPooledCount(1));
    EXPECT_EQ(0u, fake.Count("glDeleteBuffers"));
    while (manager.GetCurrentFrame() < 160)
        manager.AdvanceFrame();
    EXPECT_EQ(0u, manager.GetPooledCount(1));
    EXPECT_EQ(1u, fake.Count("glDeleteBuffers"));

    // A large buffer stays only nine idle frames: used in 162, kept by the trim of 170 (8
    // idle), gone in the trim of 180.
    while (manager.GetCurrentFrame() < 162)
        manager.AdvanceFrame();
    DataBufferGLES* large = manager.AcquireBuffer(300000, 1, false);
    large->RecordUse();
    large->Release();
    while (manager.GetCurrentFrame() < 170)
        manager.AdvanceFrame();
    EXPECT_EQ(1u, manager.GetPooledCount(1));
    while (manager.GetCurrentFrame() < 180)
        manager.AdvanceFrame();
    EXPECT_EQ(0u, manager.GetPooledCount(1));
}

TEST_F(BufferManagerTest, UploadOfTheWholeNewBufferIsOneBufferData)
{
    BufferManagerGLES& manager = GetBufferManagerGLES();
    DataBufferGLES* buffer = manager.AcquireBuffer(16, 1, false);
    manager.AdvanceFrame();
    const char data[16] = "fifteen chars!!";
    buffer->Upload(0, 16, data);
    EXPECT_EQ(1u, fake.Count("glBufferData"));
    EXPECT_EQ(0u, fake.Count("glBufferSubData"));
    EXPECT_EQ(0u, buffer->GetLastWriteFrame());
    buffer->Upload(4, 4, data);
    EXPECT_EQ(1u, fake.Count("glBufferSubData"));
    EXPECT_EQ(manager.GetCurrentFrame(), buffer->GetLastWriteFrame());

    manager.AdvanceFrame();
    buffer->Map(0, 16, GL_MAP_READ_BIT);
    buffer->Unmap();
    EXPECT_EQ(manager.GetCurrentFrame() - 1, buffer->GetLastWriteFrame());
    buffer->Map(0, 16, GL_MAP_WRITE_BIT);
    buffer->Unmap();
    EXPECT_EQ(manager.GetCurrentFrame(), buffer->GetLastWriteFrame());
    buffer->Release();
}

TEST_F(BufferManagerTest, DeletingABufferUnbindsItsBindingPointsFirst)
{
    uint32_t name = api.CreateBuffer(kGlesBufferArray, 64, nullptr, GL_STATIC_DRAW);
    api.BindUniformBuffer(5, name);
    api.BindUniformBuffer(6, 99);
    fake.Clear();
    api.DeleteBuffer(name);
    EXPECT_EQ((std::vector<std::string>{"glBindBuffer", "glBindBufferBase", "glDeleteBuffers"}), fake.Names());
    EXPECT_EQ(5.0, fake.CallsOf("glBindBufferBase")[0].args[1]);
    EXPECT_EQ(0.0, fake.CallsOf("glBindBufferBase")[0].args[2]);
    EXPECT_EQ(kGlesNoObject, name);
    // The next bind of a reused name is a real call.
    fake.Clear();
    api.BindUniformBuffer(5, 0);
    EXPECT_EQ(0u, fake.Count("glBindBufferBase"));
}

TEST_F(BufferManagerTest, UsageAboveTenIsReportedAndGetsNoTarget)
{
    testing::internal::CaptureStdout();
    DataBufferGLES buffer(GetBufferManagerGLES(), 64, 11, false);
    EXPECT_EQ("ERROR: Invalid DataBufferGLES usage: 11", testing::internal::GetCapturedStdout());
    EXPECT_EQ(uint32_t(GL_DYNAMIC_DRAW), buffer.GetUsageHint());
    EXPECT_EQ(0u, buffer.GetName());
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(BufferManagerTest, ConstantBuffersAreKeyedByIdentifierAndSize)
{
    ConstantBuffersGLES constants;
    constants.Update(3, 64, nullptr);
    constants.Update(3, 128, nullptr);
    EXPECT_EQ(2u, constants.GetCount());
    EXPECT_EQ(0, constants.Find(3, -1, 64));
    EXPECT_EQ(1, constants.Find(3, 2, 128));
    EXPECT_EQ(-1, constants.Find(4, 2, 64));
    EXPECT_EQ(-1, constants.GetEntry(0).bindingPoint);
    EXPECT_EQ(2, constants.GetEntry(1).bindingPoint);
    constants.Find(3, -1, 128);
    EXPECT_EQ(2, constants.GetEntry(1).bindingPoint);
    constants.Clear();
}

TEST_F(BufferManagerTest, UnchangedValuesStayCleanAndCommitOnlyBinds)
{
    ConstantBuffersGLES constants;
    const float values[4] = {1, 2, 3, 4};
    constants.Update(1, 64, nullptr);
    const int32_t index = constants.Find(1, 0, 64);
    constants.SetData(index, 0, values, 16);
    constants.Commit();
    EXPECT_EQ(1u, fake.Count("glBufferData"));
    fake.Clear();
    constants.SetData(index, 0, values, 16);
    constants.SetData(index, 0, values, 4);
    EXPECT_EQ(0, constants.GetEntry(index).dirty);
    api.BindUniformBuffer(0, 0);
    fake.Clear();
    constants.Commit();
    EXPECT_EQ((std::vector<std::string>{"glBindBufferBase"}), fake.Names());
    constants.Clear();
}

TEST_F(BufferManagerTest, DirtyBufferInUseIsCommittedIntoAnotherOne)
{
    ConstantBuffersGLES constants;
    constants.Update(1, 64, nullptr);
    const int32_t index = constants.Find(1, 0, 64);
    constants.Commit();
    DataBufferGLES* first = constants.GetEntry(index).buffer;
    constants.RecordUse();
    ASSERT_TRUE(first->IsInUse());
    const float value = 5.0f;
    constants.SetData(index, 8, &value, 4);
    constants.Commit();
    EXPECT_NE(first, constants.GetEntry(index).buffer);
    EXPECT_EQ(1u, GetBufferManagerGLES().GetPendingCount());
    constants.Clear();
}

TEST_F(MesaGlesTest, BufferReleasedInUseWaitsForARealFence)
{
    BufferManagerGLES& manager = GetBufferManagerGLES();
    DataBufferGLES* buffer = manager.AcquireBuffer(4096, kGlesUsageVertexDynamic, true);
    EXPECT_NE(0u, buffer->GetName());
    std::vector<uint8_t> data(4096, 7);
    buffer->Upload(0, 4096, data.data());
    buffer->RecordUse();
    buffer->Release();
    EXPECT_EQ(1u, manager.GetPendingCount());
    manager.AdvanceFrame(); // inserts the fence of the use frame
    api->Submit(1);         // the GPU finishes everything
    manager.AdvanceFrame(); // sees the fence signalled
    EXPECT_EQ(0u, manager.GetPendingCount());
    EXPECT_EQ(1u, manager.GetPooledCount(kGlesUsageVertexDynamic));
    DataBufferGLES* again = manager.AcquireBuffer(4000, kGlesUsageVertexDynamic, false);
    EXPECT_EQ(buffer, again);
    again->Release();
    EXPECT_TRUE(api->CheckErrors("buffers", __FILE__, __LINE__));
}

TEST_F(MesaGlesTest, ClearedBufferReadsBackZeroAndCopiesCarryData)
{
    BufferManagerGLES& manager = GetBufferManagerGLES();
    DataBufferGLES* source = manager.AcquireBuffer(64, kGlesUsageCompute, false);
    std::vector<uint8_t> bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i + 1);
    source->Upload(0, 64, bytes.data());
    DataBufferGLES* target = manager.AcquireBuffer(64, kGlesUsageCompute, true);
    const uint8_t* zeros = static_cast<const uint8_t*>(target->Map(0, 64, GL_MAP_READ_BIT));
    ASSERT_NE(nullptr, zeros);
    EXPECT_EQ(std::vector<uint8_t>(64, 0), std::vector<uint8_t>(zeros, zeros + 64));
    target->Unmap();
    target->CopySubData(*source, 16, 0, 32);
    const uint8_t* copied = static_cast<const uint8_t*>(target->Map(0, 32, GL_MAP_READ_BIT));
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 48), std::vector<uint8_t>(copied, copied + 32));
    target->Unmap();
    source->Release();
    target->Release();
    EXPECT_TRUE(api->CheckErrors("copies", __FILE__, __LINE__));
}
