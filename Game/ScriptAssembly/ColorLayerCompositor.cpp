#include "Game/ScriptAssembly/ColorLayerCompositor.h"

#include <algorithm>
#include <cmath>

#include "Game/ScriptAssembly/GradientRecord.h"
#include "Game/ScriptAssembly/RawTileBlock.h"
#include "Game/ScriptAssembly/TileCoord.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::ColorLayerCompositor, "Game.ScriptAssembly", SCRIPT_FIELD(layers),
               SCRIPT_FIELD(resumeRow), SCRIPT_FIELD(resumeColumn), SCRIPT_FIELD(x), SCRIPT_FIELD(y),
               SCRIPT_FIELD(lastTime), SCRIPT_FIELD(framesPerSecond), SCRIPT_FIELD(startTime), SCRIPT_FIELD(elapsed),
               SCRIPT_FIELD(running), SCRIPT_FIELD(showProgress), SCRIPT_FIELD(showPreview), SCRIPT_FIELD(gapBridged),
               SCRIPT_FIELD(pixelBytes), SCRIPT_FIELD(ringSize), SCRIPT_FIELD(spiralPosition),
               SCRIPT_FIELD(probePosition), SCRIPT_FIELD(spiralStep), SCRIPT_FIELD(spiralState),
               SCRIPT_FIELD(lastFillPixel), SCRIPT_FIELD(edgeSteps), SCRIPT_FIELD(source), SCRIPT_FIELD(destination),
               SCRIPT_FIELD(probeDistance), SCRIPT_FIELD(valueB), SCRIPT_FIELD(readMode), SCRIPT_FIELD(tile),
               SCRIPT_FIELD(pass), SCRIPT_FIELD(passCount), SCRIPT_FIELD(writeResult), SCRIPT_METHOD(RangePosition),
               SCRIPT_METHOD(RangeColor), SCRIPT_METHOD(SwapLayers), SCRIPT_METHOD(CopyLayer), SCRIPT_METHOD(Process),
               SCRIPT_METHOD(FillFromOutside), SCRIPT_METHOD(GetPixel), SCRIPT_METHOD(SetPixel),
               SCRIPT_METHOD(ReadPixelFromFile), SCRIPT_METHOD(InRange), SCRIPT_METHOD(ColorDistance));

namespace Game::ScriptAssembly
{
namespace
{
float RealTime()
{
    return QuellinEngine::Time::get_realtimeSinceStartup();
}

Color ChannelMin(Color a, Color b)
{
    return Color(std::min(a.r, b.r), std::min(a.g, b.g), std::min(a.b, b.b), 1);
}

Color ChannelMax(Color a, Color b)
{
    return Color(std::max(a.r, b.r), std::max(a.g, b.g), std::max(a.b, b.b), 1);
}

Color ColorOfBytes(const uint8_t* p)
{
    return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1);
}

float Clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
} // namespace

float (*ColorLayerCompositor::Clock)() = &RealTime;

void ColorLayerCompositor::ctor()
{
    layers = List<Ref<GradientRecord>>::New();
    pixelBytes = Array<uint8_t>::New(3);
    source = RawTileBlock::New();
    destination = RawTileBlock::New();
    tile = TileCoord::New();
}

float ColorLayerCompositor::RangePosition(Color c, Color a, Color b)
{
    const Color lo = ChannelMin(a, b);
    const Color hi = ChannelMax(a, b);
    const float dr = c.r - lo.r, dg = c.g - lo.g, db = c.b - lo.b;
    if (dr < 0 || dg < 0 || db < 0 || dr > hi.r - lo.r || dg > hi.g - lo.g || db > hi.b - lo.b)
        return -1;
    const float s = (hi.r - lo.r) + (hi.g - lo.g) + (hi.b - lo.b);
    if (s == 0)
        return 1.0f;
    return (dr + dg + db) / s;
}

Color ColorLayerCompositor::RangeColor(float t, Color a, Color b)
{
    const Color lo = ChannelMin(a, b);
    const Color hi = ChannelMax(a, b);
    return Color(lo.r + (hi.r - lo.r) * t, lo.g + (hi.g - lo.g) * t, lo.b + (hi.b - lo.b) * t, 1);
}

void ColorLayerCompositor::SwapLayers(int32_t i, int32_t j)
{
    Ref<GradientRecord> a = layers->get_Item(i);
    layers->set_Item(i, layers->get_Item(j));
    layers->set_Item(j, a);
}

void ColorLayerCompositor::CopyLayer(int32_t target, int32_t sourceIndex)
{
    Ref<GradientRecord> to = layers->get_Item(target);
    Ref<GradientRecord> from = layers->get_Item(sourceIndex);
    to->rangeLow = from->rangeLow;
    to->rangeHigh = from->rangeHigh;
    to->valueCurve = from->valueCurve;
    to->colorLow = from->colorLow;
    to->colorHigh = from->colorHigh;
    to->colorCurve = from->colorCurve;
    to->opacity = from->opacity;
    to->blendMode = from->blendMode;
    to->enabled = from->enabled;
    to->overlay = from->overlay;
    to->range = from->range;
    to->steps = from->steps;
}

void ColorLayerCompositor::Process(bool timeSliced)
{
    lastTime = Clock();
    lastFillPixel.y = -100;
    y = resumeRow;
    const float budget = 1 / framesPerSecond;
    while (float(y) < source->tileArea.get_height() + source->tileOffsetY)
    {
        ringSize = 3;
        spiralPosition = Vector2(-1, float(y - 1));
        spiralStep = Vector2(1, 0);
        spiralState = 1;
        edgeSteps = 0;
        x = int32_t(source->tileOffsetX + float(resumeColumn));
        while (float(x) < source->tileArea.get_width() + source->tileOffsetX)
        {
            const Color src = GetPixel(source, x, y);
            Color out = src;
            const int32_t count = layers->get_Count();
            for (int32_t i = 0; i < count; ++i)
            {
                Ref<GradientRecord> layer = layers->get_Item(i);
                if (!layer->enabled && !layer->overlay)
                    continue;
                const float t = RangePosition(src, layer->rangeLow, layer->rangeHigh);
                if (t == -1)
                    continue;
                const float v = layer->valueCurve->Evaluate(t);
                const float w = layer->colorCurve->Evaluate(v);
                const Color col = RangeColor(w, layer->colorLow, layer->colorHigh);
                const float o = layer->opacity;
                if (layer->overlay)
                {
                    out.r += 1 - v;
                    out.g += v;
                    out.b += 1;
                    continue;
                }
                if (layer->blendMode == 9)
                {
                    const bool nextToLastFill = float(x) == lastFillPixel.x + 1 && float(y) == lastFillPixel.y;
                    if (nextToLastFill && ringSize >= 4)
                    {
                        if (spiralState == 3 || spiralState == 4)
                        {
                            spiralPosition = Vector2(float(x + (ringSize - 1) / 2), float(y - (ringSize - 1) / 2));
                            spiralState = 2;
                            edgeSteps = 0;
                            spiralStep = Vector2(-1, 0);
                        }
                        else if (spiralState == 2)
                            ringSize -= 2;
                        else if (spiralState == 1)
                        {
                            if (edgeSteps > 0)
                                --edgeSteps;
                            else
                            {
                                spiralPosition.x += 1;
                                ringSize -= 2;
                            }
                        }
                        out = FillFromOutside(x, y, false, layer->rangeLow, layer->rangeHigh, layer->colorLow);
                    }
                    else
                        out = FillFromOutside(x, y, true, layer->rangeLow, layer->rangeHigh, layer->colorLow);
                    lastFillPixel = Vector2(float(x), float(y));
                    continue;
                }
                const Color c(col.r * o, col.g * o, col.b * o, col.a);
                switch (layer->blendMode)
                {
                    case 0: out.r += c.r, out.g += c.g, out.b += c.b; break;
                    case 1: out.r -= c.r, out.g -= c.g, out.b -= c.b; break;
                    case 2:
                        out.r = src.r * (1 - o) + col.r * o;
                        out.g = src.g * (1 - o) + col.g * o;
                        out.b = src.b * (1 - o) + col.b * o;
                        break;
                    case 3: out.r *= c.r, out.g *= c.g, out.b *= c.b; break;
                    case 4:
                        if (c.r != 0)
                            out.r = src.r / c.r;
                        if (c.g != 0)
                            out.g = src.g / c.g;
                        if (c.b != 0)
                            out.b = src.b / c.b;
                        break;
                    case 5:
                        out.r = std::fabs(c.r - src.r), out.g = std::fabs(c.g - src.g), out.b = std::fabs(c.b - src.b);
                        break;
                    case 6:
                        out.r = (src.r + c.r) * 0.5f, out.g = (src.g + c.g) * 0.5f, out.b = (src.b + c.b) * 0.5f;
                        break;
                    case 7:
                        if (c.r > src.r)
                            out.r = c.r;
                        if (c.g > src.g)
                            out.g = c.g;
                        if (c.b > src.b)
                            out.b = c.b;
                        break;
                    case 8:
                        if (c.r < src.r)
                            out.r = c.r;
                        if (c.g < src.g)
                            out.g = c.g;
                        if (c.b < src.b)
                            out.b = c.b;
                        break;
                    default: break;
                }
            }
            out.r = Clamp01(out.r);
            out.g = Clamp01(out.g);
            out.b = Clamp01(out.b);
            SetPixel(destination, x, y, out);
            if (timeSliced && Clock() - lastTime > budget)
            {
                resumeRow = y;
                resumeColumn = int32_t(float(x) - source->tileOffsetX + 1);
                if (readMode == 2)
                    elapsed = Clock() - startTime;
                return;
            }
            ++x;
        }
        resumeColumn = 0;
        ++y;
    }
    running = false;
}

void ColorLayerCompositor::AdvanceSpiral()
{
    ++edgeSteps;
    if (spiralState == 1 && edgeSteps >= ringSize)
    {
        spiralStep = Vector2(0, 1);
        edgeSteps = 0;
        spiralState = 2;
    }
    else if (edgeSteps >= ringSize - 1 && spiralState == 2)
    {
        spiralStep = Vector2(-1, 0);
        edgeSteps = 0;
        spiralState = 3;
    }
    else if (edgeSteps >= ringSize - 1 && spiralState == 3)
    {
        spiralStep = Vector2(0, -1);
        edgeSteps = 0;
        spiralState = 4;
    }
    else if (edgeSteps >= ringSize - 2 && spiralState == 4)
    {
        spiralStep = Vector2(1, 0);
        edgeSteps = 0;
        spiralPosition = spiralPosition + Vector2(-1, -2);
        spiralState = 1;
        ringSize += 2;
        return;
    }
    spiralPosition = spiralPosition + spiralStep;
}

// Whether a ring of this side around the pixel (with a pixel to spare for a continued search,
// whose ring is shifted by one) covers every pixel the search can read: the block when positions
// are clamped into it, else the whole image.
bool ColorLayerCompositor::RingCoversSearchArea(int32_t px, int32_t py, int32_t ring)
{
    float left = 0, top = 0, right = source->blockArea.get_width() - 1, bottom = source->blockArea.get_height() - 1;
    if (readMode != 1)
    {
        left = -source->blockArea.get_x();
        top = -source->blockArea.get_y();
        right = source->imageWidth - 1 - source->blockArea.get_x();
        bottom = source->imageHeight - 1 - source->blockArea.get_y();
    }
    const float half = float((ring - 1) / 2 - 1);
    return float(px) - half <= left && float(px) + half >= right && float(py) - half <= top &&
           float(py) + half >= bottom;
}

Color ColorLayerCompositor::FillFromOutside(int32_t px, int32_t py, bool restart, Color low, Color high,
                                            Color markColor)
{
    if (restart)
    {
        ringSize = 3;
        spiralPosition = Vector2(float(px - 1), float(py - 1));
        spiralStep = Vector2(1, 0);
        spiralState = 1;
        edgeSteps = 0;
    }
    Color p = GetPixel(source, int32_t(spiralPosition.x), int32_t(spiralPosition.y));
    while (InRange(low, high, p))
    {
        const int32_t ringBefore = ringSize;
        AdvanceSpiral();
        // A block (or image) wholly inside the range has no outside pixel: once the ring has
        // covered all of it the pixel keeps its source colour.
        if (ringSize != ringBefore && RingCoversSearchArea(px, py, ringBefore))
        {
            const Color own = GetPixel(source, px, py);
            SetPixel(destination, px, py, own);
            return own;
        }
        p = GetPixel(source, int32_t(spiralPosition.x), int32_t(spiralPosition.y));
    }

    const Vector2 d = spiralPosition - Vector2(float(px), float(py));
    const float distance = d.get_magnitude();
    if (distance > 4 && pass <= 0)
    {
        const int32_t fx = int32_t(spiralPosition.x);
        const int32_t fy = int32_t(spiralPosition.y);
        for (int32_t j = fy - 1; j <= fy + 1; ++j)
            for (int32_t i = fx - 1; i <= fx + 1; ++i)
            {
                const Color s = GetPixel(source, i, j);
                if (s.r <= markColor.r && s.g <= markColor.g && s.b <= markColor.b)
                    SetPixel(destination, i, j, Color(0, 0, 0, 1));
            }
    }
    if (pass < passCount - 1 && distance > 0)
    {
        probePosition = Vector2(float(px), float(py)) + d / distance * float(probeDistance);
        p = GetPixel(source, int32_t(probePosition.x), int32_t(probePosition.y));
        if (InRange(low, high, p))
        {
            gapBridged = true;
            SetPixel(destination, px, py, p);
            return p;
        }
    }

    Color sum(0, 0, 0, 0);
    float weight = 0;
    const int32_t nx[4] = {px - 1, px, px + 1, px};
    const int32_t ny[4] = {py, py - 1, py, py + 1};
    for (int32_t i = 0; i < 4; ++i)
    {
        const Color n = GetPixel(destination, nx[i], ny[i]);
        if (InRange(low, high, n))
            continue;
        int32_t k = ColorDistance(n, p);
        if (GetPixel(source, nx[i], ny[i]) == n)
            k *= 10;
        if (k > 20)
        {
            const float h = float(k) / 360.0f;
            sum = sum + n * h;
            weight += h;
        }
    }
    const Color result = (p + sum) / (weight + 1);
    SetPixel(destination, px, py, result);
    return result;
}

Color ColorLayerCompositor::GetPixel(Ref<RawTileBlock> block, int32_t px, int32_t py)
{
    const int32_t width = int32_t(block->blockArea.get_width());
    const int32_t height = int32_t(block->blockArea.get_height());
    if (readMode == 1)
    {
        if (px < 0)
            px = -px;
        if (py < 0)
            py = -py;
        if (px > width - 1)
            px = width - 1;
        if (py > height - 1)
            py = height - 1;
    }
    else if (px < 0 || py < 0 || px >= width || py >= height)
        return ReadPixelFromFile(block, px, py);
    Ref<Array<uint8_t>> bytes = block->buffer;
    const int64_t at = int64_t(px) * 3 + int64_t(py) * width * 3;
    return Color((*bytes)[at] / 255.0f, (*bytes)[at + 1] / 255.0f, (*bytes)[at + 2] / 255.0f, 1);
}

void ColorLayerCompositor::SetPixel(Ref<RawTileBlock> block, int32_t px, int32_t py, Color c)
{
    const int32_t width = int32_t(block->blockArea.get_width());
    const int32_t height = int32_t(block->blockArea.get_height());
    if (px < 0)
        px = -px;
    if (py < 0)
        py = -py;
    if (px > width - 1)
        px = width - 1;
    if (py > height - 1)
        py = height - 1;
    Ref<Array<uint8_t>> bytes = block->buffer;
    const int64_t at = int64_t(px) * 3 + int64_t(py) * width * 3;
    (*bytes)[at] = uint8_t(int32_t(c.r * 255));
    (*bytes)[at + 1] = uint8_t(int32_t(c.g * 255));
    (*bytes)[at + 2] = uint8_t(int32_t(c.b * 255));
}

Color ColorLayerCompositor::ReadPixelFromFile(Ref<RawTileBlock> block, int32_t px, int32_t py)
{
    int32_t column = px + int32_t(block->blockArea.get_x());
    int32_t row = py + int32_t(block->blockArea.get_y());
    const int32_t lastColumn = int32_t(block->imageWidth) - 1;
    const int32_t lastRow = int32_t(block->imageHeight) - 1;
    if (column < 0)
        column = -column;
    if (row < 0)
        row = -row;
    if (column > lastColumn)
        column = lastColumn;
    if (row > lastRow)
        row = lastRow;
    block->file->Seek(int64_t(column) * 3 + int64_t(row) * int64_t(block->rowStride), System::IO::SeekOrigin::Begin);
    block->file->Read(pixelBytes, 0, 3);
    return ColorOfBytes(pixelBytes->data());
}

bool ColorLayerCompositor::InRange(Color low, Color high, Color c)
{
    return low.r <= c.r && c.r <= high.r && low.g <= c.g && c.g <= high.g && low.b <= c.b && c.b <= high.b;
}

int32_t ColorLayerCompositor::ColorDistance(Color a, Color b)
{
    return int32_t((std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b)) * 255);
}
} // namespace Game::ScriptAssembly
