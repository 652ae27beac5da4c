#pragma once
// RawTileBlock: one tile of a large raw RGB image file (3 bytes per pixel, rows one after the
// other, no header) with a margin around it, read as a block and written back tile-only, so a map
// image can be processed tile by tile in memory.
//
//     block->file = stream; block->imageWidth = 1000; block->imageHeight = 600;
//     block->tileWidth = block->tileHeight = 256;
//     block->UpdateTileCounts();                 // 4 x 3 tiles, 3000 bytes per row
//     block->SetTile(tile); block->ReadBlock();  // tile plus a 5-pixel rim plus 20 + margin
//     ... change buffer ...;  block->WriteTile();
//
// Areas are in image pixels; each edge is clamped to the image by itself, so a block on a narrow
// image may be clamped on both sides.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"
#include "scriptrt/IO.h"

namespace Game::ScriptAssembly
{
class RawTileBlock : public System::Object
{
    SCRIPT_CLASS(RawTileBlock, System::Object);

public:
    Ref<System::IO::Stream> file;
    float imageWidth = 0;
    float imageHeight = 0;
    Ref<Array<uint8_t>> buffer;
    uint64_t byteCount = 0;
    float tileWidth = 0;
    float tileHeight = 0;
    Ref<TileCoord> tileCounts;
    int64_t filePosition = 0;
    uint64_t rowStride = 0;
    Rect tileArea = Rect(0, 0, 0, 0);
    Rect blockArea = Rect(0, 0, 0, 0);
    float tileOffsetX = 0;
    float tileOffsetY = 0;
    int32_t margin = 0;

    void ctor();
    void UpdateTileCounts();
    void SetTile(Ref<TileCoord> tile);
    void ReadBlock();
    void WriteTile();
    void CopyBytes(Ref<Array<uint8_t>> source, Ref<Array<uint8_t>> target);
    void ClearBuffer();
};
} // namespace Game::ScriptAssembly
