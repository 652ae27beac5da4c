// The image code's buffers: clamped pixel lookups, the growing byte buffer, and raw RGB files read
// and written a tile at a time.
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "scriptrt/Streams.h"

namespace
{
using namespace Game::ScriptAssembly;

TEST(PixelGrid, ClampsLookupsToTheImage)
{
    Ref<Texture2D> texture = Texture2D::New(4, 3, int32_t(QuellinEngine::TextureFormat::RGBA32), false);
    Ref<Array<Color>> pixels = Array<Color>::New(12);
    for (int32_t i = 0; i < 12; ++i)
        (*pixels)[i] = Color(i / 255.0f, 0, 0, 1);
    texture->SetPixels(pixels);
    Ref<PixelGrid> grid = PixelGrid::New(texture);
    EXPECT_EQ(grid->width, 4);
    EXPECT_EQ(grid->height, 3);
    struct Case
    {
        int32_t x, y, index;
    };
    for (const Case& c : {Case{-3, -3, 0}, Case{9, 8, 11}, Case{2, 1, 6}, Case{-1, 2, 8}, Case{5, 0, 3}})
        EXPECT_NEAR(grid->GetPixel(c.x, c.y).r * 255, c.index, 1e-3) << c.x << "," << c.y;
}

TEST(ByteBuffer, AnswersTheBytesWrittenAnyNumberOfTimes)
{
    Ref<ByteBuffer> buffer = ByteBuffer::New();
    buffer->WriteByte(0xFF);
    buffer->WriteByte(0xD8);
    for (int pass = 0; pass < 2; ++pass)
    {
        Ref<Array<uint8_t>> bytes = buffer->GetBytes();
        ASSERT_EQ(bytes->get_Length(), 2);
        EXPECT_EQ((*bytes)[0], 0xFF);
        EXPECT_EQ((*bytes)[1], 0xD8);
    }
    buffer->WriteByte(0x01);
    EXPECT_EQ(buffer->GetBytes()->get_Length(), 3);
}

TEST(RawTileBlock, CountsTilesAndPlacesTheBlockAroundATile)
{
    Ref<RawTileBlock> block = RawTileBlock::New();
    block->imageWidth = 1000;
    block->imageHeight = 600;
    block->tileWidth = 256;
    block->tileHeight = 256;
    block->UpdateTileCounts();
    EXPECT_EQ(block->tileCounts->x, 4);
    EXPECT_EQ(block->tileCounts->y, 3);
    EXPECT_EQ(block->rowStride, 3000u);

    Ref<TileCoord> tile = TileCoord::New();
    block->SetTile(tile);
    EXPECT_EQ(block->tileArea, Rect(0, 0, 261, 261));
    EXPECT_EQ(block->blockArea, Rect(0, 0, 281, 281));
    EXPECT_EQ(block->tileOffsetX, 0);
    EXPECT_EQ(block->tileOffsetY, 0);
    EXPECT_EQ(block->byteCount, 236883u);
    EXPECT_EQ(block->buffer->get_Length(), 236883);

    tile->x = 1;
    tile->y = 1;
    block->margin = 2;
    block->SetTile(tile);
    EXPECT_EQ(block->tileArea, Rect(251, 251, 266, 266));
    EXPECT_EQ(block->blockArea, Rect(229, 229, 310, 310));
    EXPECT_EQ(block->tileOffsetX, 22);

    // A narrow image: the block would reach past both sides.
    block->imageWidth = 30;
    block->margin = 0;
    tile->x = 0;
    block->SetTile(tile);
    EXPECT_FLOAT_EQ(block->blockArea.get_xMin(), 0);
    EXPECT_FLOAT_EQ(block->blockArea.get_xMax(), 30);
    EXPECT_FLOAT_EQ(block->tileArea.get_xMax(), 30);
}

TEST(RawTileBlock, ReadsABlockAndWritesItsTileBack)
{
    const std::string path = (std::filesystem::temp_directory_path() / "rawtileblock_700x500.raw").string();
    const int32_t w = 700, h = 500;
    {
        Ref<Array<uint8_t>> bytes = Array<uint8_t>::New(int64_t(w) * h * 3);
        for (int64_t i = 0; i < bytes->get_Length(); ++i)
            (*bytes)[i] = uint8_t((i * 7 + i / 2100) & 0xFF);
        System::IO::File::WriteAllBytes(System::String::FromUTF8(path), bytes);
    }
    const Ref<Array<uint8_t>> original = System::IO::File::ReadAllBytes(System::String::FromUTF8(path));
    Ref<System::IO::FileStream> file =
        System::IO::FileStream::New(System::String::FromUTF8(path), System::IO::FileMode::Open);
    Ref<RawTileBlock> block = RawTileBlock::New();
    block->file = file;
    block->imageWidth = float(w);
    block->imageHeight = float(h);
    block->tileWidth = 256;
    block->tileHeight = 256;
    block->UpdateTileCounts();
    Ref<TileCoord> tile = TileCoord::New();
    tile->x = 1;
    tile->y = 1;
    block->SetTile(tile);
    block->ReadBlock();
    // Every byte of the block is the file's at its image position.
    const int32_t bw = int32_t(block->blockArea.get_width());
    for (int32_t r = 0; r < int32_t(block->blockArea.get_height()); r += 37)
        for (int32_t c = 0; c < bw; c += 11)
        {
            const int64_t at = (int64_t(block->blockArea.get_y() + r) * w + int64_t(block->blockArea.get_x()) + c) * 3;
            ASSERT_EQ((*block->buffer)[int64_t(r) * bw * 3 + c * 3], (*original)[at]) << r << "," << c;
        }
    // Inverting the tile's bytes and writing it changes exactly the tile's pixels.
    for (int32_t r = 0; r < int32_t(block->tileArea.get_height()); ++r)
        for (int32_t c = 0; c < int32_t(block->tileArea.get_width()) * 3; ++c)
        {
            const int64_t at = int64_t(r + block->tileOffsetY) * bw * 3 + int64_t(block->tileOffsetX) * 3 + c;
            (*block->buffer)[at] = uint8_t(~(*block->buffer)[at]);
        }
    block->WriteTile();
    file->Close();
    const Ref<Array<uint8_t>> written = System::IO::File::ReadAllBytes(System::String::FromUTF8(path));
    const Rect t = block->tileArea;
    for (int32_t y = 0; y < h; y += 3)
        for (int32_t x = 0; x < w; x += 3)
        {
            const bool inside = x >= t.get_xMin() && x < t.get_xMax() && y >= t.get_yMin() && y < t.get_yMax();
            const int64_t at = (int64_t(y) * w + x) * 3;
            ASSERT_EQ((*written)[at], inside ? uint8_t(~(*original)[at]) : (*original)[at]) << x << "," << y;
        }
    std::remove(path.c_str());
}

TEST(RawTileBlock, CopiesAndClearsBuffers)
{
    Ref<RawTileBlock> block = RawTileBlock::New();
    Ref<Array<uint8_t>> a = Array<uint8_t>::New(3);
    (*a)[0] = 1, (*a)[1] = 2, (*a)[2] = 3;
    Ref<Array<uint8_t>> b = Array<uint8_t>::New(5);
    block->CopyBytes(a, b);
    EXPECT_EQ((*b)[2], 3);
    EXPECT_EQ((*b)[3], 0);
    block->buffer = b;
    block->ClearBuffer();
    EXPECT_EQ((*b)[0], 0);
}
} // namespace
