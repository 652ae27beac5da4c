#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <algorithm>

#include "Kits/SystemShell/Foundation/Clock.h"

namespace
{
plat::Clock* s_Clock = nullptr;

double NowSeconds()
{
    return (s_Clock != nullptr ? *s_Clock : plat::Clock::shared()).now();
}
} // namespace

GfxDeviceStats::GfxDeviceStats() = default;

void GfxDeviceStats::SetClock(plat::Clock* clock)
{
    s_Clock = clock;
}

void GfxDeviceStats::SetScreenParams(int32_t width, int32_t height, int32_t perSampleBytesA, int32_t onceBytes,
                                     int32_t perSampleBytesB, int32_t samples)
{
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    if (perSampleBytesA >= 0)
        m_ScreenPerSampleBytesA = perSampleBytesA;
    if (onceBytes >= 0)
        m_ScreenOnceBytes = onceBytes;
    if (perSampleBytesB >= 0)
        m_ScreenPerSampleBytesB = perSampleBytesB;
    if (samples >= 0)
        m_ScreenSamples = samples;
    const int64_t perPixel = static_cast<int64_t>(m_ScreenOnceBytes) +
                             static_cast<int64_t>(std::max(m_ScreenSamples, 1)) *
                                 (static_cast<int64_t>(m_ScreenPerSampleBytesA) + m_ScreenPerSampleBytesB);
    m_ScreenBytes = static_cast<int32_t>(static_cast<int64_t>(width) * height * perPixel);
}

void GfxDeviceStats::ResetFrame()
{
    m_Draw = DrawStats();
    const float renderTime = m_Client.renderTime;
    m_Client = ClientStats();
    m_Client.renderTime = renderTime;
}

void GfxDeviceStats::BeginTimedSpan()
{
    m_InsideSpan = true;
    m_SpanStart = NowSeconds();
}

void GfxDeviceStats::EndTimedSpan()
{
    m_InsideSpan = false;
    const double elapsed = NowSeconds() - m_SpanStart;
    m_Client.renderTime = static_cast<float>(static_cast<double>(m_Client.renderTime) + elapsed);
}
