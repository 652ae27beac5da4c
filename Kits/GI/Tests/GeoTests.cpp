#include "Kits/GI/Geo.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(GeoMemoryStream, WritesGrowAndReadsBackAndShortReadsClearOk)
{
    Geo::MemoryStream out;
    const uint32_t values[3] = {1, 2, 3};
    EXPECT_EQ(out.Write(values, 4, 3), 3u);
    Geo::MemoryStream in(out.GetData(), out.GetSize());
    uint32_t back[4] = {};
    EXPECT_EQ(in.Read(back, 4, 4), 3u);
    EXPECT_EQ(back[2], 3u);
    EXPECT_FALSE(in.IsOk());
}

TEST(GeoRGBXTexture, RoundTripsThroughItsFileForm)
{
    Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create(2, 3);
    ASSERT_NE(texture, nullptr);
    for (int i = 0; i < 24; ++i)
        texture->GetData()[i] = static_cast<uint8_t>(i * 7);
    Geo::MemoryStream out;
    ASSERT_TRUE(Geo::WriteRGBXTexture(out, *texture));
    Geo::MemoryStream in(out.GetData(), out.GetSize());
    Geo::GeoRGBXTexture* back = Geo::ReadRGBXTexture(in);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetWidth(), 2);
    EXPECT_EQ(back->GetHeight(), 3);
    EXPECT_EQ(std::memcmp(back->GetData(), texture->GetData(), 24), 0);
    back->Release();
    texture->Release();

    // A size the stream cannot hold is refused before anything is allocated.
    const uint32_t huge[4] = {Geo::GeoRGBXTexture::kMagic, Geo::GeoRGBXTexture::kVersion, 30000, 30000};
    Geo::MemoryStream truncated(huge, sizeof(huge));
    EXPECT_EQ(Geo::ReadRGBXTexture(truncated), nullptr);
}
