#pragma once
// Where a system's mix goes and how the mixer is paced. The host sets the configuration once,
// before System::init; every system initialised afterwards opens its device from it.
//
//     audiokit::OutputConfig config;
//     config.kind = audiokit::OutputKind::Wav;
//     config.wavPath = "run.wav";
//     config.pacing = audiokit::Pacing::Lockstep;       // mix exactly what the clock has passed
//     config.clockTicks = [] { return clock.nowTicks(); };
//     config.ticksPerSecond = plat::Clock::kTicksPerSecond;
//     audiokit::SetOutputConfig(config);
//
// Kinds: Null (no drivers; the mix is discarded, paced by a timer), Wav (one driver; 16-bit or
// float stereo at the software rate, the whole run or a window of it; the header is rewritten
// every second and at close), Sdl (SDL2's playback devices as drivers).
// Pacing: Real (the device, or a timer, asks for blocks as time passes) or Lockstep (each
// System::update mixes exactly the blocks the given clock has passed since init, and close mixes
// the last part block, so a lockstep WAV depends on the frame times only; the null device's
// blocks are mixed on the updating thread, which waits for them anyway). The mixer so runs up
// to a block behind the clock; a channel played or resumed starts at the clock's frame of that
// moment, not at the first frame of the block still to be mixed.
//
// A second client (a movie player, say) adds its own PCM to the running device's mix on the
// same clock through OutputDevice::OpenStream.

#include <cstdint>
#include <functional>
#include <string>

namespace audiokit
{
enum class OutputKind
{
    Null,
    Wav,
    Sdl,
};

enum class Pacing
{
    Real,
    Lockstep,
};

struct OutputConfig
{
    OutputKind kind = OutputKind::Null;
    std::string wavPath;       // Wav: the file written
    bool wavFloat = false;     // Wav: 32-bit float samples instead of 16-bit
    double windowFrom = 0;     // Wav: seconds of mix skipped before writing starts
    double windowSeconds = -1; // Wav: seconds written; below 0 the whole run
    Pacing pacing = Pacing::Real;
    // Lockstep: the clock that paces the mixer, in ticks of ticksPerSecond.
    std::function<int64_t()> clockTicks;
    int64_t ticksPerSecond = 1;
};

void SetOutputConfig(const OutputConfig& config);
OutputConfig GetOutputConfig();

// Told whenever an initialised system finds its device list changed (besides that system's own
// callback), from the thread that updates it: for a client that follows the audio route, a movie
// player say. One listener; null removes it. Thread-safe.
void SetDeviceListChangedListener(std::function<void()> listener);
void NotifyDeviceListChanged();

// Stereo PCM added to a device's mix. write copies what fits in the stream's buffer (about two
// seconds) and answers the frames taken; the mixer takes them at the device's rate, so a client
// keeps the buffer topped up from its own thread.
class OutputStream
{
public:
    virtual ~OutputStream() = default;
    // Interleaved frames of the channel count and rate given to OpenStream.
    virtual int write(const float* frames, int frameCount) = 0;
    // Frames written but not yet mixed.
    virtual int queued() const = 0;
    // The device clock (frames mixed since the device opened) when the next written frame plays.
    virtual uint64_t nextFramePlaysAt() const = 0;
};

class OutputDevice
{
public:
    // The device of the initialised system, or null.
    static OutputDevice* Current();

    // A stream of `channels` (1 or 2) at `rate` frames per second; null when the arguments are
    // out of range. The stream lives until CloseStream or the device closes.
    virtual OutputStream* OpenStream(int channels, int rate) = 0;
    virtual void CloseStream(OutputStream* stream) = 0;
    // Frames mixed since the device opened.
    virtual uint64_t FramesMixed() const = 0;
    virtual int SampleRate() const = 0;
    // Lockstep: mixes the whole blocks the pacing clock has passed, as System::update does, for a
    // client that keeps time while no update runs (a movie shown over the paused engine). Real
    // pacing: nothing. Not from the mixer's own thread.
    virtual void MixToClock() = 0;

protected:
    virtual ~OutputDevice() = default;
};
} // namespace audiokit
