// The sample bank: its writer, its table reader and the IMA ADPCM codec its entries may use.
#include "Kits/AudioKit/SampleBank.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Kits/AudioKit/Internal.h"

namespace audiokit
{
namespace
{
const int kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
const int kStepTable[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
                            25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
                            88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
                            307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
                            1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
                            3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
                            12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

void Put(std::vector<uint8_t>& b, size_t at, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t Get(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

int Step(int predictor, int& index, int nibble)
{
    int step = kStepTable[index];
    int diff = step >> 3;
    if (nibble & 4)
        diff += step;
    if (nibble & 2)
        diff += step >> 1;
    if (nibble & 1)
        diff += step >> 2;
    predictor += (nibble & 8) ? -diff : diff;
    predictor = std::max(-32768, std::min(32767, predictor));
    index = std::max(0, std::min(88, index + kIndexTable[nibble]));
    return predictor;
}
} // namespace

void SampleBank::EncodeAdpcmBlock(const int16_t* samples, int64_t count, int stride, uint8_t* block,
                                  uint32_t blockBytes, int& index)
{
    std::memset(block, 0, blockBytes);
    int predictor = count > 0 ? samples[0] : 0;
    block[0] = static_cast<uint8_t>(predictor & 0xff);
    block[1] = static_cast<uint8_t>((predictor >> 8) & 0xff);
    block[2] = static_cast<uint8_t>(index);
    int64_t perBlock = AdpcmFramesPerBlock(blockBytes);
    for (int64_t i = 1; i < perBlock; ++i)
    {
        int target = i < count ? samples[i * stride] : predictor;
        int step = kStepTable[index];
        int diff = target - predictor;
        int nibble = 0;
        if (diff < 0)
        {
            nibble = 8;
            diff = -diff;
        }
        if (diff >= step)
            nibble |= 4, diff -= step;
        if (diff >= step >> 1)
            nibble |= 2, diff -= step >> 1;
        if (diff >= step >> 2)
            nibble |= 1;
        predictor = Step(predictor, index, nibble);
        size_t byte = 4 + static_cast<size_t>((i - 1) / 2);
        block[byte] |= static_cast<uint8_t>((i - 1) % 2 == 0 ? nibble : nibble << 4);
    }
}

bool SampleBank::DecodeAdpcmBlock(const uint8_t* block, uint32_t blockBytes, int16_t* out)
{
    if (blockBytes < 8)
        return false;
    int predictor = static_cast<int16_t>(block[0] | (block[1] << 8));
    int index = block[2];
    if (index > 88)
        return false;
    out[0] = static_cast<int16_t>(predictor);
    int64_t perBlock = AdpcmFramesPerBlock(blockBytes);
    for (int64_t i = 1; i < perBlock; ++i)
    {
        uint8_t b = block[4 + (i - 1) / 2];
        int nibble = (i - 1) % 2 == 0 ? (b & 0xf) : (b >> 4);
        predictor = Step(predictor, index, nibble);
        out[i] = static_cast<int16_t>(predictor);
    }
    return true;
}

void SampleBank::Writer::addPCM16(const std::string& name, uint32_t channels, uint32_t rate, const int16_t* interleaved,
                                  uint64_t frames, uint32_t loopStart, uint32_t loopEnd)
{
    Entry e;
    e.name = name;
    e.format = kPCM16;
    e.channels = channels;
    e.rate = rate;
    e.frames = frames;
    e.loopStart = loopStart;
    e.loopEnd = loopEnd;
    std::vector<uint8_t> data(static_cast<size_t>(frames * channels * 2));
    for (size_t i = 0; i < frames * channels; ++i)
        Put(data, i * 2, static_cast<uint16_t>(interleaved[i]), 2);
    m_Entries.push_back(e);
    m_Data.push_back(std::move(data));
}

void SampleBank::Writer::addAdpcm(const std::string& name, uint32_t channels, uint32_t rate, const int16_t* interleaved,
                                  uint64_t frames, uint32_t loopStart, uint32_t loopEnd, uint32_t blockBytes)
{
    blockBytes = std::max<uint32_t>(8, blockBytes);
    Entry e;
    e.name = name;
    e.format = kIMAADPCM;
    e.channels = channels;
    e.rate = rate;
    e.frames = frames;
    e.loopStart = loopStart;
    e.loopEnd = loopEnd;
    e.blockBytes = blockBytes;
    int64_t perBlock = AdpcmFramesPerBlock(blockBytes);
    int64_t blocks = (static_cast<int64_t>(frames) + perBlock - 1) / perBlock;
    std::vector<uint8_t> data(static_cast<size_t>(blocks) * blockBytes * channels);
    std::vector<int> index(channels, 0);
    for (int64_t b = 0; b < blocks; ++b)
        for (uint32_t ch = 0; ch < channels; ++ch)
        {
            int64_t first = b * perBlock;
            EncodeAdpcmBlock(
                interleaved + first * channels + ch, static_cast<int64_t>(frames) - first, static_cast<int>(channels),
                data.data() + (static_cast<size_t>(b) * channels + ch) * blockBytes, blockBytes, index[ch]);
        }
    m_Entries.push_back(e);
    m_Data.push_back(std::move(data));
}

void SampleBank::Writer::addEncoded(const std::string& name, Format format, uint32_t channels, uint32_t rate,
                                    uint64_t frames, const std::vector<uint8_t>& file, uint32_t loopStart,
                                    uint32_t loopEnd)
{
    Entry e;
    e.name = name;
    e.format = format;
    e.channels = channels;
    e.rate = rate;
    e.frames = frames;
    e.loopStart = loopStart;
    e.loopEnd = loopEnd;
    m_Entries.push_back(e);
    m_Data.push_back(file);
}

std::vector<uint8_t> SampleBank::Writer::bytes() const
{
    size_t offset = kHeaderBytes + kEntryBytes * m_Entries.size();
    size_t total = offset;
    for (const auto& d : m_Data)
        total += d.size();
    std::vector<uint8_t> out(total, 0);
    std::memcpy(out.data(), "QSB1", 4);
    Put(out, 4, 1, 4);
    Put(out, 8, m_Entries.size(), 4);
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry& e = m_Entries[i];
        size_t at = kHeaderBytes + kEntryBytes * i;
        std::memcpy(out.data() + at, e.name.c_str(), std::min<size_t>(e.name.size(), 23));
        Put(out, at + 24, e.format, 4);
        Put(out, at + 28, e.channels, 4);
        Put(out, at + 32, e.rate, 4);
        Put(out, at + 36, std::min<uint64_t>(e.frames, 0xffffffffu), 4);
        Put(out, at + 40, e.loopStart, 4);
        Put(out, at + 44, e.loopEnd, 4);
        Put(out, at + 48, e.blockBytes, 4);
        Put(out, at + 56, offset, 8);
        Put(out, at + 64, m_Data[i].size(), 8);
        std::memcpy(out.data() + offset, m_Data[i].data(), m_Data[i].size());
        offset += m_Data[i].size();
    }
    return out;
}

bool SampleBank::Writer::write(const std::string& path) const
{
    std::vector<uint8_t> b = bytes();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

bool SampleBank::Recognise(detail::ByteSource& source)
{
    uint8_t magic[4] = {};
    return source.readAt(0, magic, 4) == 4 && std::memcmp(magic, "QSB1", 4) == 0;
}

Result SampleBank::Parse(detail::ByteSource& source, std::vector<Entry>& out)
{
    int64_t size = source.size();
    uint8_t header[kHeaderBytes];
    if (source.readAt(0, header, kHeaderBytes) != kHeaderBytes || std::memcmp(header, "QSB1", 4) != 0)
        return kErrFormat;
    if (Get(header + 4, 4) != 1)
        return kErrFormat;
    uint64_t count = Get(header + 8, 4);
    if (count == 0 || count > static_cast<uint64_t>((size - kHeaderBytes) / kEntryBytes))
        return kErrFormat;
    out.clear();
    for (uint64_t i = 0; i < count; ++i)
    {
        uint8_t b[kEntryBytes];
        if (source.readAt(static_cast<int64_t>(kHeaderBytes + kEntryBytes * i), b, kEntryBytes) != kEntryBytes)
            return kErrFileBad;
        Entry e;
        e.name.assign(reinterpret_cast<const char*>(b), strnlen(reinterpret_cast<const char*>(b), 24));
        e.format = static_cast<uint32_t>(Get(b + 24, 4));
        e.channels = static_cast<uint32_t>(Get(b + 28, 4));
        e.rate = static_cast<uint32_t>(Get(b + 32, 4));
        e.frames = Get(b + 36, 4);
        e.loopStart = static_cast<uint32_t>(Get(b + 40, 4));
        e.loopEnd = static_cast<uint32_t>(Get(b + 44, 4));
        e.blockBytes = static_cast<uint32_t>(Get(b + 48, 4));
        e.dataOffset = Get(b + 56, 8);
        e.dataSize = Get(b + 64, 8);
        if (e.format < kPCM16 || e.format > kFLAC || e.channels < 1 || e.channels > 8 || e.rate < 1000 ||
            e.rate > 192000)
            return kErrFormat;
        if (e.dataOffset > static_cast<uint64_t>(size) || e.dataSize > static_cast<uint64_t>(size) - e.dataOffset ||
            e.dataSize == 0)
            return kErrFormat;
        if (e.loopEnd < e.loopStart || (e.frames > 0 && e.loopEnd >= e.frames && e.loopEnd != 0))
            return kErrFormat;
        uint64_t frameBytes = e.channels * (e.format == kPCM16 ? 2u : 4u);
        if ((e.format == kPCM16 || e.format == kFloat) && e.frames * frameBytes > e.dataSize)
            return kErrFormat;
        if (e.format == kIMAADPCM)
        {
            if (e.blockBytes < 8 || e.blockBytes > 65536)
                return kErrFormat;
            uint64_t blocks = e.dataSize / (static_cast<uint64_t>(e.blockBytes) * e.channels);
            if (e.frames > blocks * static_cast<uint64_t>(AdpcmFramesPerBlock(e.blockBytes)))
                return kErrFormat;
        }
        out.push_back(e);
    }
    return kOK;
}
} // namespace audiokit
