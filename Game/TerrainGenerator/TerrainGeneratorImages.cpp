// Image sources of filters and masks: a sample position becomes a pixel position (pixel size,
// tiling over the tile grid or an area, flips, offset, scale, rotation); colour textures are
// matched against colour ranges or colour keys, raw 16-bit height images are wrapped or clamped and
// read bilinearly; and the image of each tile is chosen by the tile's number in the grid.
#include <cmath>
#include <string>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Mathf.h"

namespace Game::ScriptAssembly
{
using namespace Generator;

namespace
{
// Where a sample falls in an image of W x H pixels. Textures and height images differ in three
// ways: the span (W or W - 1), the sense of the z flip, and whether the plain tile mapping rounds.
struct PixelMapping
{
    float x0, sx, z0, sz, spanX, spanZ;
    bool roundPlain;
    Vector2 pixelSize, scale, offset;
    int32_t sizeMode;
};

Vector2 MapToPixel(TerrainGenerator& g, const PixelMapping& m, float a, float b)
{
    Ref<TerrainTile> tile = g.currentTile;
    Ref<LayerGroup> group = g.activeGroup;
    auto over = [&](Rect r) {
        const float x = QuellinEngine::Mathf::Round(
            (m.x0 + m.sx * (m.spanX / r.get_width() * (group->scanX - r.get_xMin())) - m.offset.x) / m.scale.x);
        const float z = QuellinEngine::Mathf::Round(
            (m.z0 + m.sz * (m.spanZ / r.get_height() * (group->row - r.get_yMin())) - m.offset.y) / m.scale.y);
        return Vector2(x, z);
    };
    const bool overAll = g.settings->imageOverAllTiles;
    if (m.sizeMode == 1)
    {
        if (overAll)
            return over(g.meshArea->area);
        const float x = QuellinEngine::Mathf::Round(
            (m.x0 + m.sx * (a / m.pixelSize.x + m.spanX / tile->gridCount.x * tile->gridX) - m.offset.x) / m.scale.x);
        const float z = QuellinEngine::Mathf::Round(
            (m.z0 + m.sz * (b / m.pixelSize.y + m.spanZ / tile->gridCount.y * tile->gridY) - m.offset.y) / m.scale.y);
        return Vector2(x, z);
    }
    if (overAll)
        return over(g.currentMeshSource->rect);
    if (m.sizeMode == 0)
    {
        float x = (m.x0 + m.sx * (a / m.pixelSize.x) - m.offset.x) / m.scale.x;
        float z = (m.z0 + m.sz * (b / m.pixelSize.y) - m.offset.y) / m.scale.y;
        if (m.roundPlain)
        {
            x = QuellinEngine::Mathf::Round(x);
            z = QuellinEngine::Mathf::Round(z);
        }
        return Vector2(x, z);
    }
    const Rect p = group->area->placementRect;
    return Vector2((m.x0 + m.sx * ((a - p.get_x()) / m.pixelSize.x) - m.offset.x) / m.scale.x,
                   (m.z0 + m.sz * ((b - p.get_y()) / m.pixelSize.y) - m.offset.y) / m.scale.y);
}

// One value of a raw height image: two bytes, high first (order 1) or low first (order 0).
float ReadHeightSample(Ref<Array<uint8_t>> data, int32_t offset, int32_t byteOrder)
{
    const float first = float((*data)[offset]), second = float((*data)[offset + 1]);
    if (byteOrder == 1)
        return (first * 256.0f + second) / 65535.0f;
    if (byteOrder == 0)
        return (second * 256.0f + first) / 65535.0f;
    return 0;
}

// The value list of the current layer's chooser, or null for a kind without one.
Ref<List<float>> ChooserValues(Ref<GeneratorLayer> layer)
{
    switch (layer->kind)
    {
        case 1: return layer->colorOutput->sets->get_Item(0)->choice->weights;
        case 2:
            return layer->splatOutput->prototypeIndices->get_Count() > 0 ? layer->splatOutput->choice->weights
                                                                         : Ref<List<float>>();
        case 3: return layer->treeOutput->choice->weights;
        case 4: return layer->grassOutput->choice->weights;
        case 5: return layer->objectOutput->choice->weights;
        default: return Ref<List<float>>();
    }
}
} // namespace

Color TerrainGenerator::SampleImageColor(Ref<ImageInput> image, float a, float b)
{
    Ref<Texture2D> texture = image->textures->get_Item(image->currentTexture);
    if (!Live(texture))
        return Color(0, 0, 0, 0);
    const int32_t w = texture->get_width(), h = texture->get_height();
    const Vector2 imageOffset = activeGroup->area->imageOffset;
    a -= imageOffset.x;
    b -= imageOffset.y;
    PixelMapping m;
    m.x0 = image->flipX ? float(w - 1) : 0.0f;
    m.sx = image->flipX ? -1.0f : 1.0f;
    m.z0 = image->flipZ ? float(h - 1) : 0.0f;
    m.sz = image->flipZ ? -1.0f : 1.0f;
    m.spanX = float(w);
    m.spanZ = float(h);
    m.roundPlain = true;
    m.pixelSize = image->pixelSize;
    m.scale = image->scale;
    m.offset = image->offset;
    m.sizeMode = image->sizeMode;
    Vector2 p = MapToPixel(*this, m, a, b);
    if (image->rotated)
        p = RotatePoint(p, Vector2(float(w / 2) / image->pixelSize.x, float(h / 2) / image->pixelSize.y),
                        image->rotationAngle);
    imagePixelX = p.x;
    imagePixelY = p.y;
    Color c;
    if (image->blackOutside && (p.x > float(w) || p.x < 0 || p.y > float(h) || p.y < 0))
        c = Color(0, 0, 0, 1);
    else
        c = texture->GetPixel(int32_t(p.x), int32_t(p.y));
    return c * image->tint;
}

Color TerrainGenerator::SampleImageSource(Ref<ImageInput> image, float a, float b)
{
    const Color c = SampleImageColor(image, a, b);
    image->hasValue = true;
    image->value = c.r;
    Ref<ColorRangeSet> set = image->colorRanges;
    if (image->colorKeyed && currentLayer->kind == 2)
    {
        Ref<Texture2D> texture = image->textures->get_Item(image->currentTexture);
        const float w = float(texture->get_width()), h = float(texture->get_height());
        // Each clipped side takes r off the block, but the block keeps the sample and r texels on
        // its open side, so a corner reads (r + 1) x (r + 1) like an edge does.
        const float r = image->blockRadius;
        float e = 2 * r + 1, x = imagePixelX - r, z = imagePixelY - r;
        auto shrink = [&] { e = std::fmax(e - r, r + 1); };
        if (x < 0)
        {
            x = 0;
            shrink();
        }
        if (z < 0)
        {
            z = 0;
            shrink();
        }
        if (x > w - e - 1)
        {
            x = w - e - 1;
            shrink();
        }
        if (z > h - e - 1)
        {
            z = h - e - 1;
            shrink();
        }
        Ref<Array<Color>> pixels = texture->GetPixels(int32_t(x), int32_t(z), int32_t(e), int32_t(e));
        const int32_t n = pixels->get_Length();
        Ref<Array<float>> keys = currentTile->splatKeyWeights;
        const int32_t count = currentTile->splatWeights->get_Length();
        for (int32_t i = 0; i < count; ++i)
            (*keys)[i] = 0;
        Ref<SplatOutput> out = currentLayer->splatOutput;
        if (out->prototypeIndices->get_Count() > 0)
            for (int32_t p = 0; p < n; ++p)
                for (int32_t k = 0; k < set->ranges->get_Count(); ++k)
                {
                    Ref<ColoredCurve> range = set->ranges->get_Item(k);
                    if ((*pixels)[p] != range->rangeStart)
                        continue;
                    const int32_t entry = image->useChoiceValues ? range->insertIndex : int32_t(range->strength);
                    Ref<SplatSpread> s = out->spreads->get_Item(entry);
                    if (s->spread)
                        for (int32_t j = 0; j < count; ++j)
                            (*keys)[j] += (1.0f / float(n)) * (s->weights->get_Item(j) / s->weightTotal);
                    else
                        (*keys)[out->prototypeIndices->get_Item(entry)] += 1.0f / float(n);
                }
        return c;
    }
    if (set->ranges->get_Count() == 0)
        return c;
    image->hasValue = false;
    float v = 0;
    for (int32_t k = 0; k < set->ranges->get_Count(); ++k)
    {
        channelIndex = k;
        Ref<ColoredCurve> range = set->ranges->get_Item(k);
        if (image->useChoiceValues)
        {
            if (Ref<List<float>> values = ChooserValues(currentLayer))
                v = values->get_Item(range->insertIndex);
        }
        else
            v = range->strength;
        if (range->rangeFlag)
        {
            // An inverted exact range matches every colour but its own.
            if ((c == range->rangeStart) != range->invert)
            {
                image->value = v;
                image->hasValue = true;
            }
            continue;
        }
        const bool inside = ColorInRange(c, range->rangeStart, range->rangeEnd);
        const float q = ColorRangePosition(c, range->rangeStart, range->rangeEnd);
        if (inside && !range->invert)
        {
            if (image->useChoiceValues)
            {
                image->value = v;
                image->rangePosition = q;
                filterStrength = q;
            }
            else
                image->value = range->curve->Evaluate(q);
            image->hasValue = true;
        }
        else if (!inside && range->invert)
        {
            if (image->useChoiceValues)
            {
                image->value = v;
                image->rangePosition = q;
            }
            else
                image->value = 1 - range->curve->Evaluate(q);
            image->hasValue = true;
        }
    }
    return c;
}

void TerrainGenerator::SampleHeightImage(Ref<HeightImageInput> source, float a, float b)
{
    if (!source->fixedImage)
        SelectTileImage(source);
    if (source->currentImage >= source->imageIndices->get_Count())
        source->currentImage = 0;
    Ref<FilePathRecord> image = heightImages->get_Item(source->imageIndices->get_Item(source->currentImage));
    const float w = image->width, h = image->height;
    PixelMapping m;
    m.x0 = source->flipX ? w - 1 : 0.0f;
    m.sx = source->flipX ? -1.0f : 1.0f;
    m.z0 = source->rowsBottomUp ? 0.0f : h - 1;
    m.sz = source->rowsBottomUp ? 1.0f : -1.0f;
    m.spanX = w - 1;
    m.spanZ = h - 1;
    m.roundPlain = false;
    m.pixelSize = source->pixelSize;
    m.scale = source->scale;
    m.offset = source->offset;
    m.sizeMode = source->sizeMode;
    Vector2 p = MapToPixel(*this, m, a, b);
    if (source->rotated)
        p = RotatePoint(p, Vector2(w / 2 / source->pixelSize.x, h / 2 / source->pixelSize.y), source->rotationAngle);
    float x0 = std::floor(p.x), z0 = std::floor(p.y), x1 = std::ceil(p.x), z1 = std::ceil(p.y);
    if (source->clampToImage)
    {
        auto outside = [](float v, float limit) { return v < 0 || v >= limit; };
        if (outside(x0, w) || outside(x1, w) || outside(z0, h) || outside(z1, h))
        {
            source->result = 0;
            return;
        }
    }
    else
    {
        // A wrapped position that rounds up to the side itself is the first pixel again.
        auto wrap = [](float v, float side) {
            const float u = QuellinEngine::Mathf::Round(Frac(v / side) * side);
            return u >= side ? 0.0f : u;
        };
        x0 = wrap(x0, w);
        x1 = wrap(x1, w);
        z0 = wrap(z0, h);
        z1 = wrap(z1, h);
    }
    const int32_t row = 2 * int32_t(w);
    const int32_t p00 = 2 * int32_t(x0) + row * int32_t(z0), p10 = 2 * int32_t(x1) + row * int32_t(z0);
    const int32_t p01 = 2 * int32_t(x0) + row * int32_t(z1), p11 = 2 * int32_t(x1) + row * int32_t(z1);
    const int32_t length = image->data ? image->data->get_Length() : 0;
    auto past = [length](int32_t offset) { return offset < 0 || offset + 1 >= length; };
    if (past(p00) || past(p10) || past(p01) || past(p11))
    {
        const int32_t expected = int32_t(w * h * 2.0f);
        const int32_t side = int32_t(std::rint(std::sqrt(double(length / 2))));
        Log("Height image " + (image->name ? image->name->ToUTF8() : std::string()) + " (" +
            std::to_string(int32_t(w)) + " x " + std::to_string(int32_t(h)) + ") needs " + std::to_string(expected) +
            " bytes but holds " + std::to_string(length) + ", the data of a " + std::to_string(side) + " x " +
            std::to_string(side) + " image; the run ends");
        activeGroup->scanX = 1e12f;
        activeGroup->row = -1e11f;
        generating = false;
        return;
    }
    const int32_t order = image->byteOrder;
    const float h00 = ReadHeightSample(image->data, p00, order), h10 = ReadHeightSample(image->data, p10, order);
    const float h01 = ReadHeightSample(image->data, p01, order), h11 = ReadHeightSample(image->data, p11, order);
    const float fx = p.x - std::floor(p.x), fz = p.y - std::floor(p.y);
    const float top = h00 + fx * (h10 - h00);
    const float bottom = h01 + fx * (h11 - h01);
    source->result = top + fz * (bottom - top);
}

void TerrainGenerator::SelectTileImage(Ref<HeightImageInput> source)
{
    const int32_t n = currentTile->sequenceNumber;
    const float cols = currentTile->gridCount.x, rows = currentTile->gridCount.y;
    int32_t k = n;
    if (source->reverseOrder)
        k = int32_t(cols * rows - float(n + 1));
    if (source->mirrorRows)
        k = int32_t(cols + 2.0f * float(int32_t(std::floor(float(k) / cols) * cols)) - float(k + 1));
    // A tile numbered past the grid (reversed order gives a negative k) takes the first image.
    source->currentImage = k >= source->imageIndices->get_Count() || k < 0 ? 0 : k;
}

float TerrainGenerator::Frac(float x)
{
    return x - std::floor(x);
}

void TerrainGenerator::SelectImagesForTile(int32_t tileIndex)
{
    const int32_t g = terrainTiles->get_Item(tileIndex)->sequenceNumber;
    auto select = [g](Ref<ImageInput> image) {
        if (image->fixedTexture || image->fixedTextureB)
            return;
        const int32_t count = image->textures->get_Count();
        image->currentTexture = g >= count ? count - 1 : g;
    };
    for (int32_t i = 0; i < filters->get_Count(); ++i)
        if (filters->get_Item(i)->sourceKind == 3)
            select(filters->get_Item(i)->image);
    for (int32_t i = 0; i < masks->get_Count(); ++i)
        if (masks->get_Item(i)->sourceKind == 3)
            select(masks->get_Item(i)->image);
}
} // namespace Game::ScriptAssembly
