#include "Runtime/Shaders/ShaderBlob.h"

#include <cstring>
#include <memory>

#include <lz4.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
const uint32_t kRendererPlatforms[22] = {19, 1,  4,  19, 19, 19, 19, 19, 5,  19, 19,
                                         9,  10, 11, 12, 13, 14, 15, 4,  16, 17, 18};

// LZ4 turns one input byte into at most 255 output bytes.
constexpr uint64_t kMaxLz4Ratio = 255;

uint32_t ReadWord(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

bool TakeWord(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    if (end - cursor < 4)
        return false;
    value = ReadWord(cursor);
    cursor += 4;
    return true;
}

void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    PutWord(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    while (out.size() % 4 != 0)
        out.push_back(0);
}
} // namespace

uint32_t GetShaderCompilerPlatform(int32_t renderer)
{
    return renderer >= 0 && renderer < 22 ? kRendererPlatforms[renderer] : 19;
}

uint32_t FindPlatformBlobIndex(const std::vector<uint32_t>& platforms, int32_t renderer)
{
    if (renderer == kGfxRendererNull)
        return 0;
    const uint32_t platform = GetShaderCompilerPlatform(renderer);
    for (size_t i = 0; i < platforms.size(); ++i)
        if (platforms[i] == platform)
            return uint32_t(i);
    char message[128];
    snprintf(message, sizeof(message), "Desired shader compiler platform %u is not available in shader blob", platform);
    LogErrorMessage(message);
    return 0;
}

void DecompressPlatformBlob(const std::vector<uint8_t>& compressed, std::vector<uint8_t>& buffer,
                            uint32_t decompressedLength, uint32_t compressedLength, uint32_t offset)
{
    if (compressedLength == 0 || decompressedLength == 0)
        return;
    if (uint64_t(offset) + compressedLength > compressed.size())
        return;
    if (decompressedLength > 2147483646u || uint64_t(decompressedLength) > kMaxLz4Ratio * compressedLength)
    {
        buffer.clear();
        return;
    }
    // Resized in place: the decode overwrites every byte, so a buffer of the right size is reused.
    buffer.resize(decompressedLength);
    const int produced =
        LZ4_decompress_safe(reinterpret_cast<const char*>(compressed.data() + offset),
                            reinterpret_cast<char*>(buffer.data()), int(compressedLength), int(decompressedLength));
    if (produced != int(decompressedLength))
        buffer.clear();
}

uint32_t GetBlobEntryCount(const std::vector<uint8_t>& blob)
{
    return blob.size() < 4 ? 0 : ReadWord(blob.data());
}

bool GetBlobEntry(const std::vector<uint8_t>& blob, uint32_t index, const uint8_t*& begin, const uint8_t*& end)
{
    if (index >= GetBlobEntryCount(blob))
        return false;
    const uint64_t tableEnd = 4 + 8 * uint64_t(index) + 8;
    if (tableEnd > blob.size())
        return false;
    const uint32_t offset = ReadWord(blob.data() + 4 + 8 * uint64_t(index));
    const uint32_t length = ReadWord(blob.data() + 8 + 8 * uint64_t(index));
    if (uint64_t(offset) + length > blob.size())
        return false;
    begin = blob.data() + offset;
    end = begin + length;
    return true;
}

int32_t PeekBlobEntryProgramType(const uint8_t* begin, const uint8_t* end)
{
    if (end - begin < 8 || ReadWord(begin) != kBlobEntryMarker)
        return 0;
    return int32_t(ReadWord(begin + 4));
}

bool ReadBlobString(const uint8_t*& cursor, const uint8_t* end, std::string& out)
{
    uint32_t length = 0;
    const uint8_t* at = cursor;
    if (!TakeWord(at, end, length))
        return false;
    const uint64_t padded = (uint64_t(length) + 3) & ~uint64_t(3);
    if (padded > uint64_t(end - at))
        return false;
    out.assign(reinterpret_cast<const char*>(at), length);
    cursor = at + padded;
    return true;
}

SerializedSubProgram* ParseBlobEntry(const uint8_t* begin, const uint8_t* end)
{
    std::unique_ptr<SerializedSubProgram> record(new SerializedSubProgram(SerializedSubProgram::kNoReserve));
    const uint8_t* cursor = begin;
    uint32_t word = 0;
    if (!TakeWord(cursor, end, word) || word != kBlobEntryMarker)
        return nullptr;
    if (!TakeWord(cursor, end, word))
        return nullptr;
    record->m_GpuProgramType = int32_t(word);
    for (int i = 0; i < 4; ++i)
        if (!TakeWord(cursor, end, word))
            return nullptr;

    uint32_t keywordCount = 0;
    if (!TakeWord(cursor, end, keywordCount))
        return nullptr;
    record->keywords.Reset();
    std::string text;
    for (uint32_t i = 0; i < keywordCount; ++i)
    {
        if (!ReadBlobString(cursor, end, text))
            return nullptr;
        record->keywords.Enable(ShaderKeywordMap::Create(text.c_str()));
    }

    uint32_t codeLength = 0;
    if (!TakeWord(cursor, end, codeLength))
        return nullptr;
    const uint64_t paddedCode = (uint64_t(codeLength) + 3) & ~uint64_t(3);
    if (paddedCode > uint64_t(end - cursor))
        return nullptr;
    record->code.assign(cursor, cursor + codeLength);
    cursor += paddedCode;

    uint32_t sourceMask = 0;
    uint32_t channelCount = 0;
    if (!TakeWord(cursor, end, sourceMask) || !TakeWord(cursor, end, channelCount))
        return nullptr;
    // Each pair takes 8 bytes: a count beyond the entry is refused before anything is reserved.
    if (uint64_t(channelCount) * 8 > uint64_t(end - cursor))
        return nullptr;
    record->m_Channels.m_Channels.reserve(channelCount);
    for (uint32_t i = 0; i < channelCount; ++i)
    {
        uint32_t source = 0;
        uint32_t target = 0;
        if (!TakeWord(cursor, end, source) || !TakeWord(cursor, end, target))
            return nullptr;
        record->AddChannelBinding(int32_t(source), int32_t(target));
    }
    record->m_Channels.m_SourceMap |= sourceMask;

    uint32_t groupCount = 0;
    if (!TakeWord(cursor, end, groupCount))
        return nullptr;
    for (uint32_t g = 0; g < groupCount; ++g)
    {
        uint32_t size = 0;
        uint32_t paramCount = 0;
        if (!ReadBlobString(cursor, end, text) || !TakeWord(cursor, end, size))
            return nullptr;
        if (g > 0)
            record->AddConstantBuffer(text.c_str(), int32_t(size));
        if (!TakeWord(cursor, end, paramCount))
            return nullptr;
        for (uint32_t p = 0; p < paramCount; ++p)
        {
            uint32_t fields[6];
            if (!ReadBlobString(cursor, end, text))
                return nullptr;
            for (uint32_t& field : fields)
                if (!TakeWord(cursor, end, field))
                    return nullptr;
            // type, rows, columns, is-matrix, array size, index
            if (fields[3] != 0)
                record->AddMatrixParam(text.c_str(), int32_t(fields[5]), int32_t(fields[4]), int32_t(fields[0]),
                                       int32_t(fields[1]));
            else
                record->AddVectorParam(text.c_str(), int32_t(fields[5]), int32_t(fields[4]), int32_t(fields[0]),
                                       int32_t(fields[2]));
        }
    }

    uint32_t bindingCount = 0;
    if (!TakeWord(cursor, end, bindingCount))
        return nullptr;
    for (uint32_t b = 0; b < bindingCount; ++b)
    {
        uint32_t kind = 0, index = 0, extra = 0;
        if (!ReadBlobString(cursor, end, text) || !TakeWord(cursor, end, kind) || !TakeWord(cursor, end, index) ||
            !TakeWord(cursor, end, extra))
            return nullptr;
        switch (kind)
        {
            case 0:
            {
                const uint32_t sampler = extra >> 8;
                record->AddTextureParam(text.c_str(), int32_t(index), sampler == 0xFFFFFFu ? -1 : int32_t(sampler),
                                        int32_t(extra & 0xFF));
                break;
            }
            case 1: record->AddConstantBufferBinding(text.c_str(), int32_t(index)); break;
            case 2: record->AddBufferParam(text.c_str(), int32_t(index)); break;
            case 3: record->AddUAVParam(text.c_str(), int32_t(index), int32_t(extra)); break;
            default: break;
        }
    }
    return record.release();
}

std::vector<uint8_t> BlobEntryWriter::Write() const
{
    std::vector<uint8_t> out;
    PutWord(out, kBlobEntryMarker);
    PutWord(out, programType);
    for (int i = 0; i < 4; ++i)
        PutWord(out, 0);
    PutWord(out, uint32_t(keywords.size()));
    for (const std::string& keyword : keywords)
        PutString(out, keyword);
    PutString(out, code);
    PutWord(out, sourceMask);
    PutWord(out, uint32_t(channels.size()));
    for (const auto& channel : channels)
    {
        PutWord(out, uint32_t(channel.first));
        PutWord(out, uint32_t(channel.second));
    }
    PutWord(out, uint32_t(groups.size()));
    for (const Group& group : groups)
    {
        PutString(out, group.name);
        PutWord(out, group.size);
        PutWord(out, uint32_t(group.params.size()));
        for (const Param& param : group.params)
        {
            PutString(out, param.name);
            for (uint32_t field : {param.type, param.rows, param.columns, param.isMatrix, param.arraySize, param.index})
                PutWord(out, field);
        }
    }
    PutWord(out, uint32_t(bindings.size()));
    for (const Binding& binding : bindings)
    {
        PutString(out, binding.name);
        PutWord(out, binding.kind);
        PutWord(out, binding.index);
        PutWord(out, binding.extra);
    }
    return out;
}

std::vector<uint8_t> AssembleBlob(const std::vector<std::vector<uint8_t>>& entries)
{
    std::vector<uint8_t> blob;
    PutWord(blob, uint32_t(entries.size()));
    uint32_t offset = uint32_t(4 + 8 * entries.size());
    for (const std::vector<uint8_t>& entry : entries)
    {
        PutWord(blob, offset);
        PutWord(blob, uint32_t(entry.size()));
        offset += uint32_t(entry.size());
    }
    for (const std::vector<uint8_t>& entry : entries)
        blob.insert(blob.end(), entry.begin(), entry.end());
    return blob;
}
