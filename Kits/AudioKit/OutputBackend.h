#pragma once
// The devices behind audiokit::OutputDevice: null, WAV file and SDL2, and the streams other
// clients add to the mix.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kits/AudioKit/AudioKit.h"
#include "Kits/AudioKit/Output.h"

namespace audiokit::detail
{
// Holds the master sum under full scale: eight splashes landing together add up to several
// times full scale, which a 16-bit file or a float device would otherwise clip. Below the
// ceiling the mix passes untouched; a frame above it lowers the gain at once to just what
// keeps it at the ceiling (no look-ahead, so the mix's timing stays as it was), and the gain
// then recovers towards 1 over about a tenth of a second. Non-finite samples become silence.
class MasterLimiter
{
public:
    static constexpr float kCeiling = 0.98f; // about -0.18 dBFS
    static constexpr float kReleaseSeconds = 0.1f;

    void reset(int rate);
    void process(float* stereo, unsigned frames);
    float gain() const { return m_Gain; }

private:
    float m_Gain = 1.0f;
    float m_Release = 1.0f; // the share of the way back to 1 the gain makes each frame
};

class OutputBackend : public OutputDevice
{
public:
    ~OutputBackend() override;
    // The device for `type` (auto: the configured kind) at `rate`; null with `error` set.
    static std::unique_ptr<OutputBackend> Open(const OutputConfig& config, OutputType type, int driver, int rate,
                                               unsigned blockFrames, Result* error);

    // Drivers of the configured kind, before init: none for null, one for WAV, SDL's playback
    // devices.
    static int DriverCount(const OutputConfig& config);
    static std::string DriverName(const OutputConfig& config, int index);
    static GUID GuidFromName(const std::string& name);

    // The mixer's side: block after block of interleaved stereo frames.
    void deliver(float* stereo, unsigned frames);
    // Real pacing: returns when the device wants the next block (false when it has stopped).
    virtual bool waitForRoom(unsigned blockFrames) = 0;
    // Whether nobody hears what the device is given (the null device).
    virtual bool discardsMix() const { return false; }
    virtual void close() = 0;

    OutputStream* OpenStream(int channels, int rate) override;
    void CloseStream(OutputStream* stream) override;
    uint64_t FramesMixed() const override;
    int SampleRate() const override { return m_Rate; }
    void MixToClock() override
    {
        if (m_MixToClock)
            m_MixToClock();
    }
    // Set by the system that mixes into this device (lockstep only).
    void setMixToClock(std::function<void()> mix) { m_MixToClock = std::move(mix); }

protected:
    virtual void write(const float* stereo, unsigned frames) = 0;
    int m_Rate = 0;
    MasterLimiter m_Limiter;
    std::function<void()> m_MixToClock;

private:
    struct Stream;
    mutable std::mutex m_StreamLock;
    std::vector<std::unique_ptr<Stream>> m_Streams;
    uint64_t m_Frames = 0;
    int m_LimiterRate = -1;
};

void SetCurrentDevice(OutputBackend* device);
} // namespace audiokit::detail
