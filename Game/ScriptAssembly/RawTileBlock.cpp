#include "Game/ScriptAssembly/RawTileBlock.h"

#include <cmath>

#include "Game/ScriptAssembly/TileCoord.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::RawTileBlock, "Game.ScriptAssembly", SCRIPT_FIELD(file), SCRIPT_FIELD(imageWidth),
               SCRIPT_FIELD(imageHeight), SCRIPT_FIELD(buffer), SCRIPT_FIELD(byteCount), SCRIPT_FIELD(tileWidth),
               SCRIPT_FIELD(tileHeight), SCRIPT_FIELD(tileCounts), SCRIPT_FIELD(filePosition), SCRIPT_FIELD(rowStride),
               SCRIPT_FIELD(tileArea), SCRIPT_FIELD(blockArea), SCRIPT_FIELD(tileOffsetX), SCRIPT_FIELD(tileOffsetY),
               SCRIPT_FIELD(margin), SCRIPT_METHOD(UpdateTileCounts), SCRIPT_METHOD(SetTile), SCRIPT_METHOD(ReadBlock),
               SCRIPT_METHOD(WriteTile), SCRIPT_METHOD(CopyBytes), SCRIPT_METHOD(ClearBuffer));

namespace Game::ScriptAssembly
{
namespace
{
// Each edge clamped by itself: the near edges to 0, the far ones to the image's size.
Rect ClampToImage(Rect r, float width, float height)
{
    float xMin = r.get_xMin();
    float yMin = r.get_yMin();
    float xMax = r.get_xMax();
    float yMax = r.get_yMax();
    if (xMin < 0)
        xMin = 0;
    if (yMin < 0)
        yMin = 0;
    if (xMax > width)
        xMax = width;
    if (yMax > height)
        yMax = height;
    return Rect::MinMaxRect(xMin, yMin, xMax, yMax);
}
} // namespace

void RawTileBlock::ctor()
{
    tileCounts = TileCoord::New();
}

void RawTileBlock::UpdateTileCounts()
{
    tileCounts->x = int32_t(std::ceil(imageWidth / tileWidth));
    tileCounts->y = int32_t(std::ceil(imageHeight / tileHeight));
    rowStride = uint64_t(imageWidth * 3);
}

void RawTileBlock::SetTile(Ref<TileCoord> tile)
{
    tileArea = Rect(tile->x * tileWidth - 5, tile->y * tileHeight - 5, tileWidth + 10, tileHeight + 10);
    tileArea = ClampToImage(tileArea, imageWidth, imageHeight);
    const float g = float(margin + 20);
    blockArea = Rect::MinMaxRect(tileArea.get_xMin() - g, tileArea.get_yMin() - g, tileArea.get_xMax() + g,
                                 tileArea.get_yMax() + g);
    blockArea = ClampToImage(blockArea, imageWidth, imageHeight);
    byteCount = uint64_t(double(blockArea.get_width()) * blockArea.get_height() * 3);
    tileOffsetX = tileArea.get_x() - blockArea.get_x();
    tileOffsetY = tileArea.get_y() - blockArea.get_y();
    if (!buffer || uint64_t(buffer->get_Length()) != byteCount)
        buffer = Array<uint8_t>::New(int64_t(byteCount));
}

void RawTileBlock::ReadBlock()
{
    const int32_t rowBytes = int32_t(blockArea.get_width() * 3);
    for (int32_t r = 0; float(r) < blockArea.get_height(); ++r)
    {
        filePosition = int64_t(
            uint64_t(double(rowStride) * blockArea.get_y() + double(rowStride) * r + double(blockArea.get_x()) * 3));
        file->Seek(filePosition, System::IO::SeekOrigin::Begin);
        file->Read(buffer, r * rowBytes, rowBytes);
    }
}

void RawTileBlock::WriteTile()
{
    const int32_t rowBytes = int32_t(tileArea.get_width() * 3);
    const int32_t blockRowBytes = int32_t(blockArea.get_width() * 3);
    for (int32_t r = 0; float(r) < tileArea.get_height(); ++r)
    {
        filePosition = int64_t(
            uint64_t(double(rowStride) * tileArea.get_y() + double(rowStride) * r + double(tileArea.get_x()) * 3));
        file->Seek(filePosition, System::IO::SeekOrigin::Begin);
        const int32_t offset = int32_t(float(r * blockRowBytes) + float(blockRowBytes) * tileOffsetY + tileOffsetX * 3);
        file->Write(buffer, offset, rowBytes);
    }
}

void RawTileBlock::CopyBytes(Ref<Array<uint8_t>> source, Ref<Array<uint8_t>> target)
{
    const int32_t count = source->get_Length();
    for (int32_t i = 0; i < count; ++i)
        (*target)[i] = (*source)[i];
}

void RawTileBlock::ClearBuffer()
{
    const int32_t count = buffer->get_Length();
    for (int32_t i = 0; i < count; ++i)
        (*buffer)[i] = 0;
}
} // namespace Game::ScriptAssembly
