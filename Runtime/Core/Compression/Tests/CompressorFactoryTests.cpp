#include "Runtime/Core/Compression/CompressorFactory.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
struct FactoryCase
{
    int number;
    int compressorType;   // -1: none expected
    int decompressorType; // -1: none expected
    bool compressLogs;
    bool decompressLogs;
};

const FactoryCase kFactoryCases[] = {
    {0, -1, -1, false, false}, {1, 1, 1, false, false},
    {2, 2, 2, false, false},   {3, 3, 2, false, false}, // LZ4HC decodes with the LZ4 decoder
    {4, -1, -1, true, true},   {-1, -1, -1, true, true},
};
}

TEST(CompressorFactory, CreatesTheCodecOfEachNumberAndReportsTheRest)
{
    for (const FactoryCase& c : kFactoryCases)
    {
        SCOPED_TRACE(c.number);
        LogCapture capture;

        ICompressor* compressor = CreateCompressor(c.number, kMemFile);
        if (c.compressorType < 0)
            EXPECT_EQ(compressor, nullptr);
        else
        {
            ASSERT_NE(compressor, nullptr);
            EXPECT_EQ(compressor->GetCompressionType(), c.compressorType);
        }
        ASSERT_EQ(capture.callbacks.size(), c.compressLogs ? 1u : 0u);
        if (c.compressLogs)
        {
            EXPECT_EQ(capture.callbacks[0].message,
                      "Compressing this format (" + std::to_string(c.number) + ") is not supported on this platform.");
            EXPECT_EQ(capture.callbacks[0].type, kLogTypeError);
        }
        DestroyCompressor(compressor, kMemFile);

        capture.Clear();
        IDecompressor* decompressor = CreateDecompressor(c.number, kMemFile);
        if (c.decompressorType < 0)
        {
            EXPECT_EQ(decompressor, nullptr);
        }
        else
        {
            ASSERT_NE(decompressor, nullptr);
            EXPECT_EQ(decompressor->GetCompressionType(), c.decompressorType);
        }
        ASSERT_EQ(capture.callbacks.size(), c.decompressLogs ? 1u : 0u);
        if (c.decompressLogs)
        {
            EXPECT_EQ(capture.callbacks[0].message, "Decompressing this format (" + std::to_string(c.number) +
                                                        ") is not supported on this platform.");
        }
        DestroyDecompressor(decompressor, kMemFile);
    }
}
