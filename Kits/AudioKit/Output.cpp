// The output devices: null (a timer), a WAV file, SDL2 audio; and the streams of other clients.
#include "Kits/AudioKit/OutputBackend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace audiokit
{
namespace
{
std::mutex g_ConfigLock;
OutputConfig g_Config;
std::atomic<detail::OutputBackend*> g_Current{nullptr};
} // namespace

void SetOutputConfig(const OutputConfig& config)
{
    std::lock_guard<std::mutex> guard(g_ConfigLock);
    g_Config = config;
}

OutputConfig GetOutputConfig()
{
    std::lock_guard<std::mutex> guard(g_ConfigLock);
    return g_Config;
}

namespace
{
std::mutex s_ListenerLock;
std::function<void()> s_DeviceListListener;
} // namespace

void SetDeviceListChangedListener(std::function<void()> listener)
{
    std::lock_guard<std::mutex> guard(s_ListenerLock);
    s_DeviceListListener = std::move(listener);
}

void NotifyDeviceListChanged()
{
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> guard(s_ListenerLock);
        listener = s_DeviceListListener;
    }
    if (listener)
        listener();
}

OutputDevice* OutputDevice::Current()
{
    return g_Current.load();
}

namespace detail
{
void SetCurrentDevice(OutputBackend* device)
{
    g_Current.store(device);
}

// ---------------------------------------------------------------------------------------------
// Streams
struct OutputBackend::Stream : OutputStream
{
    OutputBackend* device = nullptr;
    int channels = 2;
    int rate = 0;
    std::vector<float> ring; // stereo frames at the stream's rate
    size_t readPos = 0, count = 0;
    double phase = 0; // fractional read position for rate conversion
    uint64_t consumedAtDevice = 0;

    int write(const float* frames, int frameCount) override
    {
        std::lock_guard<std::mutex> guard(device->m_StreamLock);
        size_t capacity = ring.size() / 2;
        int taken = 0;
        for (; taken < frameCount && count < capacity; ++taken)
        {
            size_t w = (readPos + count) % capacity;
            float l = frames[taken * channels];
            float r = channels == 2 ? frames[taken * channels + 1] : l;
            ring[w * 2] = std::isfinite(l) ? l : 0.0f;
            ring[w * 2 + 1] = std::isfinite(r) ? r : 0.0f;
            ++count;
        }
        return taken;
    }
    int queued() const override
    {
        std::lock_guard<std::mutex> guard(device->m_StreamLock);
        return static_cast<int>(count);
    }
    uint64_t nextFramePlaysAt() const override
    {
        std::lock_guard<std::mutex> guard(device->m_StreamLock);
        double deviceFrames = static_cast<double>(count) * device->m_Rate / rate;
        return device->m_Frames + static_cast<uint64_t>(deviceFrames);
    }
};

OutputBackend::~OutputBackend() = default;

OutputStream* OutputBackend::OpenStream(int channels, int rate)
{
    if (channels < 1 || channels > 2 || rate < 8000 || rate > 192000)
        return nullptr;
    auto stream = std::make_unique<Stream>();
    stream->device = this;
    stream->channels = channels;
    stream->rate = rate;
    stream->ring.assign(static_cast<size_t>(rate) * 2 * 2, 0.0f);
    std::lock_guard<std::mutex> guard(m_StreamLock);
    m_Streams.push_back(std::move(stream));
    return m_Streams.back().get();
}

void OutputBackend::CloseStream(OutputStream* stream)
{
    std::lock_guard<std::mutex> guard(m_StreamLock);
    m_Streams.erase(std::remove_if(m_Streams.begin(), m_Streams.end(),
                                   [stream](const std::unique_ptr<Stream>& s) { return s.get() == stream; }),
                    m_Streams.end());
}

uint64_t OutputBackend::FramesMixed() const
{
    std::lock_guard<std::mutex> guard(m_StreamLock);
    return m_Frames;
}

void OutputBackend::deliver(float* stereo, unsigned frames)
{
    {
        std::lock_guard<std::mutex> guard(m_StreamLock);
        for (auto& s : m_Streams)
        {
            size_t capacity = s->ring.size() / 2;
            double step = static_cast<double>(s->rate) / m_Rate;
            for (unsigned i = 0; i < frames && s->count > 1; ++i)
            {
                size_t a = s->readPos, b = (s->readPos + 1) % capacity;
                float t = static_cast<float>(s->phase);
                stereo[i * 2] += s->ring[a * 2] + (s->ring[b * 2] - s->ring[a * 2]) * t;
                stereo[i * 2 + 1] += s->ring[a * 2 + 1] + (s->ring[b * 2 + 1] - s->ring[a * 2 + 1]) * t;
                s->phase += step;
                while (s->phase >= 1.0 && s->count > 1)
                {
                    s->phase -= 1.0;
                    s->readPos = (s->readPos + 1) % capacity;
                    --s->count;
                }
            }
        }
        m_Frames += frames;
    }
    if (m_LimiterRate != m_Rate)
    {
        m_Limiter.reset(m_Rate);
        m_LimiterRate = m_Rate;
    }
    m_Limiter.process(stereo, frames);
    write(stereo, frames);
}

void MasterLimiter::reset(int rate)
{
    m_Gain = 1.0f;
    m_Release = rate > 0 ? 1.0f - std::exp(-1.0f / (kReleaseSeconds * static_cast<float>(rate))) : 1.0f;
}

void MasterLimiter::process(float* stereo, unsigned frames)
{
    for (unsigned i = 0; i < frames; ++i)
    {
        float& l = stereo[i * 2];
        float& r = stereo[i * 2 + 1];
        if (!std::isfinite(l))
            l = 0.0f;
        if (!std::isfinite(r))
            r = 0.0f;
        if (m_Gain < 1.0f)
            m_Gain = std::min(1.0f, m_Gain + (1.0f - m_Gain) * m_Release);
        const float peak = std::max(std::fabs(l), std::fabs(r));
        if (peak * m_Gain > kCeiling)
            m_Gain = kCeiling / peak;
        if (m_Gain < 1.0f)
        {
            l *= m_Gain;
            r *= m_Gain;
        }
    }
}

namespace
{
// Sleeps to absolute deadlines so that block after block does not drift.
class BlockTimer
{
public:
    void start() { clock_gettime(CLOCK_MONOTONIC, &m_Origin); }
    void waitFor(uint64_t frame, int rate)
    {
        uint64_t ns = frame * 1000000000ull / static_cast<uint64_t>(rate);
        timespec deadline = m_Origin;
        uint64_t total = static_cast<uint64_t>(deadline.tv_nsec) + ns % 1000000000ull;
        deadline.tv_sec += static_cast<time_t>(ns / 1000000000ull + total / 1000000000ull);
        deadline.tv_nsec = static_cast<long>(total % 1000000000ull);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0)
        {
        }
    }

private:
    timespec m_Origin{};
};

class NullBackend : public OutputBackend
{
public:
    explicit NullBackend(int rate)
    {
        m_Rate = rate;
        m_Timer.start();
    }
    bool waitForRoom(unsigned blockFrames) override
    {
        // One block ahead of the timer, as a device with a two-block buffer would be.
        if (m_Written > blockFrames)
            m_Timer.waitFor(m_Written - blockFrames, m_Rate);
        return true;
    }
    void close() override {}
    bool discardsMix() const override { return true; }

protected:
    void write(const float*, unsigned frames) override { m_Written += frames; }

private:
    BlockTimer m_Timer;
    uint64_t m_Written = 0;
};

void PutLE(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

class WavBackend : public NullBackend
{
public:
    WavBackend(int rate, const OutputConfig& config) : NullBackend(rate), m_Float(config.wavFloat)
    {
        if (config.windowFrom > 0 && std::isfinite(config.windowFrom))
            m_SkipFrames = static_cast<uint64_t>(std::llround(config.windowFrom * rate));
        if (config.windowSeconds >= 0 && std::isfinite(config.windowSeconds))
            m_LimitFrames = static_cast<uint64_t>(std::llround(config.windowSeconds * rate));
    }
    ~WavBackend() override { close(); }
    bool discardsMix() const override { return false; }
    bool open(const std::string& path)
    {
        m_File = std::fopen(path.c_str(), "wb");
        if (!m_File)
            return false;
        writeHeader();
        return true;
    }
    void close() override
    {
        if (!m_File)
            return;
        writeHeader();
        std::fclose(m_File);
        m_File = nullptr;
    }

protected:
    void write(const float* stereo, unsigned frames) override
    {
        NullBackend::write(stereo, frames);
        if (!m_File)
            return;
        unsigned first = 0;
        if (m_Seen < m_SkipFrames)
            first = static_cast<unsigned>(std::min<uint64_t>(frames, m_SkipFrames - m_Seen));
        m_Seen += frames;
        unsigned count = frames - first;
        if (m_LimitFrames != UINT64_MAX)
            count =
                static_cast<unsigned>(std::min<uint64_t>(count, m_LimitFrames - std::min(m_LimitFrames, m_DataFrames)));
        if (count == 0)
            return;
        const float* src = stereo + first * 2;
        if (m_Float)
        {
            std::fwrite(src, sizeof(float), count * 2, m_File);
        }
        else
        {
            m_Pcm.resize(count * 2);
            for (unsigned i = 0; i < count * 2; ++i)
            {
                float v = std::max(-1.0f, std::min(1.0f, src[i]));
                m_Pcm[i] = static_cast<int16_t>(std::lrint(v * 32767.0f));
            }
            std::fwrite(m_Pcm.data(), sizeof(int16_t), m_Pcm.size(), m_File);
        }
        uint64_t before = m_DataFrames / static_cast<uint64_t>(m_Rate);
        m_DataFrames += count;
        if (m_DataFrames / static_cast<uint64_t>(m_Rate) != before)
            writeHeader();
    }

private:
    // The header with the sizes written so far; the file stays readable while it grows.
    void writeHeader()
    {
        uint8_t h[58] = {};
        int bytesPerSample = m_Float ? 4 : 2;
        uint32_t fmtSize = m_Float ? 18 : 16;
        uint32_t dataBytes = static_cast<uint32_t>(std::min<uint64_t>(m_DataFrames * 2 * bytesPerSample, 0xffffffc0u));
        uint32_t headerBytes = 20 + fmtSize + 8;
        std::memcpy(h, "RIFF", 4);
        PutLE(h + 4, headerBytes - 8 + dataBytes, 4);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        PutLE(h + 16, fmtSize, 4);
        PutLE(h + 20, m_Float ? 3 : 1, 2);
        PutLE(h + 22, 2, 2);
        PutLE(h + 24, static_cast<uint32_t>(m_Rate), 4);
        PutLE(h + 28, static_cast<uint32_t>(m_Rate * 2 * bytesPerSample), 4);
        PutLE(h + 32, static_cast<uint32_t>(2 * bytesPerSample), 2);
        PutLE(h + 34, static_cast<uint32_t>(bytesPerSample * 8), 2);
        uint8_t* data = h + 20 + fmtSize;
        std::memcpy(data, "data", 4);
        PutLE(data + 4, dataBytes, 4);
        long end = std::ftell(m_File);
        std::fseek(m_File, 0, SEEK_SET);
        std::fwrite(h, 1, headerBytes, m_File);
        if (end > static_cast<long>(headerBytes))
            std::fseek(m_File, end, SEEK_SET);
        std::fflush(m_File);
    }

    bool m_Float;
    FILE* m_File = nullptr;
    uint64_t m_SkipFrames = 0;
    uint64_t m_LimitFrames = UINT64_MAX;
    uint64_t m_Seen = 0;
    uint64_t m_DataFrames = 0;
    std::vector<int16_t> m_Pcm;
};

class SdlBackend : public OutputBackend
{
public:
    ~SdlBackend() override { close(); }
    bool open(int driver, int rate, unsigned blockFrames, bool lockstep)
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        m_Initialised = true;
        m_Rate = rate;
        m_Lockstep = lockstep;
        m_BlockBytes = blockFrames * 2 * sizeof(float);
        SDL_AudioSpec want{}, have{};
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = static_cast<Uint16>(std::min<unsigned>(blockFrames, 4096));
        const char* name = nullptr;
        if (driver > 0 && driver < SDL_GetNumAudioDevices(0))
            name = SDL_GetAudioDeviceName(driver, 0);
        m_Device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        return m_Device != 0;
    }
    bool waitForRoom(unsigned) override
    {
        // Two blocks queued ahead of the device.
        while (SDL_GetQueuedAudioSize(m_Device) > 2 * m_BlockBytes)
            SDL_Delay(2);
        return true;
    }
    void close() override
    {
        if (m_Device != 0)
        {
            // Let the device play what the mix has queued.
            for (int i = 0; i < 5000 && m_Started && SDL_GetQueuedAudioSize(m_Device) > 0; ++i)
                SDL_Delay(2);
            SDL_CloseAudioDevice(m_Device);
            m_Device = 0;
        }
        if (m_Initialised)
        {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            m_Initialised = false;
        }
    }

protected:
    void write(const float* stereo, unsigned frames) override
    {
        SDL_QueueAudio(m_Device, stereo, frames * 2 * sizeof(float));
        if (!m_Started)
        {
            SDL_PauseAudioDevice(m_Device, 0);
            m_Started = true;
        }
    }

private:
    SDL_AudioDeviceID m_Device = 0;
    unsigned m_BlockBytes = 0;
    bool m_Initialised = false;
    bool m_Started = false;
    bool m_Lockstep = false;
};
} // namespace

std::unique_ptr<OutputBackend> OutputBackend::Open(const OutputConfig& config, OutputType type, int driver, int rate,
                                                   unsigned blockFrames, Result* error)
{
    *error = kOK;
    if (type == kOutputNoSound)
        return std::make_unique<NullBackend>(rate);
    OutputKind kind = config.kind;
    if (type == kOutputWavWriter)
        kind = OutputKind::Wav;
    else if (type == kOutputSDL)
        kind = OutputKind::Sdl;
    switch (kind)
    {
        case OutputKind::Null: return std::make_unique<NullBackend>(rate);
        case OutputKind::Wav:
        {
            auto wav = std::make_unique<WavBackend>(rate, config);
            if (config.wavPath.empty() || !wav->open(config.wavPath))
            {
                *error = kErrOutputInit;
                return nullptr;
            }
            return wav;
        }
        case OutputKind::Sdl:
        {
            auto sdl = std::make_unique<SdlBackend>();
            if (!sdl->open(driver, rate, blockFrames, config.pacing == Pacing::Lockstep))
            {
                *error = kErrOutputInit;
                return nullptr;
            }
            return sdl;
        }
    }
    *error = kErrOutputInit;
    return nullptr;
}

int OutputBackend::DriverCount(const OutputConfig& config)
{
    switch (config.kind)
    {
        case OutputKind::Null: return 0;
        case OutputKind::Wav: return 1;
        case OutputKind::Sdl:
        {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
                return 0;
            int n = SDL_GetNumAudioDevices(0);
            // Some drivers (the disk writer, dummy) list no devices yet open a default one.
            if (n <= 0)
                n = 1;
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return n;
        }
    }
    return 0;
}

std::string OutputBackend::DriverName(const OutputConfig& config, int index)
{
    switch (config.kind)
    {
        case OutputKind::Null: return std::string();
        case OutputKind::Wav: return index == 0 ? "WAV file (" + config.wavPath + ")" : std::string();
        case OutputKind::Sdl:
        {
            std::string name;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
                return name;
            int n = SDL_GetNumAudioDevices(0);
            if (index >= 0 && index < n)
            {
                const char* s = SDL_GetAudioDeviceName(index, 0);
                name = s ? s : "";
            }
            else if (n <= 0 && index == 0)
            {
                const char* driver = SDL_GetCurrentAudioDriver();
                name = std::string("Default (") + (driver ? driver : "SDL") + ")";
            }
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return name;
        }
    }
    return std::string();
}

GUID OutputBackend::GuidFromName(const std::string& name)
{
    // Two FNV-1a passes with different offsets: stable across runs for the same device name.
    uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    for (unsigned char c : name)
    {
        a = (a ^ c) * 0x100000001b3ull;
        b = (b ^ c) * 0x100000001b3ull;
    }
    GUID g{};
    g.Data1 = static_cast<uint32_t>(a >> 32);
    g.Data2 = static_cast<uint16_t>(a >> 16);
    g.Data3 = static_cast<uint16_t>(a);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<uint8_t>(b >> (8 * i));
    return g;
}
} // namespace detail
} // namespace audiokit
