#include "Runtime/Shaders/ShaderBlob.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lz4hc.h>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
struct PlatformCase
{
    std::vector<uint32_t> platforms;
    int32_t renderer;
    uint32_t expected;
    const char* error; // expected error text, or null for none
};

TEST(ShaderBlob, ThePlatformEntryFollowsTheRunningRenderer)
{
    const PlatformCase cases[] = {
        {{5, 9, 14}, kGfxRendererMetal, 2, nullptr},
        {{5, 9, 14}, kGfxRendererOpenGLES3x, 1, nullptr},
        {{5, 9, 14}, kGfxRendererOpenGLES20, 0, nullptr},
        {{9}, kGfxRendererOpenGLES20, 0, "Desired shader compiler platform 5 is not available in shader blob"},
        {{9, 15}, kGfxRendererOpenGLCore, 1, nullptr},
        {{14, 9}, kGfxRendererNull, 0, nullptr},
    };
    for (const PlatformCase& c : cases)
    {
        LogRecorder log;
        EXPECT_EQ(FindPlatformBlobIndex(c.platforms, c.renderer), c.expected) << c.renderer;
        if (c.error != nullptr)
            EXPECT_EQ(log.Count(kLogTypeError, c.error), 1u);
        else
            EXPECT_TRUE(log.lines.empty()) << c.renderer;
    }
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out(size_t(LZ4_compressBound(int(data.size()))));
    const int size = LZ4_compress_HC(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(out.data()),
                                     int(data.size()), int(out.size()), 9);
    out.resize(size_t(size));
    return out;
}

TEST(ShaderBlob, DecodingChecksRangesLengthsAndTheDecoder)
{
    std::vector<uint8_t> plain(4000);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = uint8_t(i % 7);
    std::vector<uint8_t> packed = {0xEE, 0xEE};
    const std::vector<uint8_t> compressed = Compress(plain);
    packed.insert(packed.end(), compressed.begin(), compressed.end());
    const uint32_t length = uint32_t(compressed.size());
    const std::vector<uint8_t> previous = {1, 2, 3};

    struct Case
    {
        const char* what;
        uint32_t decompressed, compressedLength, offset;
        std::vector<uint8_t> expected;
    };
    std::vector<uint8_t> garbage = packed;
    const Case cases[] = {
        {"the entry", 4000, length, 2, plain},
        {"empty lengths keep the buffer", 0, length, 2, previous},
        {"a range past the data keeps the buffer", 4000, length, 3, previous},
        {"an offset at the end keeps the buffer", 4000, 1, uint32_t(packed.size()), previous},
        {"a length LZ4 cannot reach empties the buffer", 255 * 10 + 1, 10, 2, {}},
        {"a wrong length empties the buffer", 3999, length, 2, {}},
        {"a decode from the wrong place empties the buffer", 4000, length - 1, 0, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> buffer = previous;
        DecompressPlatformBlob(packed, buffer, c.decompressed, c.compressedLength, c.offset);
        EXPECT_EQ(buffer, c.expected) << c.what;
    }
}

BlobEntryWriter FullEntry()
{
    BlobEntryWriter entry;
    entry.programType = 4;
    entry.keywords = {"FOG_LINEAR", "_EMISSION"};
    entry.code = "void main(){}";
    entry.sourceMask = 0x10;
    entry.channels = {{0, 12}, {3, 14}, {2, 12}, {5, -1}};
    entry.groups = {{"", 0, {{"_Color", 0, 1, 4, 0, 1, 3}, {"_M", 0, 4, 4, 1, 2, 0}}},
                    {"QuellinDrawCallInfo", 16, {{"_Inner", 0, 1, 2, 0, 1, 8}}}};
    entry.bindings = {{"_MainTex", 0, 1, 0xFFFFFF02u},
                      {"_Bump", 0, 2, 0x302u},
                      {"QuellinDrawCallInfo", 1, 4, 0},
                      {"_Data", 2, 5, 0},
                      {"_Out", 3, 6, 9},
                      {"_Ignored", 7, 0, 0}};
    return entry;
}

TEST(ShaderBlob, AnEntryBecomesARecordWithItsKeywordsCodeChannelsAndParameters)
{
    const std::vector<uint8_t> bytes = FullEntry().Write();
    std::unique_ptr<SerializedSubProgram> record(ParseBlobEntry(bytes.data(), bytes.data() + bytes.size()));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(PeekBlobEntryProgramType(bytes.data(), bytes.data() + bytes.size()), 4);
    EXPECT_EQ(record->m_GpuProgramType, 4);
    EXPECT_EQ(record->m_ShaderHardwareTier, 3);
    EXPECT_EQ(record->keywords.Count(), 2);
    EXPECT_TRUE(record->keywords.IsEnabled(kKeywordFogLinear) && record->keywords.IsEnabled(kKeywordEmission));
    EXPECT_EQ(std::string(record->code.begin(), record->code.end()), "void main(){}");
    // Target 12 twice keeps one pair with the later source; -1 stores no pair; all sources count.
    ASSERT_EQ(record->m_Channels.m_Channels.size(), 2u);
    EXPECT_EQ(record->m_Channels.m_Channels[0].source, 2);
    EXPECT_EQ(record->m_Channels.m_Channels[0].target, 12);
    EXPECT_EQ(record->m_Channels.m_SourceMap, 0x10u | 1u | 8u | 4u | 32u);
    ASSERT_EQ(record->m_VectorParams.size(), 1u);
    EXPECT_EQ(record->m_VectorParams[0].m_Name, "_Color");
    EXPECT_EQ(record->m_VectorParams[0].m_Index, 3);
    EXPECT_EQ(record->m_VectorParams[0].m_Dim, 4);
    ASSERT_EQ(record->m_MatrixParams.size(), 1u);
    EXPECT_EQ(record->m_MatrixParams[0].m_RowCount, 4);
    EXPECT_EQ(record->m_MatrixParams[0].m_ArraySize, 2);
    ASSERT_EQ(record->m_ConstantBuffers.size(), 1u);
    EXPECT_EQ(record->m_ConstantBuffers[0].m_Size, 16);
    EXPECT_EQ(record->m_ConstantBuffers[0].m_VectorParams[0].m_Name, "_Inner");
    ASSERT_EQ(record->m_TextureParams.size(), 2u);
    EXPECT_EQ(record->m_TextureParams[0].m_SamplerIndex, -1);
    EXPECT_EQ(record->m_TextureParams[0].m_Dim, 2);
    EXPECT_EQ(record->m_TextureParams[1].m_SamplerIndex, 3);
    EXPECT_EQ(record->m_TextureParams[1].m_Dim, 2);
    EXPECT_EQ(record->m_ConstantBufferBindings.at(0).m_Index, 4);
    EXPECT_EQ(record->m_BufferParams.at(0).m_Index, 5);
    EXPECT_EQ(record->m_UAVParams.at(0).m_OriginalIndex, 9);
}

TEST(ShaderBlob, BadEntriesAreRefusedAndNeverReadPastTheirEnd)
{
    std::vector<uint8_t> full = FullEntry().Write();
    std::vector<uint8_t> wrongMarker = full;
    wrongMarker[0] ^= 1;
    BlobEntryWriter longCode = FullEntry();
    std::vector<uint8_t> codePastEnd = longCode.Write();
    codePastEnd[4 * 7 + 4 + 12 + 4 + 12 + 2] = 0x01; // the code length word, after the keywords
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"seven bytes", std::vector<uint8_t>(full.begin(), full.begin() + 7)},
        {"wrong marker", wrongMarker},
        {"code past the end", codePastEnd},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<SerializedSubProgram> record(ParseBlobEntry(c.bytes.data(), c.bytes.data() + c.bytes.size()));
        EXPECT_EQ(record, nullptr) << c.what;
    }
    EXPECT_EQ(PeekBlobEntryProgramType(full.data(), full.data() + 7), 0);
    EXPECT_EQ(PeekBlobEntryProgramType(wrongMarker.data(), wrongMarker.data() + wrongMarker.size()), 0);

    // Every truncation is refused; the copy on the heap lets a sanitizer see any overread.
    for (size_t size = 0; size < full.size(); ++size)
    {
        std::vector<uint8_t> cut(full.begin(), full.begin() + ptrdiff_t(size));
        std::unique_ptr<SerializedSubProgram> record(ParseBlobEntry(cut.data(), cut.data() + cut.size()));
        EXPECT_EQ(record, nullptr) << size;
    }
    // Flipped bytes are read or refused, never a crash.
    for (size_t i = 0; i < full.size(); ++i)
    {
        std::vector<uint8_t> flipped = full;
        flipped[i] ^= 0xA5;
        std::unique_ptr<SerializedSubProgram> record(ParseBlobEntry(flipped.data(), flipped.data() + flipped.size()));
    }
}

TEST(ShaderBlob, EntryTablesOutsideTheBlobGiveNoEntry)
{
    const std::vector<uint8_t> entry = FullEntry().Write();
    std::vector<uint8_t> blob = AssembleBlob({entry, entry});
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    EXPECT_EQ(GetBlobEntryCount(blob), 2u);
    ASSERT_TRUE(GetBlobEntry(blob, 1, begin, end));
    EXPECT_EQ(size_t(end - begin), entry.size());
    EXPECT_FALSE(GetBlobEntry(blob, 2, begin, end));

    std::vector<uint8_t> pastEnd = blob;
    pastEnd[12] = 0xFF; // entry 1's offset
    EXPECT_FALSE(GetBlobEntry(pastEnd, 1, begin, end));
    std::vector<uint8_t> hugeCount = {0xFF, 0xFF, 0xFF, 0x7F, 12, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetBlobEntry(hugeCount, 0, begin, end));
    EXPECT_FALSE(GetBlobEntry(hugeCount, 1000, begin, end));
    EXPECT_EQ(GetBlobEntryCount({1, 0}), 0u);
}
} // namespace
