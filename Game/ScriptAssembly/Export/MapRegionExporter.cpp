#include "Game/ScriptAssembly/Export/MapRegionExporter.h"

#include <cmath>
#include <string>

#include "Game/ScriptAssembly/ColorLayerCompositor.h"
#include "Game/ScriptAssembly/Export/MapTileSource.h"
#include "Game/ScriptAssembly/GeoArea.h"
#include "Game/ScriptAssembly/GeoPoint.h"
#include "Game/ScriptAssembly/JpegEncoder.h"
#include "Game/ScriptAssembly/MapExportSettings.h"
#include "Game/ScriptAssembly/MapPixel.h"
#include "Game/ScriptAssembly/MapRegion.h"
#include "Game/ScriptAssembly/MapViewer.h"
#include "Game/ScriptAssembly/RawTileBlock.h"
#include "Game/ScriptAssembly/TileCoord.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Streams.h"

SCRIPT_REFLECT(Game::ScriptAssembly::MapRegionExporter, "Game.ScriptAssembly", SCRIPT_FIELD(map), SCRIPT_FIELD(region),
               SCRIPT_FIELD(tiles), SCRIPT_FIELD(folder), SCRIPT_FIELD(zoom), SCRIPT_FIELD(quality),
               SCRIPT_FIELD(timeSliced), SCRIPT_FIELD(state), SCRIPT_FIELD(finished), SCRIPT_FIELD(imageWidth),
               SCRIPT_FIELD(imageHeight), SCRIPT_FIELD(tileIndex), SCRIPT_FIELD(frames), SCRIPT_FIELD(tileStarted),
               SCRIPT_FIELD(sourcePath), SCRIPT_FIELD(resultPath), SCRIPT_FIELD(jpegPath), SCRIPT_FIELD(compositor),
               SCRIPT_FIELD(encoder), SCRIPT_FIELD(texture), SCRIPT_METHOD(Begin), SCRIPT_METHOD(Step),
               SCRIPT_METHOD(Update));

namespace Game::ScriptAssembly
{
namespace
{
using System::IO::FileMode;
using System::IO::FileStream;

Text Join(Text folder, Text name, const char* suffix)
{
    return System::String::Concat(folder, "/"_s, name, System::String::FromUTF8(suffix));
}
} // namespace

Text MapRegionExporter::PassPath(int32_t pass)
{
    if (pass >= compositor->passCount - 1)
        return resultPath;
    return Join(folder, region->name, (".pass" + std::to_string(pass) + ".raw").c_str());
}

void MapRegionExporter::Begin()
{
    compositor = map->exportSettings->compositor;
    const int32_t tileSize = tiles->tileSize;
    Ref<GeoArea> snapped = map->SnapAreaToTiles(region->upperLeft, region->lowerRight, tileSize, false, 8, zoom);
    region->upperLeft = snapped->upperLeft;
    region->lowerRight = snapped->lowerRight;
    Ref<TileCoord> count = map->TileCountBetween(region->upperLeft, region->lowerRight, tileSize, zoom);
    if (count->x < 1 || count->y < 1)
    {
        QuellinEngine::Debug::LogError(
            System::String::Concat("Map export: region "_s, region->name, " covers no whole tile"_s));
        state = -1;
        finished = true;
        return;
    }
    imageWidth = count->x * tileSize;
    imageHeight = count->y * tileSize;
    region->pixelSize->x = imageWidth;
    region->pixelSize->y = imageHeight;
    region->center = map->MidPoint(region->upperLeft, region->lowerRight, zoom);

    sourcePath = Join(folder, region->name, ".source.raw");
    resultPath = Join(folder, region->name, ".raw");
    jpegPath = Join(folder, region->name, ".jpg");
    // Snapping may leave the corner a fraction of a pixel off the pixel grid; the image starts at
    // the pixel holding the corner.
    Ref<MapPixel> origin = map->LatLongToPixel(region->upperLeft, zoom);
    WriteSource(int64_t(std::floor(origin->x + 1e-6)), int64_t(std::floor(origin->y + 1e-6)));

    for (Ref<RawTileBlock> block : {compositor->source, compositor->destination})
    {
        block->imageWidth = float(imageWidth);
        block->imageHeight = float(imageHeight);
        block->tileWidth = float(tileSize);
        block->tileHeight = float(tileSize);
        block->UpdateTileCounts();
    }
    compositor->pass = 0;
    compositor->startTime = QuellinEngine::Time::get_realtimeSinceStartup();
    tileIndex = 0;
    tileStarted = false;
    OpenPass();
    state = 1;
}

void MapRegionExporter::WriteSource(int64_t originX, int64_t originY)
{
    const int32_t tileSize = tiles->tileSize;
    Ref<FileStream> file = FileStream::New(sourcePath, FileMode::Create);
    Ref<Array<uint8_t>> row = Array<uint8_t>::New(int64_t(imageWidth) * 3);
    const int64_t firstTileX = originX / tileSize;
    const int64_t lastTileX = (originX + imageWidth - 1) / tileSize;
    int64_t cachedTileRow = -1;
    Ref<List<Ref<Array<uint8_t>>>> rowTiles = List<Ref<Array<uint8_t>>>::New();
    for (int32_t j = 0; j < imageHeight; ++j)
    {
        const int64_t gy = originY + j;
        const int64_t tileRow = gy / tileSize;
        if (tileRow != cachedTileRow)
        {
            rowTiles->Clear();
            for (int64_t tx = firstTileX; tx <= lastTileX; ++tx)
                rowTiles->Add(tiles->GetTile(int32_t(tx), int32_t(tileRow), zoom));
            cachedTileRow = tileRow;
        }
        const int64_t inTileY = gy - tileRow * tileSize;
        for (int32_t i = 0; i < imageWidth; ++i)
        {
            const int64_t gx = originX + i;
            Ref<Array<uint8_t>> tile = rowTiles->get_Item(int32_t(gx / tileSize - firstTileX));
            const int64_t at = (inTileY * tileSize + (gx % tileSize)) * 3;
            (*row)[i * 3] = (*tile)[at];
            (*row)[i * 3 + 1] = (*tile)[at + 1];
            (*row)[i * 3 + 2] = (*tile)[at + 2];
        }
        file->Write(row, 0, row->get_Length());
    }
    file->Close();
}

void MapRegionExporter::OpenPass()
{
    const int32_t pass = compositor->pass;
    compositor->source->file = FileStream::New(pass == 0 ? sourcePath : PassPath(pass - 1), FileMode::Open);
    Ref<FileStream> out = FileStream::New(PassPath(pass), FileMode::Create);
    out->SetLength(int64_t(imageWidth) * imageHeight * 3);
    compositor->destination->file = out;
}

void MapRegionExporter::ClosePass()
{
    compositor->source->file->Close();
    compositor->destination->file->Close();
    compositor->source->file = nullptr;
    compositor->destination->file = nullptr;
}

void MapRegionExporter::StartTile()
{
    Ref<TileCoord> tile = compositor->tile;
    const int32_t columns = compositor->source->tileCounts->x;
    tile->x = tileIndex % columns;
    tile->y = tileIndex / columns;
    compositor->source->SetTile(tile);
    compositor->source->ReadBlock();
    compositor->destination->SetTile(tile);
    // Pixels the layers leave alone, and the neighbours a fill blends with, start as the source's.
    compositor->destination->CopyBytes(compositor->source->buffer, compositor->destination->buffer);
    compositor->resumeRow = 0;
    compositor->resumeColumn = 0;
    compositor->running = true;
    tileStarted = true;
}

void MapRegionExporter::MakeTexture()
{
    Ref<Array<uint8_t>> bytes = System::IO::File::ReadAllBytes(resultPath);
    texture = Texture2D::New(imageWidth, imageHeight, int32_t(QuellinEngine::TextureFormat::RGB24), false);
    Ref<Array<Color>> pixels = Array<Color>::New(int64_t(imageWidth) * imageHeight);
    for (int32_t j = 0; j < imageHeight; ++j)
    {
        // The file's rows run from the north down; the texture's from the bottom up.
        const int64_t row = int64_t(imageHeight - 1 - j) * imageWidth;
        for (int32_t i = 0; i < imageWidth; ++i)
        {
            const int64_t at = (int64_t(j) * imageWidth + i) * 3;
            (*pixels)[row + i] = Color((*bytes)[at] / 255.0f, (*bytes)[at + 1] / 255.0f, (*bytes)[at + 2] / 255.0f, 1);
        }
    }
    texture->SetPixels(pixels);
    texture->Apply(false);
}

void MapRegionExporter::Step()
{
    ++frames;
    if (state == 1)
    {
        if (!tileStarted)
            StartTile();
        compositor->Process(timeSliced);
        if (compositor->running)
            return;
        compositor->destination->WriteTile();
        tileStarted = false;
        const int32_t tileTotal = compositor->source->tileCounts->x * compositor->source->tileCounts->y;
        if (++tileIndex < tileTotal)
            return;
        ClosePass();
        tileIndex = 0;
        if (++compositor->pass < compositor->passCount)
        {
            OpenPass();
            return;
        }
        for (int32_t pass = 0; pass < compositor->passCount - 1; ++pass)
            System::IO::File::Delete(PassPath(pass));
        MakeTexture();
        encoder = JpegEncoder::New(texture, quality);
        state = 2;
    }
    else if (state == 2)
    {
        // The encoder answers null (and logs) until it is done; ask once it says so.
        if (!encoder->done)
            return;
        Ref<Array<uint8_t>> bytes = encoder->GetBytes();
        if (!bytes)
            return;
        System::IO::File::WriteAllBytes(jpegPath, bytes);
        QuellinEngine::Debug::Log(System::String::Concat("Map export: wrote "_s, jpegPath));
        state = 3;
        finished = true;
    }
}

void MapRegionExporter::Update()
{
    if (state == 1 || state == 2)
        Step();
}
} // namespace Game::ScriptAssembly
