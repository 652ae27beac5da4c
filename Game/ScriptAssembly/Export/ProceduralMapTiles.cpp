#include "Game/ScriptAssembly/Export/ProceduralMapTiles.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::ProceduralMapTiles, "Game.ScriptAssembly", SCRIPT_FIELD(seed),
               SCRIPT_FIELD(landLevel), SCRIPT_FIELD(roadSpacing), SCRIPT_FIELD(labelSpacing), SCRIPT_FIELD(labelWidth),
               SCRIPT_FIELD(labelHeight), SCRIPT_FIELD(seaColor), SCRIPT_FIELD(landLow), SCRIPT_FIELD(landHigh),
               SCRIPT_FIELD(roadColor), SCRIPT_FIELD(labelColor), SCRIPT_METHOD(PixelColor));

namespace Game::ScriptAssembly
{
namespace
{
int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int64_t FloorMod(int64_t a, int64_t b)
{
    return a - FloorDiv(a, b) * b;
}

uint8_t ToByte(float v)
{
    const float c = v < 0 ? 0 : (v > 1 ? 1 : v);
    return uint8_t(c * 255.0f + 0.5f);
}
} // namespace

uint32_t ProceduralMapTiles::Hash(int64_t a, int64_t b)
{
    uint64_t h = uint64_t(a) * 0x9E3779B97F4A7C15ull ^ (uint64_t(b) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= uint64_t(uint32_t(seed)) * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return uint32_t(h);
}

// Value noise on a lattice of `cell` pixels, bilinear between the lattice values (0..1).
float ProceduralMapTiles::Noise(int64_t px, int64_t py, int32_t cell)
{
    const int64_t cx = FloorDiv(px, cell);
    const int64_t cy = FloorDiv(py, cell);
    const float fx = float(FloorMod(px, cell)) / float(cell);
    const float fy = float(FloorMod(py, cell)) / float(cell);
    auto at = [&](int64_t i, int64_t j) { return float(Hash(i, j) & 0xFFFF) / 65535.0f; };
    const float sx = fx * fx * (3 - 2 * fx);
    const float sy = fy * fy * (3 - 2 * fy);
    const float top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * sx;
    const float bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * sx;
    return top + (bottom - top) * sy;
}

Color ProceduralMapTiles::PixelColor(int64_t px, int64_t py)
{
    const float n = Noise(px, py, 160) * 0.7f + Noise(px, py, 37) * 0.3f;
    if (n <= landLevel)
    {
        const float ripple = (Noise(px, py, 9) - 0.5f) * 0.04f;
        return Color(seaColor.r + ripple, seaColor.g + ripple, seaColor.b + ripple, 1);
    }
    const bool road = FloorMod(px, roadSpacing) == 0 || FloorMod(py, roadSpacing) == 0;
    if (road)
        return roadColor;
    const int64_t lx = FloorMod(px, labelSpacing);
    const int64_t ly = FloorMod(py, labelSpacing);
    const int64_t ox = 10 + int64_t(Hash(FloorDiv(px, labelSpacing), FloorDiv(py, labelSpacing)) % 40);
    const int64_t oy = 10 + int64_t(Hash(FloorDiv(py, labelSpacing), FloorDiv(px, labelSpacing)) % 40);
    if (lx >= ox && lx < ox + labelWidth && ly >= oy && ly < oy + labelHeight)
        return labelColor;
    const float shade = (n - landLevel) / (1 - landLevel);
    return Color(landLow.r + (landHigh.r - landLow.r) * shade, landLow.g + (landHigh.g - landLow.g) * shade,
                 landLow.b + (landHigh.b - landLow.b) * shade, 1);
}

Ref<Array<uint8_t>> ProceduralMapTiles::GetTile(int32_t x, int32_t y, int32_t zoom)
{
    (void)zoom; // the made-up map looks the same at every zoom
    Ref<Array<uint8_t>> bytes = Array<uint8_t>::New(int64_t(tileSize) * tileSize * 3);
    uint8_t* out = bytes->data();
    for (int32_t j = 0; j < tileSize; ++j)
        for (int32_t i = 0; i < tileSize; ++i)
        {
            const Color c = PixelColor(int64_t(x) * tileSize + i, int64_t(y) * tileSize + j);
            *out++ = ToByte(c.r);
            *out++ = ToByte(c.g);
            *out++ = ToByte(c.b);
        }
    return bytes;
}
} // namespace Game::ScriptAssembly
