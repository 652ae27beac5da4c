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
    std::function<void()> m_MixToClock;

private:
    struct Stream;
    mutable std::mutex m_StreamLock;
    std::vector<std::unique_ptr<Stream>> m_Streams;
    uint64_t m_Frames = 0;
};

void SetCurrentDevice(OutputBackend* device);
} // namespace audiokit::detail
