#pragma once
// The engine's own movie files (".qmov"): BGRA pictures deflated with zlib, each a key frame or
// the XOR of the previous picture (which deflates to almost nothing where little moves), and
// 16-bit interleaved PCM, one chunk of samples per frame.
//
//     plat::MovieWriter writer(160, 120, 15, 1, 22050, 1);          // 15 fps, mono at 22050 Hz
//     writer.addFrame(pixels.data(), samples.data(), samples.size());  // once per frame
//     writer.writeFile("Data/Raw/intro.qmov", &error);
//
//     std::unique_ptr<plat::MovieFile> movie = plat::MovieFile::open("Data/Raw/intro.qmov", &error);
//     std::vector<uint8_t> picture;
//     movie->decodeFrame(12, picture, &error);                      // BGRA, width * height * 4
//
// Layout, little-endian: a 48-byte header ("QMOV", version 1, width, height, the frame rate as
// numerator and denominator, the frame count, the audio rate, the channel count and the total
// sample frames as 64 bits), an index of 32 bytes per frame (picture offset 64, picture size 32,
// kind 32: 0 key, 1 delta; audio offset 64, audio sample frames 32, zero 32), then the chunks.
//
// A movie file is outside data: open() checks the header and the whole index against the bytes
// (sizes, counts, offsets inside the file, the audio chunks adding up to the sample count, a first
// frame that is a key) and refuses with a reason, so no read later allocates beyond the header's
// picture size; a picture that inflates to another size fails its decode with a reason.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat
{
struct MovieInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rateNumerator = 0; // frames per second = numerator / denominator
    uint32_t rateDenominator = 1;
    uint32_t frameCount = 0;
    uint32_t audioRate = 0;   // 0 with no audio
    uint32_t channels = 0;    // 0 with no audio
    uint64_t sampleCount = 0; // sample frames (one sample per channel each)

    size_t frameBytes() const { return size_t(width) * height * 4; }
    // The presentation time of a frame: index * denominator / numerator seconds.
    double frameTime(uint32_t index) const { return double(index) * rateDenominator / rateNumerator; }
    double durationSeconds() const { return frameTime(frameCount); }
};

// The limits open() enforces: pictures up to 8192 on a side and 64 MiB, audio up to 8 channels
// at 1 to 384000 Hz.
constexpr uint32_t kMovieMaxSide = 8192;
constexpr size_t kMovieMaxFrameBytes = size_t(64) << 20;

class MovieWriter
{
public:
    // No audio: audioRate and channels 0. A rate with a zero part, a zero or oversized picture or
    // an audio format outside the limits makes every addFrame fail.
    MovieWriter(uint32_t width, uint32_t height, uint32_t rateNumerator, uint32_t rateDenominator,
                uint32_t audioRate = 0, uint32_t channels = 0);

    // Every n-th frame is a key frame (1: all of them); the first always is. Default 30.
    void setKeyInterval(uint32_t frames) { m_KeyInterval = frames == 0 ? 1 : frames; }

    // One picture (width * height * 4 bytes of BGRA) and the sample frames that play during it
    // (interleaved, sampleFrames * channels values; none is fine).
    bool addFrame(const uint8_t* bgra, const int16_t* samples, size_t sampleFrames, std::string* error = nullptr);

    uint32_t frameCount() const { return uint32_t(m_Frames.size()); }
    // The whole file.
    std::string bytes() const;
    bool writeFile(const std::string& path, std::string* error = nullptr) const;

private:
    struct Frame
    {
        std::string picture; // deflated
        bool key = false;
        std::vector<int16_t> samples;
    };

    MovieInfo m_Info;
    bool m_Valid = false;
    uint32_t m_KeyInterval = 30;
    std::vector<uint8_t> m_Previous;
    std::vector<Frame> m_Frames;
};

class MovieFile
{
public:
    // Null with the reason in `error` when the file cannot be read or is not a sound movie.
    static std::unique_ptr<MovieFile> open(const std::string& path, std::string* error = nullptr);
    static std::unique_ptr<MovieFile> fromBytes(std::string bytes, std::string* error = nullptr);
    // Over bytes shared with other readers of the same movie (each has its own decoder).
    static std::unique_ptr<MovieFile> fromShared(std::shared_ptr<const std::string> bytes,
                                                 std::string* error = nullptr);
    const std::shared_ptr<const std::string>& sharedBytes() const { return m_Bytes; }

    const MovieInfo& info() const { return m_Info; }
    bool isKeyFrame(uint32_t index) const { return index < m_Index.size() && m_Index[index].key; }
    bool hasAudio() const { return m_Info.channels != 0; }

    // The picture of frame `index` (BGRA, frameBytes()). Reading on from the last frame decoded
    // inflates one frame; any other index decodes from the nearest key frame at or before it.
    // False with a reason for an index past the end or a damaged frame (the decoder then starts
    // again from a key frame on the next call). Not safe to call from two threads at once.
    bool decodeFrame(uint32_t index, std::vector<uint8_t>& pixels, std::string* error = nullptr);
    // The sample frames that play during frame `index`, interleaved; empty without audio.
    std::vector<int16_t> frameAudio(uint32_t index) const;
    // Every sample frame of the movie, interleaved.
    std::vector<int16_t> allAudio() const;
    uint32_t frameAudioFrames(uint32_t index) const { return index < m_Index.size() ? m_Index[index].audioFrames : 0; }

    // How many pictures were inflated so far (seeking back re-inflates from a key frame).
    uint64_t inflatedFrames() const { return m_Inflated; }

private:
    struct Entry
    {
        uint64_t pictureOffset = 0;
        uint32_t pictureSize = 0;
        bool key = false;
        uint64_t audioOffset = 0;
        uint32_t audioFrames = 0;
    };

    bool inflateInto(uint32_t index, std::string* error);

    std::shared_ptr<const std::string> m_Bytes;
    MovieInfo m_Info;
    std::vector<Entry> m_Index;
    std::vector<uint8_t> m_Picture; // the last decoded picture
    std::vector<uint8_t> m_Scratch;
    int64_t m_Decoded = -1; // the frame m_Picture holds
    uint64_t m_Inflated = 0;
};
} // namespace plat
