// Sounds: files read through the file hooks (libsndfile's virtual I/O over a window of them),
// raw PCM, the kit's sample bank; decoded samples, streams (the "AudioStream" thread) and
// non-blocking opens (the "AudioLoader" thread).
//
// [SECTION] Byte sources   [SECTION] Decoders   [SECTION] Streams   [SECTION] Opening
// [SECTION] Creation   [SECTION] Sound
//
// Sound files are outside data: every count, size, channel count and rate is checked against the
// bytes, and memory grows with what was really decoded, never with what a header claims.
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Kits/AudioKit/Internal.h"
#include "Kits/AudioKit/SampleBank.h"

namespace audiokit
{
using namespace detail;

namespace detail
{
// =============================================================================================
// [SECTION] Byte sources
namespace
{
struct Hooks
{
    FileOpenCallback open;
    FileCloseCallback close;
    FileReadCallback read;
    FileSeekCallback seek;
};

Result StdOpen(const char* name, int, unsigned* filesize, void** handle, void**)
{
    FILE* f = std::fopen(name, "rb");
    if (!f)
        return kErrFileNotFound;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    *filesize = size < 0 ? 0u : static_cast<unsigned>(std::min<long>(size, 0xffffffffL));
    *handle = f;
    return kOK;
}

Result StdClose(void* handle, void*)
{
    return std::fclose(static_cast<FILE*>(handle)) == 0 ? kOK : kErrFileBad;
}

Result StdRead(void* handle, void* buffer, unsigned size, unsigned* got, void*)
{
    size_t n = std::fread(buffer, 1, size, static_cast<FILE*>(handle));
    *got = static_cast<unsigned>(n);
    if (n < size)
        return std::ferror(static_cast<FILE*>(handle)) ? kErrFileBad : kErrFileEOF;
    return kOK;
}

Result StdSeek(void* handle, unsigned pos, void*)
{
    return std::fseek(static_cast<FILE*>(handle), static_cast<long>(pos), SEEK_SET) == 0 ? kOK : kErrFileCouldNotSeek;
}

class HookSource : public ByteSource
{
public:
    ~HookSource() override
    {
        if (m_Open)
            m_Hooks.close(m_Handle, m_User);
    }
    Result open(const Hooks& hooks, const char* name, uint64_t offset, uint64_t length)
    {
        m_Hooks = hooks;
        unsigned size = 0;
        Result r = hooks.open(name, 0, &size, &m_Handle, &m_User);
        if (r != kOK)
            return r;
        m_Open = true;
        if (offset > size)
            return kErrFileBad;
        m_Offset = offset;
        m_Size = static_cast<int64_t>(size - offset);
        if (length > 0)
            m_Size = std::min<int64_t>(m_Size, static_cast<int64_t>(length));
        return kOK;
    }
    int64_t size() const override { return m_Size; }
    int64_t readAt(int64_t pos, void* buffer, int64_t bytes) override
    {
        if (pos < 0 || pos >= m_Size)
            return 0;
        bytes = std::min(bytes, m_Size - pos);
        if (pos != m_Cursor)
        {
            if (m_Hooks.seek(m_Handle, static_cast<unsigned>(m_Offset + pos), m_User) != kOK)
                return -1;
            m_Cursor = pos;
        }
        unsigned got = 0;
        Result r = m_Hooks.read(m_Handle, buffer, static_cast<unsigned>(bytes), &got, m_User);
        if (r != kOK && r != kErrFileEOF)
            return -1;
        got = std::min<unsigned>(got, static_cast<unsigned>(bytes));
        m_Cursor = pos + got;
        return got;
    }

private:
    Hooks m_Hooks{};
    void* m_Handle = nullptr;
    void* m_User = nullptr;
    bool m_Open = false;
    uint64_t m_Offset = 0;
    int64_t m_Size = 0;
    int64_t m_Cursor = -1; // unknown: the first read seeks to the window
};

class MemorySource : public ByteSource
{
public:
    MemorySource(const uint8_t* data, int64_t size, std::shared_ptr<std::vector<uint8_t>> keep = nullptr)
        : m_Data(data), m_Size(size), m_Keep(std::move(keep))
    {
    }
    int64_t size() const override { return m_Size; }
    int64_t readAt(int64_t pos, void* buffer, int64_t bytes) override
    {
        if (pos < 0 || pos >= m_Size)
            return 0;
        bytes = std::min(bytes, m_Size - pos);
        std::memcpy(buffer, m_Data + pos, static_cast<size_t>(bytes));
        return bytes;
    }

private:
    const uint8_t* m_Data;
    int64_t m_Size;
    std::shared_ptr<std::vector<uint8_t>> m_Keep;
};

// A window of another source (a sub-sound inside a bank).
class WindowSource : public ByteSource
{
public:
    WindowSource(std::shared_ptr<ByteSource> base, int64_t offset, int64_t size)
        : m_Base(std::move(base)), m_Offset(offset), m_Size(size)
    {
    }
    int64_t size() const override { return m_Size; }
    int64_t readAt(int64_t pos, void* buffer, int64_t bytes) override
    {
        if (pos < 0 || pos >= m_Size)
            return 0;
        return m_Base->readAt(m_Offset + pos, buffer, std::min(bytes, m_Size - pos));
    }

private:
    std::shared_ptr<ByteSource> m_Base;
    int64_t m_Offset, m_Size;
};

// =============================================================================================
// [SECTION] Decoders
class SndfileDecoder : public Decoder
{
public:
    explicit SndfileDecoder(std::shared_ptr<ByteSource> source) : m_Source(std::move(source)) {}
    ~SndfileDecoder() override
    {
        if (m_File)
            sf_close(m_File);
    }
    Result open()
    {
        SF_VIRTUAL_IO io{};
        io.get_filelen = [](void* u) -> sf_count_t { return static_cast<SndfileDecoder*>(u)->m_Source->size(); };
        io.seek = [](sf_count_t offset, int whence, void* u) -> sf_count_t {
            auto* self = static_cast<SndfileDecoder*>(u);
            sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? self->m_Pos : self->m_Source->size();
            sf_count_t to = base + offset;
            if (to < 0)
                return -1;
            self->m_Pos = to;
            return to;
        };
        io.read = [](void* ptr, sf_count_t count, void* u) -> sf_count_t {
            auto* self = static_cast<SndfileDecoder*>(u);
            int64_t got = self->m_Source->readAt(self->m_Pos, ptr, count);
            if (got < 0)
            {
                self->m_ReadError = true;
                return 0;
            }
            self->m_Pos += got;
            return got;
        };
        io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
        io.tell = [](void* u) -> sf_count_t { return static_cast<SndfileDecoder*>(u)->m_Pos; };
        SF_INFO info{};
        m_File = sf_open_virtual(&io, SFM_READ, &info, this);
        if (!m_File)
            return m_ReadError ? kErrFileBad : kErrFormat;
        if (info.channels < 1 || info.channels > 8 || info.samplerate < 1000 || info.samplerate > 192000)
            return kErrFormat;
        channels = info.channels;
        rate = info.samplerate;
        frames = info.frames > 0 ? info.frames : -1;
        int major = info.format & SF_FORMAT_TYPEMASK, sub = info.format & SF_FORMAT_SUBMASK;
        switch (major)
        {
            case SF_FORMAT_WAV:
            case SF_FORMAT_WAVEX: type = kSoundTypeWAV; break;
            case SF_FORMAT_AIFF: type = kSoundTypeAIFF; break;
            case SF_FORMAT_FLAC: type = kSoundTypeFLAC; break;
            case SF_FORMAT_OGG: type = kSoundTypeOggVorbis; break;
            case SF_FORMAT_MPEG: type = kSoundTypeMPEG; break;
            default: type = kSoundTypeUnknown; break;
        }
        switch (sub)
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8: format = kFormatPCM8, bits = 8; break;
            case SF_FORMAT_PCM_16: format = kFormatPCM16, bits = 16; break;
            case SF_FORMAT_PCM_24: format = kFormatPCM24, bits = 24; break;
            case SF_FORMAT_PCM_32: format = kFormatPCM32, bits = 32; break;
            case SF_FORMAT_FLOAT: format = kFormatPCMFloat, bits = 32; break;
            case SF_FORMAT_IMA_ADPCM: format = kFormatIMAADPCM, bits = 16; break;
            case SF_FORMAT_VORBIS: format = kFormatVorbis, bits = 16; break;
            default: format = type == kSoundTypeMPEG ? kFormatMPEG : kFormatPCM16, bits = 16; break;
        }
        return kOK;
    }
    int64_t read(float* out, int64_t count) override
    {
        sf_count_t got = sf_readf_float(m_File, out, count);
        if (m_ReadError)
            return -1;
        // Damaged data may decode to NaN or infinity: the mix never sees them.
        uint32_t* bits = reinterpret_cast<uint32_t*>(out);
        for (sf_count_t i = 0; i < got * channels; ++i)
            bits[i] = (bits[i] & 0x7f800000u) == 0x7f800000u ? 0u : bits[i];
        return got;
    }
    bool seek(int64_t frame) override { return sf_seek(m_File, frame, SEEK_SET) >= 0; }

private:
    std::shared_ptr<ByteSource> m_Source;
    SNDFILE* m_File = nullptr;
    int64_t m_Pos = 0;
    bool m_ReadError = false;
};

class RawDecoder : public Decoder
{
public:
    RawDecoder(std::shared_ptr<ByteSource> source, int ch, int hz, SoundFormat fmt) : m_Source(std::move(source))
    {
        channels = ch;
        rate = hz;
        format = fmt;
        bits = fmt == kFormatPCM8 ? 8 : fmt == kFormatPCM16 ? 16 : fmt == kFormatPCM24 ? 24 : 32;
        type = kSoundTypeRaw;
        frames = m_Source->size() / (channels * (bits / 8));
    }
    int64_t read(float* out, int64_t count) override
    {
        int bytesPerSample = bits / 8;
        int64_t frameBytes = static_cast<int64_t>(channels) * bytesPerSample;
        count = std::min(count, frames - m_Frame);
        if (count <= 0)
            return 0;
        m_Bytes.resize(static_cast<size_t>(count * frameBytes));
        int64_t got = m_Source->readAt(m_Frame * frameBytes, m_Bytes.data(), count * frameBytes);
        if (got < 0)
            return -1;
        int64_t n = got / bytesPerSample;
        const uint8_t* b = m_Bytes.data();
        for (int64_t i = 0; i < n; ++i, b += bytesPerSample)
        {
            float v = 0;
            switch (format)
            {
                case kFormatPCM8: v = (static_cast<int>(b[0]) - 128) / 128.0f; break;
                case kFormatPCM16: v = static_cast<int16_t>(b[0] | (b[1] << 8)) / 32768.0f; break;
                case kFormatPCM24:
                    v = static_cast<float>(
                            static_cast<int32_t>(static_cast<uint32_t>(b[0] << 8 | b[1] << 16 | b[2] << 24)) >> 8) /
                        8388608.0f;
                    break;
                case kFormatPCM32:
                    v = static_cast<float>(
                            static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24)) /
                        2147483648.0f;
                    break;
                default:
                {
                    uint32_t u = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
                    std::memcpy(&v, &u, 4);
                    if (!std::isfinite(v))
                        v = 0;
                    break;
                }
            }
            out[i] = v;
        }
        int64_t whole = n / channels;
        m_Frame += whole;
        return whole;
    }
    bool seek(int64_t frame) override
    {
        if (frame < 0 || frame > frames)
            return false;
        m_Frame = frame;
        return true;
    }

private:
    std::shared_ptr<ByteSource> m_Source;
    int64_t m_Frame = 0;
    std::vector<uint8_t> m_Bytes;
};

// IMA ADPCM as the sample bank stores it (SampleBank.h): blocks per channel, each a 4-byte
// header (first sample, step index) and packed nibbles.
class AdpcmDecoder : public Decoder
{
public:
    AdpcmDecoder(std::shared_ptr<ByteSource> source, int ch, int hz, int64_t totalFrames, uint32_t blockBytes)
        : m_Source(std::move(source)), m_BlockBytes(blockBytes)
    {
        channels = ch;
        rate = hz;
        frames = totalFrames;
        type = kSoundTypeSampleBank;
        format = kFormatIMAADPCM;
        bits = 16;
        m_FramesPerBlock = SampleBank::AdpcmFramesPerBlock(blockBytes);
    }
    int64_t read(float* out, int64_t count) override
    {
        int64_t done = 0;
        while (done < count && m_Frame < frames)
        {
            int64_t block = m_Frame / m_FramesPerBlock;
            if (block != m_DecodedBlock && !decodeBlock(block))
                return done > 0 ? done : -1;
            int64_t inBlock = m_Frame - block * m_FramesPerBlock;
            int64_t n = std::min({count - done, m_FramesPerBlock - inBlock, frames - m_Frame});
            for (int64_t i = 0; i < n; ++i)
                for (int ch = 0; ch < channels; ++ch)
                    out[(done + i) * channels + ch] = m_Block[static_cast<size_t>((inBlock + i) * channels + ch)];
            done += n;
            m_Frame += n;
        }
        return done;
    }
    bool seek(int64_t frame) override
    {
        if (frame < 0 || frame > frames)
            return false;
        m_Frame = frame;
        return true;
    }

private:
    bool decodeBlock(int64_t block)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(m_BlockBytes) * channels);
        int64_t got = m_Source->readAt(block * static_cast<int64_t>(bytes.size()), bytes.data(),
                                       static_cast<int64_t>(bytes.size()));
        if (got != static_cast<int64_t>(bytes.size()))
            return false;
        m_Block.assign(static_cast<size_t>(m_FramesPerBlock * channels), 0.0f);
        std::vector<int16_t> pcm(static_cast<size_t>(m_FramesPerBlock));
        for (int ch = 0; ch < channels; ++ch)
        {
            if (!SampleBank::DecodeAdpcmBlock(bytes.data() + static_cast<size_t>(ch) * m_BlockBytes, m_BlockBytes,
                                              pcm.data()))
                return false;
            for (int64_t i = 0; i < m_FramesPerBlock; ++i)
                m_Block[static_cast<size_t>(i * channels + ch)] = pcm[static_cast<size_t>(i)] / 32768.0f;
        }
        m_DecodedBlock = block;
        return true;
    }

    std::shared_ptr<ByteSource> m_Source;
    uint32_t m_BlockBytes;
    int64_t m_FramesPerBlock = 1;
    int64_t m_Frame = 0;
    int64_t m_DecodedBlock = -1;
    std::vector<float> m_Block;
};
} // namespace

// =============================================================================================
// [SECTION] Streams

SoundImpl::~SoundImpl() = default;
ChannelImpl::~ChannelImpl() = default;

namespace
{
void FoldToStereo(const float* in, int channels, int64_t frames, float* out)
{
    for (int64_t i = 0; i < frames; ++i)
    {
        const float* p = in + i * channels;
        if (channels == 1)
            out[i * 2] = out[i * 2 + 1] = p[0];
        else if (channels == 2)
            out[i * 2] = p[0], out[i * 2 + 1] = p[1];
        else
        {
            float l = 0, r = 0;
            for (int ch = 0; ch < channels; ++ch)
                (ch & 1 ? r : l) += p[ch];
            out[i * 2] = l * 2 / channels;
            out[i * 2 + 1] = r * 2 / channels;
        }
    }
}

// Frames decoded at most in one go: a decoder call, a fold and one pass under the ring's lock.
constexpr int64_t kStreamChunkFrames = 16384;

// One chunk from the decoder into the ring, when the ring has room for at least `minRoom` frames
// (or a seek is pending); false when nothing was to be done.
bool FillStream(StreamState& st, size_t minRoom = 1024)
{
    int64_t seek;
    size_t room;
    {
        std::lock_guard<std::mutex> guard(st.lock);
        seek = st.seekTo;
        st.seekTo = -1;
        if (seek >= 0)
        {
            st.readPos = st.count = 0;
            st.eof = false;
        }
        room = st.capacity - st.count;
        if ((st.eof && seek < 0) || st.failed || (seek < 0 && room < minRoom) || room < 1024)
            return false;
    }
    if (seek >= 0)
    {
        if (!st.decoder->seek(seek))
        {
            std::lock_guard<std::mutex> guard(st.lock);
            st.failed = true;
            return false;
        }
        st.decoderFrame = seek;
    }
    int64_t want = std::min<int64_t>(static_cast<int64_t>(room), kStreamChunkFrames);
    std::vector<float> raw(static_cast<size_t>(want * st.decoder->channels)), folded(static_cast<size_t>(want * 2));
    int64_t got = st.decoder->read(raw.data(), want);
    bool atEnd = got <= 0 || (st.decoder->frames > 0 && st.decoderFrame + got >= st.decoder->frames);
    if (got < 0)
    {
        std::lock_guard<std::mutex> guard(st.lock);
        st.failed = true;
        return false;
    }
    FoldToStereo(raw.data(), st.decoder->channels, got, folded.data());
    st.decoderFrame += got;
    std::lock_guard<std::mutex> guard(st.lock);
    if (st.seekTo >= 0)
        return true; // a seek came in meanwhile: these frames are stale
    for (int64_t i = 0; i < got; ++i)
    {
        size_t w = (st.readPos + st.count) % st.capacity;
        st.ring[w * 2] = folded[static_cast<size_t>(i * 2)];
        st.ring[w * 2 + 1] = folded[static_cast<size_t>(i * 2 + 1)];
        ++st.count;
    }
    if (atEnd)
    {
        if (st.loop && got > 0)
        {
            // Around to the loop start without a gap.
            if (!st.decoder->seek(st.loopStart))
                st.failed = true;
            st.decoderFrame = st.loopStart;
        }
        else if (got == 0 || !st.loop)
        {
            st.eof = true;
        }
    }
    return true;
}
} // namespace

int64_t StreamRead(StreamState& st, unsigned channelMode, float* out, int64_t frames)
{
    std::lock_guard<std::mutex> guard(st.lock);
    st.loop = (channelMode & (kModeLoopNormal | kModeLoopBidi)) != 0;
    if (frames == 0)
        return 0;
    if (st.failed)
        return -1;
    int64_t n = std::min<int64_t>(frames, static_cast<int64_t>(st.count));
    for (int64_t i = 0; i < n; ++i)
    {
        size_t r = (st.readPos + static_cast<size_t>(i)) % st.capacity;
        out[i * 2] = st.ring[r * 2];
        out[i * 2 + 1] = st.ring[r * 2 + 1];
    }
    if (n == 0 && st.eof)
        return -1;
    return n;
}

bool StreamConsume(StreamState& st, int64_t frames)
{
    std::lock_guard<std::mutex> guard(st.lock);
    size_t n = static_cast<size_t>(std::min<int64_t>(frames, static_cast<int64_t>(st.count)));
    const bool aboveHalf = st.count > st.capacity / 2;
    st.readPos = (st.readPos + n) % st.capacity;
    st.count -= n;
    st.consumed += n;
    return aboveHalf && st.count <= st.capacity / 2 && !st.eof && !st.failed;
}

uint64_t StreamPosition(StreamState& st)
{
    std::lock_guard<std::mutex> guard(st.lock);
    return st.seekBase + st.consumed;
}

bool StreamStarving(StreamState& st)
{
    std::lock_guard<std::mutex> guard(st.lock);
    return !st.eof && st.count < st.capacity / 4;
}

void StreamRestart(StreamState& st, uint32_t frame, uint32_t loopStart)
{
    std::lock_guard<std::mutex> guard(st.lock);
    st.seekTo = frame;
    st.readPos = st.count = 0;
    st.eof = false;
    st.consumed = 0;
    st.seekBase = frame;
    st.loopStart = loopStart;
}

void StreamFill(StreamState& st, int64_t frames)
{
    for (int chunks = 0; chunks < 64; ++chunks)
    {
        {
            std::lock_guard<std::mutex> guard(st.lock);
            if (static_cast<int64_t>(st.count) >= frames && st.seekTo < 0)
                return;
        }
        if (!FillStream(st))
            return;
    }
}

std::unique_ptr<StreamState> MakeChannelReader(SoundImpl* sound)
{
    std::unique_ptr<Decoder> d = sound->makeDecoder();
    if (!d)
        return nullptr;
    auto st = std::make_unique<StreamState>();
    st->capacity = 8192;
    st->ring.assign(st->capacity * 2, 0.0f);
    st->decoder = std::move(d);
    st->seekTo = 0;
    st->loopStart = sound->loopStart;
    return st;
}

void SystemImpl::streamLoop()
{
    while (workersRunning)
    {
        bool busy = false;
        {
            // What is listed under the fill lock stays alive for this pass (release waits for it).
            std::lock_guard<std::mutex> fill(fillLock);
            std::vector<SoundImpl*> list;
            {
                std::lock_guard<std::mutex> guard(workLock);
                list = streams;
            }
            // A stream is topped up once half its ring has played, all of the room in a few
            // large chunks: one wake-up for half a second of music instead of one per block.
            for (SoundImpl* s : list)
                for (int chunks = 0;
                     chunks < 64 && FillStream(*s->stream, chunks == 0 ? s->stream->capacity / 2 : 1024); ++chunks)
                    busy = true;
        }
        std::unique_lock<std::mutex> guard(workLock);
        // The mixer wakes this thread when a ring falls to half (and a play or seek when one
        // restarts); the timeout only backs that up.
        if (!busy && workersRunning)
            streamWake.wait_for(guard, std::chrono::milliseconds(50), [this] { return streamWork || !workersRunning; });
        streamWork = false;
    }
}

void SystemImpl::wakeStreams()
{
    {
        std::lock_guard<std::mutex> guard(workLock);
        streamWork = true;
    }
    streamWake.notify_all();
}

// =============================================================================================
// [SECTION] Opening
namespace
{
struct OpenRequest
{
    std::string name;
    // With the caller's own file hooks the name is theirs to read (a stream object, say): it
    // reaches their open hook as given, never copied as text.
    const char* hookName = nullptr;
    const uint8_t* memory = nullptr;
    unsigned mode = 0;
    CreateSoundExInfo ex{};
    bool hasEx = false;
};

// Decodes the whole sound straight into its sample memory. A header's frame count sizes the
// first allocation only as far as the encoded bytes could plausibly hold (64 samples a byte);
// beyond that the buffer grows with what really decodes.
Result LoadAll(Decoder& d, SoundImpl* s, uint64_t encodedBytes)
{
    const size_t chs = static_cast<size_t>(d.channels);
    size_t cap = 4096;
    if (d.frames > 0)
        cap = static_cast<size_t>(
            std::min<uint64_t>(static_cast<uint64_t>(d.frames) + 1, std::max<uint64_t>(4096, encodedBytes * 64 / chs)));
    FloatBuffer buffer;
    if (!buffer.reset(cap * chs, kMemorySampleData, false))
        return kErrMemory;
    size_t have = 0;
    for (;;)
    {
        if (have == cap)
        {
            if (cap * chs > (size_t(1) << 30))
                return kErrMemory;
            FloatBuffer bigger;
            if (!bigger.reset(cap * 2 * chs, kMemorySampleData, false))
                return kErrMemory;
            std::memcpy(bigger.data(), buffer.data(), have * chs * sizeof(float));
            buffer.swap(bigger);
            cap *= 2;
        }
        int64_t got = d.read(buffer.data() + have * chs, static_cast<int64_t>(cap - have));
        if (got < 0)
            return kErrFileBad;
        if (got == 0)
            break;
        have += static_cast<size_t>(got);
    }
    if (have > 0xffffffffu)
        return kErrFormat;
    s->data.swap(buffer);
    s->length = static_cast<uint32_t>(have);
    return kOK;
}

void Describe(SoundImpl* s, const Decoder& d, unsigned mode)
{
    s->mode = mode;
    if (!(mode & (kModeLoopNormal | kModeLoopBidi)))
        s->mode |= kModeLoopOff;
    if (!(mode & kMode3D))
        s->mode |= kMode2D;
    s->type = d.type;
    s->format = d.format;
    s->channels = d.channels;
    s->bits = d.bits;
    s->defaultFrequency = static_cast<float>(d.rate);
}

using DecoderFactory = std::function<std::unique_ptr<Decoder>(std::shared_ptr<ByteSource>)>;

Result FinishSound(SystemImpl* sys, SoundImpl* s, std::unique_ptr<Decoder> d, unsigned mode, uint64_t encoded,
                   const std::shared_ptr<ByteSource>& source = nullptr, const DecoderFactory& factory = nullptr)
{
    Describe(s, *d, mode);
    s->encodedBytes = encoded;
    const bool coded = d->format == kFormatVorbis || d->format == kFormatFLAC || d->format == kFormatMPEG ||
                       d->format == kFormatIMAADPCM || d->type == kSoundTypeFLAC;
    if ((mode & kModeCreateCompressedSample) && !(mode & kModeCreateStream) && source && factory && coded &&
        d->frames > 0 && d->frames <= 0xffffffffLL && source->size() > 0)
    {
        // Kept as it came: the bytes in memory, decoded by each channel as it plays.
        auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(source->size()));
        if (source->readAt(0, bytes->data(), source->size()) != source->size())
            return kErrFileBad;
        auto memory = std::make_shared<MemorySource>(bytes->data(), source->size(), bytes);
        s->makeDecoder = [memory, factory] { return factory(memory); };
        s->length = static_cast<uint32_t>(d->frames);
        s->loopStart = 0;
        s->loopEnd = s->length - 1;
        return kOK;
    }
    if (mode & kModeCreateStream)
    {
        s->length = d->frames > 0 ? static_cast<uint32_t>(std::min<int64_t>(d->frames, 0xffffffffLL)) : 0;
        auto st = std::make_unique<StreamState>();
        st->capacity = static_cast<size_t>(std::max(8192, d->rate)); // a second ahead
        st->ring.assign(st->capacity * 2, 0.0f);
        st->decoder = std::move(d);
        st->seekTo = 0;
        s->stream = std::move(st);
        s->loopStart = 0;
        s->loopEnd = s->length > 0 ? s->length - 1 : 0;
        std::lock_guard<std::mutex> guard(sys->workLock);
        sys->streams.push_back(s);
        sys->streamWork = true;
        sys->streamWake.notify_all();
        return kOK;
    }
    Result r = LoadAll(*d, s, encoded);
    if (r != kOK)
        return r;
    s->loopStart = 0;
    s->loopEnd = s->length > 0 ? s->length - 1 : 0;
    return kOK;
}

DecoderFactory SndfileFactory()
{
    return [](std::shared_ptr<ByteSource> source) -> std::unique_ptr<Decoder> {
        auto d = std::make_unique<SndfileDecoder>(std::move(source));
        if (d->open() != kOK)
            return nullptr;
        return d;
    };
}

Result OpenBank(SystemImpl* sys, SoundImpl* s, std::shared_ptr<ByteSource> src, unsigned mode)
{
    std::vector<SampleBank::Entry> entries;
    Result r = SampleBank::Parse(*src, entries);
    if (r != kOK)
        return r;
    s->mode = mode;
    s->type = kSoundTypeSampleBank;
    s->length = 0;
    for (const SampleBank::Entry& e : entries)
    {
        SoundImpl* sub = new SoundImpl();
        sub->sys = sys;
        sub->parent = s;
        sub->name = e.name;
        {
            // The loader opens banks too: the list is the kit's.
            std::lock_guard<std::recursive_mutex> guard(sys->lock);
            sys->allSounds.push_back(sub);
        }
        s->subSounds.push_back(sub);
        auto window =
            std::make_shared<WindowSource>(src, static_cast<int64_t>(e.dataOffset), static_cast<int64_t>(e.dataSize));
        std::unique_ptr<Decoder> d;
        if (e.format == SampleBank::kPCM16 || e.format == SampleBank::kFloat)
        {
            d = std::make_unique<RawDecoder>(window, e.channels, e.rate,
                                             e.format == SampleBank::kPCM16 ? kFormatPCM16 : kFormatPCMFloat);
        }
        else if (e.format == SampleBank::kIMAADPCM)
        {
            d = std::make_unique<AdpcmDecoder>(window, e.channels, e.rate, e.frames, e.blockBytes);
        }
        else
        {
            auto sf = std::make_unique<SndfileDecoder>(window);
            if ((r = sf->open()) != kOK)
                return r;
            if (sf->channels != static_cast<int>(e.channels) || sf->rate != static_cast<int>(e.rate))
                return kErrFormat;
            d = std::move(sf);
        }
        if (d->frames >= 0 && e.frames > static_cast<uint64_t>(d->frames) && e.format != SampleBank::kOgg &&
            e.format != SampleBank::kFLAC)
            return kErrFormat;
        DecoderFactory factory;
        if (e.format == SampleBank::kIMAADPCM)
        {
            const int ch = static_cast<int>(e.channels), rate = static_cast<int>(e.rate);
            const int64_t frames = static_cast<int64_t>(e.frames);
            const uint32_t block = e.blockBytes;
            factory = [ch, rate, frames, block](std::shared_ptr<ByteSource> source) -> std::unique_ptr<Decoder> {
                return std::make_unique<AdpcmDecoder>(std::move(source), ch, rate, frames, block);
            };
        }
        else if (e.format == SampleBank::kOgg || e.format == SampleBank::kFLAC)
        {
            factory = SndfileFactory();
        }
        if ((r = FinishSound(sys, sub, std::move(d), mode, e.dataSize, window, factory)) != kOK)
            return r;
        sub->type = kSoundTypeSampleBank;
        if (!sub->stream && e.frames > 0 && e.frames < sub->length)
            sub->length = static_cast<uint32_t>(e.frames);
        if (e.loopEnd > e.loopStart && e.loopEnd < sub->length)
        {
            sub->loopStart = e.loopStart;
            sub->loopEnd = e.loopEnd;
        }
        sub->openState = kOpenStateReady;
    }
    return kOK;
}

Result Open(SystemImpl* sys, SoundImpl* s, const OpenRequest& req)
{
    const CreateSoundExInfo* ex = req.hasEx ? &req.ex : nullptr;
    unsigned mode = req.mode;
    std::shared_ptr<ByteSource> src;
    uint64_t offset = ex ? ex->fileoffset : 0, length = ex ? ex->length : 0;
    if (mode & kModeOpenMemory)
    {
        if (!req.memory || length == 0)
            return kErrInvalidParam;
        auto copy = std::make_shared<std::vector<uint8_t>>(req.memory + 0, req.memory + length);
        src = std::make_shared<MemorySource>(copy->data(), static_cast<int64_t>(copy->size()), copy);
    }
    else
    {
        Hooks hooks{StdOpen, StdClose, StdRead, StdSeek};
        if (ex && ex->useropen && ex->userclose && ex->userread && ex->userseek)
            hooks = {ex->useropen, ex->userclose, ex->userread, ex->userseek};
        else if (sys->fileOpen)
            hooks = {sys->fileOpen, sys->fileClose, sys->fileRead, sys->fileSeek};
        auto file = std::make_shared<HookSource>();
        Result r = file->open(hooks, req.hookName ? req.hookName : req.name.c_str(), offset, length);
        if (r != kOK)
            return r;
        src = file;
    }
    SoundType suggested = ex ? ex->suggestedsoundtype : kSoundTypeUnknown;
    if (suggested == kSoundTypeIT || suggested == kSoundTypeMOD || suggested == kSoundTypeS3M ||
        suggested == kSoundTypeXM)
        return kErrFormat; // no tracker player here
    if ((mode & kModeOpenRaw) || suggested == kSoundTypeRaw)
    {
        if (!ex || ex->numchannels < 1 || ex->numchannels > 8 || ex->defaultfrequency < 1000 ||
            ex->defaultfrequency > 192000 || ex->format < kFormatPCM8 || ex->format > kFormatPCMFloat)
            return kErrInvalidParam;
        auto d = std::make_unique<RawDecoder>(src, ex->numchannels, ex->defaultfrequency, ex->format);
        return FinishSound(sys, s, std::move(d), mode, static_cast<uint64_t>(src->size()));
    }
    if (SampleBank::Recognise(*src))
        return OpenBank(sys, s, src, mode);
    if (suggested == kSoundTypeSampleBank)
        return kErrFormat;
    auto d = std::make_unique<SndfileDecoder>(src);
    Result r = d->open();
    if (r != kOK)
        return r;
    return FinishSound(sys, s, std::move(d), mode, static_cast<uint64_t>(src->size()), src, SndfileFactory());
}
} // namespace

void ReleaseSoundData(SoundImpl* s)
{
    if (s->stream)
    {
        SystemImpl* sys = s->sys;
        {
            std::lock_guard<std::mutex> guard(sys->workLock);
            sys->streams.erase(std::remove(sys->streams.begin(), sys->streams.end(), s), sys->streams.end());
        }
        // The stream thread may be filling it from a copy of the list: wait for that pass.
        std::lock_guard<std::mutex> fill(sys->fillLock);
        s->stream.reset();
    }
    s->data.reset(0, kMemorySampleData);
}

namespace
{
std::mutex g_PendingLock;
std::vector<std::pair<SoundImpl*, OpenRequest>> g_Pending;
} // namespace

void SystemImpl::loaderLoop()
{
    for (;;)
    {
        SoundImpl* s = nullptr;
        {
            std::unique_lock<std::mutex> guard(workLock);
            workWake.wait(guard, [&] { return !workersRunning || !loadQueue.empty(); });
            if (loadQueue.empty())
                return;
            s = loadQueue.front();
            loadQueue.erase(loadQueue.begin());
        }
        OpenRequest req;
        {
            std::lock_guard<std::mutex> guard(g_PendingLock);
            for (auto it = g_Pending.begin(); it != g_Pending.end(); ++it)
                if (it->first == s)
                {
                    req = it->second;
                    g_Pending.erase(it);
                    break;
                }
        }
        // Decoding runs without the kit lock; the sound answers 54 until its state is ready.
        Result r = Open(this, s, req);
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            s->openResult = r;
            s->openState = r == kOK ? kOpenStateReady : kOpenStateError;
        }
        if (s->nonBlockCallback)
            s->nonBlockCallback(s, r);
    }
}

void SystemImpl::startWorkers()
{
    workersRunning = true;
    streamThread = std::thread([this] {
        pthread_setname_np(pthread_self(), "AudioStream");
        streamLoop();
    });
    loaderThread = std::thread([this] {
        pthread_setname_np(pthread_self(), "AudioLoader");
        loaderLoop();
    });
}

void SystemImpl::stopWorkers()
{
    {
        std::lock_guard<std::mutex> guard(workLock);
        workersRunning = false;
    }
    workWake.notify_all();
    streamWake.notify_all();
    if (streamThread.joinable())
        streamThread.join();
    if (loaderThread.joinable())
        loaderThread.join();
    for (SoundImpl* s : loadQueue)
    {
        s->openResult = kErrInitialization;
        s->openState = kOpenStateError;
    }
    loadQueue.clear();
}
} // namespace detail

// =============================================================================================
// [SECTION] Creation
Result System::createSound(const char* name_or_data, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    SystemImpl* self = static_cast<SystemImpl*>(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (!self->alive)
        return kErrInvalidHandle;
    if (!sound || !name_or_data)
        return kErrInvalidParam;
    if (!self->initialized)
        return kErrUninitialized;
    if (exinfo && exinfo->cbsize != 0 && exinfo->cbsize < static_cast<int>(offsetof(CreateSoundExInfo, useropen)))
        return kErrInvalidParam;
    *sound = nullptr;
    OpenRequest req;
    req.mode = mode;
    const bool ownHooks = exinfo && exinfo->useropen && exinfo->userclose && exinfo->userread && exinfo->userseek;
    if (mode & kModeOpenMemory)
        req.memory = reinterpret_cast<const uint8_t*>(name_or_data);
    else if (ownHooks)
        req.hookName = name_or_data;
    else
        req.name = name_or_data;
    if (exinfo)
    {
        req.ex = *exinfo;
        req.hasEx = true;
    }
    SoundImpl* s = new SoundImpl();
    s->sys = self;
    s->name = req.name;
    s->userData = exinfo ? exinfo->userdata : nullptr;
    s->nonBlockCallback = exinfo ? exinfo->nonblockcallback : nullptr;
    self->allSounds.push_back(s);
    if (mode & kModeNonBlocking)
    {
        if (mode & kModeOpenMemory)
        {
            // The caller's bytes may go once createSound returns: the loader works on a copy.
            auto copy = std::make_shared<std::vector<uint8_t>>(req.memory, req.memory + (exinfo ? exinfo->length : 0));
            static std::mutex keepLock;
            static std::vector<std::shared_ptr<std::vector<uint8_t>>> keep;
            std::lock_guard<std::mutex> k(keepLock);
            keep.push_back(copy);
            req.memory = copy->data();
        }
        s->openState = kOpenStateLoading;
        {
            std::lock_guard<std::mutex> pending(g_PendingLock);
            g_Pending.emplace_back(s, req);
        }
        std::lock_guard<std::mutex> work(self->workLock);
        self->loadQueue.push_back(s);
        self->workWake.notify_all();
        *sound = s;
        return kOK;
    }
    Result r = Open(self, s, req);
    if (r != kOK)
    {
        ReleaseSoundData(s);
        for (SoundImpl* sub : s->subSounds)
            ReleaseSoundData(sub), sub->alive = false;
        s->alive = false;
        return r;
    }
    s->openState = kOpenStateReady;
    *sound = s;
    return kOK;
}

Result System::createStream(const char* name_or_data, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    return createSound(name_or_data, mode | kModeCreateStream, exinfo, sound);
}

// =============================================================================================
// [SECTION] Sound
#define AK_SOUND()                                                 \
    SoundImpl* self = static_cast<SoundImpl*>(this);               \
    std::lock_guard<std::recursive_mutex> guard_(self->sys->lock); \
    if (!self->alive)                                              \
        return kErrInvalidHandle;

#define AK_READY()                                   \
    if (self->openState.load() == kOpenStateLoading) \
        return kErrNotReady;                         \
    if (self->openState.load() == kOpenStateError)   \
        return self->openResult;

Result Sound::release()
{
    SoundImpl* self = static_cast<SoundImpl*>(this);
    SystemImpl* sys = self->sys;
    // A sound still opening is released once its loader is done with it.
    for (;;)
    {
        {
            std::lock_guard<std::recursive_mutex> guard(sys->lock);
            if (!self->alive)
                return kErrInvalidHandle;
            if (self->openState.load() != kOpenStateLoading)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard<std::recursive_mutex> guard(sys->lock);
    if (self->parent)
        return kErrSubsoundAllocated; // sub-sounds go with their bank
    std::vector<SoundImpl*> all = self->subSounds;
    all.push_back(self);
    for (SoundImpl* s : all)
    {
        for (ChannelImpl* c : sys->slots)
            if (c && c->sound == s && !c->ended)
                EndChannel(c);
        // A stopped channel still sounding its last frames reads the data going now.
        for (size_t i = sys->tails.size(); i-- > 0;)
            if (sys->tails[i]->sound == s)
                SilenceTail(sys->tails[i]);
        ReleaseSoundData(s);
        s->alive = false;
    }
    return kOK;
}

Result Sound::getSystemObject(System** system)
{
    AK_SOUND();
    if (!system)
        return kErrInvalidParam;
    *system = self->sys;
    return kOK;
}

Result Sound::getLength(unsigned* length, TimeUnit lengthtype)
{
    AK_SOUND();
    AK_READY();
    if (!length)
        return kErrInvalidParam;
    switch (lengthtype)
    {
        case kTimeUnitPCM: *length = self->length; return kOK;
        case kTimeUnitMS:
            *length = static_cast<unsigned>(static_cast<double>(self->length) * 1000.0 / self->defaultFrequency);
            return kOK;
        case kTimeUnitPCMBytes:
            *length = self->length * static_cast<unsigned>(self->channels * std::max(1, self->bits / 8));
            return kOK;
        case kTimeUnitRawBytes:
            *length = static_cast<unsigned>(std::min<uint64_t>(self->encodedBytes, 0xffffffffu));
            return kOK;
    }
    return kErrInvalidParam;
}

Result Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    AK_SOUND();
    AK_READY();
    if (frequency)
        *frequency = self->defaultFrequency;
    if (volume)
        *volume = self->defaultVolume;
    if (pan)
        *pan = self->defaultPan;
    if (priority)
        *priority = self->defaultPriority;
    return kOK;
}

Result Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    AK_SOUND();
    AK_READY();
    if (!IsFinite(frequency) || !IsFinite(volume) || !IsFinite(pan))
        return kErrInvalidFloat;
    self->defaultFrequency = Clampf(frequency, 100, 4 * 96000.0f);
    self->defaultVolume = Clampf(volume, 0, 1);
    self->defaultPan = Clampf(pan, -1, 1);
    self->defaultPriority = std::max(0, std::min(256, priority));
    return kOK;
}

Result Sound::getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits)
{
    AK_SOUND();
    AK_READY();
    if (type)
        *type = self->type;
    if (format)
        *format = self->format;
    if (channels)
        *channels = self->channels;
    if (bits)
        *bits = self->bits;
    return kOK;
}

Result Sound::getNumSubSounds(int* numsubsounds)
{
    AK_SOUND();
    AK_READY();
    if (!numsubsounds)
        return kErrInvalidParam;
    *numsubsounds = static_cast<int>(self->subSounds.size());
    return kOK;
}

Result Sound::getSubSound(int index, Sound** subsound)
{
    AK_SOUND();
    AK_READY();
    if (!subsound || index < 0 || index >= static_cast<int>(self->subSounds.size()))
        return kErrInvalidParam;
    *subsound = self->subSounds[static_cast<size_t>(index)];
    return kOK;
}

Result Sound::getName(char* name, int namelen)
{
    AK_SOUND();
    if (!name || namelen <= 0)
        return kErrInvalidParam;
    std::strncpy(name, self->name.c_str(), static_cast<size_t>(namelen));
    name[namelen - 1] = '\0';
    return kOK;
}

Result Sound::getOpenState(OpenState* openstate, unsigned* percentbuffered, bool* starving, bool* diskbusy)
{
    AK_SOUND();
    int state = self->openState.load();
    if (openstate)
        *openstate = static_cast<OpenState>(state);
    bool starve = state == kOpenStateReady && self->stream && StreamStarving(*self->stream);
    if (percentbuffered)
        *percentbuffered = state == kOpenStateReady ? (starve ? 25u : 100u) : 0u;
    if (starving)
        *starving = starve;
    if (diskbusy)
        *diskbusy = state == kOpenStateLoading;
    return kOK;
}

Result Sound::setMode(unsigned mode)
{
    AK_SOUND();
    AK_READY();
    unsigned loop = mode & (kModeLoopOff | kModeLoopNormal | kModeLoopBidi);
    if (loop)
        self->mode = (self->mode & ~static_cast<unsigned>(kModeLoopOff | kModeLoopNormal | kModeLoopBidi)) | loop;
    if (mode & kMode3D)
        self->mode = (self->mode & ~static_cast<unsigned>(kMode2D)) | kMode3D;
    else if (mode & kMode2D)
        self->mode = (self->mode & ~static_cast<unsigned>(kMode3D)) | kMode2D;
    return kOK;
}

Result Sound::getMode(unsigned* mode)
{
    AK_SOUND();
    if (!mode)
        return kErrInvalidParam;
    *mode = self->mode;
    return kOK;
}

Result Sound::setLoopPoints(unsigned loopstart, TimeUnit loopstarttype, unsigned loopend, TimeUnit loopendtype)
{
    AK_SOUND();
    AK_READY();
    auto toFrames = [&](unsigned v, TimeUnit u, uint64_t& out) {
        if (u == kTimeUnitPCM)
            out = v;
        else if (u == kTimeUnitMS)
            out = static_cast<uint64_t>(v * static_cast<double>(self->defaultFrequency) / 1000.0);
        else if (u == kTimeUnitPCMBytes)
            out = v / static_cast<unsigned>(self->channels * std::max(1, self->bits / 8));
        else
            return false;
        return true;
    };
    uint64_t a, b;
    if (!toFrames(loopstart, loopstarttype, a) || !toFrames(loopend, loopendtype, b))
        return kErrInvalidParam;
    if (a >= b || (self->length > 0 && b >= self->length))
        return kErrInvalidParam;
    self->loopStart = static_cast<uint32_t>(a);
    self->loopEnd = static_cast<uint32_t>(b);
    if (self->stream)
    {
        std::lock_guard<std::mutex> g(self->stream->lock);
        self->stream->loopStart = self->loopStart;
    }
    return kOK;
}

Result Sound::getLoopPoints(unsigned* loopstart, TimeUnit loopstarttype, unsigned* loopend, TimeUnit loopendtype)
{
    AK_SOUND();
    AK_READY();
    auto fromFrames = [&](uint64_t f, TimeUnit u) -> unsigned {
        if (u == kTimeUnitMS)
            return static_cast<unsigned>(f * 1000.0 / self->defaultFrequency);
        if (u == kTimeUnitPCMBytes)
            return static_cast<unsigned>(f) * static_cast<unsigned>(self->channels * std::max(1, self->bits / 8));
        return static_cast<unsigned>(f);
    };
    if (loopstart)
        *loopstart = fromFrames(self->loopStart, loopstarttype);
    if (loopend)
        *loopend = fromFrames(self->loopEnd, loopendtype);
    return kOK;
}

Result Sound::setUserData(void* userdata)
{
    AK_SOUND();
    self->userData = userdata;
    return kOK;
}

Result Sound::getUserData(void** userdata)
{
    AK_SOUND();
    if (!userdata)
        return kErrInvalidParam;
    *userdata = self->userData;
    return kOK;
}
} // namespace audiokit
