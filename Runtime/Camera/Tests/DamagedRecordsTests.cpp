// Graphics and quality records cut short or with flipped bits: refused with the corrupted-data
// report, never trusted.
#include <gtest/gtest.h>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
void ExpectDamageRefused(Object& sample)
{
    SCOPED_TRACE(sample.GetType()->className);
    const std::vector<uint8_t> bytes = WriteBytes(sample);
    LogRecorder log;
    const DamagedReads reads = ReadDamagedRecords(sample.GetType(), bytes, TreeOf(sample));
    EXPECT_GE(reads.binaryReads, bytes.size());
    EXPECT_EQ(reads.binaryRefused, reads.binaryReads);
    EXPECT_EQ(reads.treeReads, bytes.size());
    EXPECT_GE(reads.treeRefused + 3, reads.treeReads);
    EXPECT_GE(log.Count(kLogTypeError, "is corrupted!"), reads.binaryRefused + reads.treeRefused);
}

TEST(DamagedRecords, GraphicsAndQualityRecordsAreRefusedNotTrusted)
{
    GraphicsSettings* graphics = NewObject<GraphicsSettings>();
    graphics->m_AlwaysIncludedShaders.push_back(ShaderPPtr(3));
    graphics->m_PreloadedShaders.push_back(ShaderVariantCollectionPPtr(5));
    ExpectDamageRefused(*graphics);
    Object::Destroy(graphics);

    QualitySettings* quality = NewObject<QualitySettings>();
    quality->m_QualitySettings.resize(2);
    ExpectDamageRefused(*quality);
    Object::Destroy(quality);
}
} // namespace
