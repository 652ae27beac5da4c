#include "Kits/SystemShell/AVFoundation/MovieFile.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <limits>

namespace plat
{
namespace
{
constexpr char kMagic[4] = {'Q', 'M', 'O', 'V'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 48;
constexpr size_t kEntryBytes = 32;
constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMaxAudioRate = 384000;
// A file larger than this is not read (no movie the builder makes comes near it).
constexpr uint64_t kMaxFileBytes = uint64_t(1) << 32;

void Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
}

void Put32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((value >> shift) & 0xff));
}
void Put64(std::string& out, uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8)
        out.push_back(char((value >> shift) & 0xff));
}
uint32_t Get32(const char* at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(at[i]);
    return value;
}
uint64_t Get64(const char* at)
{
    return uint64_t(Get32(at)) | (uint64_t(Get32(at + 4)) << 32);
}

// The delta onto the picture, through plain pointers the compiler may vectorise (the vectors'
// own members would be reloaded at every byte).
void XorInto(uint8_t* __restrict picture, const uint8_t* __restrict delta, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        picture[i] ^= delta[i];
}

bool PictureSizeAllowed(uint32_t width, uint32_t height)
{
    return width != 0 && height != 0 && width <= kMovieMaxSide && height <= kMovieMaxSide &&
           size_t(width) * height * 4 <= kMovieMaxFrameBytes;
}
bool AudioFormatAllowed(uint32_t rate, uint32_t channels)
{
    if (rate == 0 && channels == 0)
        return true;
    return rate != 0 && rate <= kMaxAudioRate && channels != 0 && channels <= kMaxChannels;
}
} // namespace

// ============================================================================================
// Writing
// ============================================================================================

MovieWriter::MovieWriter(uint32_t width, uint32_t height, uint32_t rateNumerator, uint32_t rateDenominator,
                         uint32_t audioRate, uint32_t channels)
{
    m_Info.width = width;
    m_Info.height = height;
    m_Info.rateNumerator = rateNumerator;
    m_Info.rateDenominator = rateDenominator;
    m_Info.audioRate = audioRate;
    m_Info.channels = channels;
    m_Valid = PictureSizeAllowed(width, height) && rateNumerator != 0 && rateDenominator != 0 &&
              AudioFormatAllowed(audioRate, channels);
}

bool MovieWriter::addFrame(const uint8_t* bgra, const int16_t* samples, size_t sampleFrames, std::string* error)
{
    if (!m_Valid)
    {
        Fail(error, "the movie's size, rate or audio format is outside what a movie file holds");
        return false;
    }
    if (!bgra)
    {
        Fail(error, "no picture");
        return false;
    }
    if (sampleFrames != 0 && (!samples || m_Info.channels == 0))
    {
        Fail(error, "samples given for a movie without audio");
        return false;
    }
    if (m_Frames.size() >= std::numeric_limits<uint32_t>::max() || sampleFrames > std::numeric_limits<uint32_t>::max())
    {
        Fail(error, "too many frames or samples");
        return false;
    }
    const size_t bytes = m_Info.frameBytes();
    Frame frame;
    frame.key = m_Frames.size() % m_KeyInterval == 0;
    std::vector<uint8_t> plain(bgra, bgra + bytes);
    if (!frame.key)
        for (size_t i = 0; i < bytes; ++i)
            plain[i] ^= m_Previous[i];
    uLongf packed = compressBound(uLong(bytes));
    frame.picture.resize(packed);
    if (compress2(reinterpret_cast<Bytef*>(frame.picture.data()), &packed, plain.data(), uLong(bytes), 6) != Z_OK)
    {
        Fail(error, "zlib could not deflate the picture");
        return false;
    }
    frame.picture.resize(packed);
    frame.samples.assign(samples, samples + sampleFrames * m_Info.channels);
    m_Previous.assign(bgra, bgra + bytes);
    m_Frames.push_back(std::move(frame));
    return true;
}

std::string MovieWriter::bytes() const
{
    uint64_t sampleCount = 0;
    for (const Frame& frame : m_Frames)
        sampleCount += m_Info.channels ? frame.samples.size() / m_Info.channels : 0;
    std::string out;
    out.append(kMagic, 4);
    Put32(out, kVersion);
    Put32(out, m_Info.width);
    Put32(out, m_Info.height);
    Put32(out, m_Info.rateNumerator);
    Put32(out, m_Info.rateDenominator);
    Put32(out, uint32_t(m_Frames.size()));
    Put32(out, m_Info.audioRate);
    Put32(out, m_Info.channels);
    Put32(out, 0); // keeps the sample count 8-byte aligned
    Put64(out, sampleCount);
    uint64_t offset = kHeaderBytes + kEntryBytes * m_Frames.size();
    for (const Frame& frame : m_Frames)
    {
        Put64(out, offset);
        Put32(out, uint32_t(frame.picture.size()));
        Put32(out, frame.key ? 0 : 1);
        offset += frame.picture.size();
        Put64(out, offset);
        Put32(out, m_Info.channels ? uint32_t(frame.samples.size() / m_Info.channels) : 0);
        Put32(out, 0);
        offset += frame.samples.size() * 2;
    }
    for (const Frame& frame : m_Frames)
    {
        out += frame.picture;
        for (int16_t sample : frame.samples)
        {
            out.push_back(char(uint16_t(sample) & 0xff));
            out.push_back(char(uint16_t(sample) >> 8));
        }
    }
    return out;
}

bool MovieWriter::writeFile(const std::string& path, std::string* error) const
{
    const std::string data = bytes();
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(data.data(), std::streamsize(data.size()));
    if (!stream.flush())
    {
        Fail(error, path + ": cannot be written");
        return false;
    }
    return true;
}

// ============================================================================================
// Reading
// ============================================================================================

std::unique_ptr<MovieFile> MovieFile::open(const std::string& path, std::string* error)
{
    std::ifstream stream(path, std::ios::binary | std::ios::ate);
    if (!stream)
    {
        Fail(error, path + ": cannot be opened");
        return nullptr;
    }
    const std::streamoff size = stream.tellg();
    if (size < 0 || uint64_t(size) > kMaxFileBytes)
    {
        Fail(error, path + ": cannot be read");
        return nullptr;
    }
    std::string bytes(size_t(size), '\0');
    stream.seekg(0);
    if (!stream.read(bytes.data(), size))
    {
        Fail(error, path + ": cannot be read");
        return nullptr;
    }
    return fromBytes(std::move(bytes), error);
}

std::unique_ptr<MovieFile> MovieFile::fromBytes(std::string bytes, std::string* error)
{
    return fromShared(std::make_shared<const std::string>(std::move(bytes)), error);
}

std::unique_ptr<MovieFile> MovieFile::fromShared(std::shared_ptr<const std::string> shared, std::string* error)
{
    if (!shared)
    {
        Fail(error, "not a movie file");
        return nullptr;
    }
    const std::string& bytes = *shared;
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, 4) != 0)
    {
        Fail(error, "not a movie file");
        return nullptr;
    }
    const char* at = bytes.data();
    if (Get32(at + 4) != kVersion)
    {
        Fail(error, "movie file version " + std::to_string(Get32(at + 4)) + " is not known");
        return nullptr;
    }
    MovieInfo info;
    info.width = Get32(at + 8);
    info.height = Get32(at + 12);
    info.rateNumerator = Get32(at + 16);
    info.rateDenominator = Get32(at + 20);
    info.frameCount = Get32(at + 24);
    info.audioRate = Get32(at + 28);
    info.channels = Get32(at + 32);
    info.sampleCount = Get64(at + 40);
    if (!PictureSizeAllowed(info.width, info.height))
    {
        Fail(error, "the movie's picture size is not allowed");
        return nullptr;
    }
    if (info.rateNumerator == 0 || info.rateDenominator == 0)
    {
        Fail(error, "the movie's frame rate is zero");
        return nullptr;
    }
    if (!AudioFormatAllowed(info.audioRate, info.channels))
    {
        Fail(error, "the movie's audio format is not allowed");
        return nullptr;
    }
    if (info.frameCount == 0)
    {
        Fail(error, "the movie has no frames");
        return nullptr;
    }
    const uint64_t size = bytes.size();
    if (info.frameCount > (size - kHeaderBytes) / kEntryBytes)
    {
        Fail(error, "the movie's index is longer than the file");
        return nullptr;
    }
    const uint64_t dataStart = kHeaderBytes + uint64_t(info.frameCount) * kEntryBytes;
    std::vector<Entry> index(info.frameCount);
    uint64_t samples = 0;
    for (uint32_t i = 0; i < info.frameCount; ++i)
    {
        const char* entry = at + kHeaderBytes + size_t(i) * kEntryBytes;
        Entry& e = index[i];
        e.pictureOffset = Get64(entry);
        e.pictureSize = Get32(entry + 8);
        const uint32_t kind = Get32(entry + 12);
        e.audioOffset = Get64(entry + 16);
        e.audioFrames = Get32(entry + 24);
        const std::string which = "frame " + std::to_string(i) + ": ";
        if (kind > 1 || (i == 0 && kind != 0))
        {
            Fail(error, which + (kind > 1 ? "unknown frame kind" : "the first frame is not a key frame"));
            return nullptr;
        }
        e.key = kind == 0;
        if (e.pictureSize == 0 || e.pictureOffset < dataStart || e.pictureOffset > size ||
            e.pictureSize > size - e.pictureOffset)
        {
            Fail(error, which + "the picture lies outside the file");
            return nullptr;
        }
        if (info.channels == 0 && e.audioFrames != 0)
        {
            Fail(error, which + "samples in a movie without audio");
            return nullptr;
        }
        // A frame without samples still names where they would start: that place is in the file
        // too, or the samples' address is computed past the buffer.
        const uint64_t audioBytes = uint64_t(e.audioFrames) * info.channels * 2;
        if (e.audioOffset < dataStart || e.audioOffset > size || audioBytes > size - e.audioOffset)
        {
            Fail(error, which + "the samples lie outside the file");
            return nullptr;
        }
        samples += e.audioFrames;
    }
    if (samples != info.sampleCount)
    {
        Fail(error, "the frames' samples do not add up to the movie's sample count");
        return nullptr;
    }
    std::unique_ptr<MovieFile> movie(new MovieFile());
    movie->m_Bytes = std::move(shared);
    movie->m_Info = info;
    movie->m_Index = std::move(index);
    return movie;
}

bool MovieFile::inflateInto(uint32_t index, std::string* error)
{
    const Entry& entry = m_Index[index];
    const size_t frameBytes = m_Info.frameBytes();
    std::vector<uint8_t>& target = entry.key ? m_Picture : m_Scratch;
    // One byte more than a picture: a stream that inflates to more is caught, not cut.
    target.resize(frameBytes + 1);
    uLongf produced = uLongf(target.size());
    uLong consumed = entry.pictureSize;
    const int result = uncompress2(target.data(), &produced,
                                   reinterpret_cast<const Bytef*>(m_Bytes->data() + entry.pictureOffset), &consumed);
    ++m_Inflated;
    if (result != Z_OK || produced != frameBytes)
    {
        m_Decoded = -1;
        Fail(error, "frame " + std::to_string(index) + ": the picture does not inflate to the movie's size");
        return false;
    }
    target.resize(frameBytes);
    if (!entry.key)
        XorInto(m_Picture.data(), m_Scratch.data(), frameBytes);
    m_Decoded = index;
    return true;
}

bool MovieFile::decodeFrame(uint32_t index, std::vector<uint8_t>& pixels, std::string* error)
{
    if (index >= m_Index.size())
    {
        Fail(error, "frame " + std::to_string(index) + " is past the movie's end");
        return false;
    }
    if (m_Decoded != int64_t(index))
    {
        uint32_t from = index;
        while (!m_Index[from].key)
            --from; // the first frame is a key frame (checked when opened)
        // Reading on from a picture between that key frame and this one skips the frames before.
        if (m_Decoded >= int64_t(from) && m_Decoded < int64_t(index))
            from = uint32_t(m_Decoded + 1);
        for (uint32_t i = from; i <= index; ++i)
            if (!inflateInto(i, error))
                return false;
    }
    pixels = m_Picture;
    return true;
}

std::vector<int16_t> MovieFile::frameAudio(uint32_t index) const
{
    std::vector<int16_t> samples;
    if (index >= m_Index.size() || m_Info.channels == 0)
        return samples;
    const Entry& entry = m_Index[index];
    if (entry.audioFrames == 0)
        return samples;
    samples.resize(size_t(entry.audioFrames) * m_Info.channels);
    const char* at = m_Bytes->data() + entry.audioOffset;
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(uint8_t(at[2 * i])) | uint16_t(uint8_t(at[2 * i + 1]) << 8));
    return samples;
}

std::vector<int16_t> MovieFile::allAudio() const
{
    std::vector<int16_t> samples;
    samples.reserve(size_t(m_Info.sampleCount) * m_Info.channels);
    for (uint32_t i = 0; i < m_Index.size(); ++i)
    {
        const std::vector<int16_t> chunk = frameAudio(i);
        samples.insert(samples.end(), chunk.begin(), chunk.end());
    }
    return samples;
}
} // namespace plat
