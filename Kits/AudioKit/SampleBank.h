#pragma once
// The kit's sample bank (sound type 8): one file of sub-sounds, each with its format, channels,
// rate, length, loop points and a window of data (PCM, IMA ADPCM, or an embedded Ogg Vorbis or
// FLAC file). The content builder writes banks with SampleBank::Writer; System::createSound
// opens them and exposes the entries as sub-sounds.
//
//     audiokit::SampleBank::Writer bank;
//     bank.addPCM16("shot", 1, 22050, samples.data(), samples.size());
//     bank.addAdpcm("engine", 1, 22050, drone.data(), drone.size(), 0, drone.size() - 1);
//     std::vector<uint8_t> bytes = bank.bytes();
//
// Layout (little-endian): "QSB1", version (1), entry count, 0; then per entry 72 bytes: name
// (24, zero-padded), format, channels, rate, frames, loop start, loop end (inclusive; equal to
// loop start for none), ADPCM block bytes per channel, 0, data offset (u64, from the file's
// start) and data size (u64); then the data.

#include <cstdint>
#include <string>
#include <vector>

#include "Kits/AudioKit/AudioKit.h"

namespace audiokit
{
namespace detail
{
struct ByteSource;
}

class SampleBank
{
public:
    enum Format : uint32_t
    {
        kPCM16 = 1,
        kFloat = 2,
        kIMAADPCM = 3,
        kOgg = 4,
        kFLAC = 5,
    };

    struct Entry
    {
        std::string name;
        uint32_t format = kPCM16;
        uint32_t channels = 1;
        uint32_t rate = 22050;
        uint64_t frames = 0;
        uint32_t loopStart = 0;
        uint32_t loopEnd = 0;
        uint32_t blockBytes = 0;
        uint64_t dataOffset = 0;
        uint64_t dataSize = 0;
    };

    static constexpr uint32_t kHeaderBytes = 16;
    static constexpr uint32_t kEntryBytes = 72;

    class Writer
    {
    public:
        void addPCM16(const std::string& name, uint32_t channels, uint32_t rate, const int16_t* interleaved,
                      uint64_t frames, uint32_t loopStart = 0, uint32_t loopEnd = 0);
        // Encodes 16-bit PCM to IMA ADPCM blocks of `blockBytes` per channel.
        void addAdpcm(const std::string& name, uint32_t channels, uint32_t rate, const int16_t* interleaved,
                      uint64_t frames, uint32_t loopStart = 0, uint32_t loopEnd = 0, uint32_t blockBytes = 256);
        // An Ogg Vorbis or FLAC file's bytes, kept as they are.
        void addEncoded(const std::string& name, Format format, uint32_t channels, uint32_t rate, uint64_t frames,
                        const std::vector<uint8_t>& file, uint32_t loopStart = 0, uint32_t loopEnd = 0);
        std::vector<uint8_t> bytes() const;
        bool write(const std::string& path) const;

    private:
        std::vector<Entry> m_Entries;
        std::vector<std::vector<uint8_t>> m_Data;
    };

    // Whether the bytes start like a bank.
    static bool Recognise(detail::ByteSource& source);
    // The entries, every field checked against the file: 25 for a damaged table, 19 on a read error.
    static Result Parse(detail::ByteSource& source, std::vector<Entry>& out);

    static int64_t AdpcmFramesPerBlock(uint32_t blockBytes) { return 1 + (static_cast<int64_t>(blockBytes) - 4) * 2; }
    static void EncodeAdpcmBlock(const int16_t* samples, int64_t count, int stride, uint8_t* block, uint32_t blockBytes,
                                 int& index);
    static bool DecodeAdpcmBlock(const uint8_t* block, uint32_t blockBytes, int16_t* out);
};
} // namespace audiokit
