#pragma once
// GfxDeviceStats: one frame's rendering counters, the screen figures and the rendering time of a
// device. Every device holds the current record and a saved copy; the back ends count draws and
// uploads, the base device set-pass calls and dynamic batches, and the player loop resets the
// counters once per frame.
//
//     GfxDeviceStats& stats = device.GetFrameStats();
//     stats.SetScreenParams(1024, 768, 4, 4, 4, 4);   // 28,311,552 screen bytes
//     device.BeginFrameStats(); ... device.EndFrameStats();   // adds the span to renderTime
//
// Times come from the monotonic clock (plat::Clock::shared() unless a test sets one).
// A record belongs to the thread that drives its device.

#include <cstdint>

namespace plat
{
class Clock;
}

class GfxDeviceStats
{
public:
    // Counters of the device that draws, cleared and copied as a group.
    struct DrawStats
    {
        uint64_t renderTargetSwitches;
        uint64_t uploadedBufferBytes;
        uint64_t uploadedBufferCount;
        uint32_t bufferUploads;
        int32_t calls;
        int32_t draws;
        int32_t triangles;
        int32_t primitives;
        int32_t vertices;
        int32_t batches;
        int32_t batchedCalls;
        int32_t batchedTriangles;
        int32_t batchedVertices;
        int32_t staticBatches;
        int32_t staticBatchedCalls;
        int32_t staticBatchedTriangles;
        int32_t staticBatchedVertices;
        int32_t textureUploads;
        int32_t setPassCalls;
        uint64_t dynamicBatchingTicks;
        uint64_t extra[8];
    };

    // Counters kept by the main thread's device.
    struct ClientStats
    {
        int32_t commandCount;
        uint64_t commandBytes;
        uint64_t waitTicks;
        float renderTime; // seconds, summed over BeginFrameStats/EndFrameStats spans
    };

    GfxDeviceStats();
    virtual ~GfxDeviceStats() = default;

    // Stores width and height; each other figure only when it is not negative. Then
    // screenBytes = width x height x (onceBytes + max(samples, 1) x (perSampleA + perSampleB)).
    virtual void SetScreenParams(int32_t width, int32_t height, int32_t perSampleBytesA, int32_t onceBytes,
                                 int32_t perSampleBytesB, int32_t samples);

    // Zeroes the draw counters (the trailing value kept) and the client counters except the
    // rendering time; the screen figures stay.
    void ResetFrame();
    void BeginTimedSpan();
    void EndTimedSpan();
    void CopyDrawStats(const GfxDeviceStats& other)
    {
        m_Draw = other.m_Draw;
        m_TrailingValue = other.m_TrailingValue;
    }
    void CopyClientStats(const GfxDeviceStats& other) { m_Client = other.m_Client; }
    void ClearClientStats() { m_Client = ClientStats(); }

    DrawStats& GetDrawStats() { return m_Draw; }
    const DrawStats& GetDrawStats() const { return m_Draw; }
    ClientStats& GetClientStats() { return m_Client; }
    const ClientStats& GetClientStats() const { return m_Client; }

    int32_t GetScreenWidth() const { return m_ScreenWidth; }
    int32_t GetScreenHeight() const { return m_ScreenHeight; }
    int32_t GetScreenSamples() const { return m_ScreenSamples; }
    int32_t GetScreenBytes() const { return m_ScreenBytes; }
    int64_t GetRenderTextureBytes() const { return m_RenderTextureBytes; }
    // The render-texture module adds a texture's surface bytes at creation, subtracts at release.
    void ChangeRenderTextureBytes(int64_t delta) { m_RenderTextureBytes += delta; }
    bool IsInsideSpan() const { return m_InsideSpan; }

    // The clock spans are timed with (null: the process clock). Tests drive a virtual one.
    static void SetClock(plat::Clock* clock);

private:
    DrawStats m_Draw{};
    // Copied with the draw counters, never reset.
    uint32_t m_TrailingValue = 0;
    ClientStats m_Client{};

    int32_t m_ScreenWidth = 64;
    int32_t m_ScreenHeight = 64;
    int32_t m_ScreenOnceBytes = 4;
    int32_t m_ScreenPerSampleBytesA = 4;
    int32_t m_ScreenPerSampleBytesB = 4;
    int32_t m_ScreenSamples = 0;
    int32_t m_ScreenBytes = 64 * 64 * (4 + 1 * (4 + 4));
    int64_t m_RenderTextureBytes = 0;

    double m_SpanStart = 0.0;
    bool m_InsideSpan = false;
};
