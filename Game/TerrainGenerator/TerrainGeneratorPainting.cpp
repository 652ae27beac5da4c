// TerrainGenerator: the paint tool, which scatters randomly chosen, scaled and turned cells of
// stamp sheets over a canvas (blended by one of eight modes, only where the stamp pixel falls into
// the entry's colour ranges), and the colour-map preview, which marks every pixel of a source image
// that a colour range matches. Both work on textures only.
#include <cmath>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Random.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::Random;

namespace
{
bool Unfinished(Ref<PaintEntry> e)
{
    return e->enabled && !e->done;
}

Color Blend(int32_t mode, Color s, Color d)
{
    switch (mode)
    {
        case 0: return s + d;
        case 1: return d - s;
        case 2: return s;
        case 3: return Color(d.r * s.r, d.g * s.g, d.b * s.b, d.a * s.a);
        case 4: return Color(d.r / s.r, d.g / s.g, d.b / s.b, s.a);
        case 5: return Color(std::fabs(d.r - s.r), std::fabs(d.g - s.g), std::fabs(d.b - s.b), s.a);
        case 6: return (s + d) / 2.0f;
        default: return s;
    }
}
} // namespace

bool TerrainGenerator::PrepareCanvas()
{
    Ref<PaintTool> tool = paintTool;
    Ref<Texture2D> canvas = tool->canvas;
    if (tool->clearCanvas)
        for (int32_t y = 0; y < canvas->get_height(); ++y)
            for (int32_t x = 0; x < canvas->get_width(); ++x)
                canvas->SetPixel(x, y, Color(0, 0, 0, 1));
    tool->totalCount = 0;
    for (int32_t i = 0; i < tool->entries->get_Count(); ++i)
    {
        Ref<PaintEntry> e = tool->entries->get_Item(i);
        if (!Live(e->stamp))
            return false;
        e->positions->Clear();
        e->done = false;
        tool->totalCount += e->count;
        e->cellWidth = e->cellsX != 0 ? float(e->stamp->get_width() / e->cellsX) : 0.0f;
        e->cellHeight = e->cellsY != 0 ? float(e->stamp->get_height() / e->cellsY) : 0.0f;
    }
    return true;
}

void TerrainGenerator::PickPaintEntry()
{
    Ref<PaintTool> tool = paintTool;
    tool->current = nullptr;
    // Without a candidate the random pick would never end.
    bool any = false;
    for (int32_t i = 0; i < tool->entries->get_Count() && !any; ++i)
        any = Unfinished(tool->entries->get_Item(i));
    if (!any)
        return;
    Ref<PaintEntry> e;
    do
        e = tool->entries->get_Item(Random::Range(0, tool->entries->get_Count()));
    while (!Unfinished(e));
    tool->current = e;
    e->cellX = float(Random::Range(0, e->cellsX));
    e->cellY = float(Random::Range(0, e->cellsY));
    e->rotation = Random::Range(e->rotationMin, e->rotationMax);
    e->halfCellWidth = e->cellWidth * 0.5f;
    e->halfCellHeight = e->cellHeight * 0.5f;
    e->cellOriginX = e->cellX * e->cellWidth;
    e->cellOriginY = e->cellY * e->cellHeight;
    e->stepX = 1.0f / Random::Range(e->scaleMin.x, e->scaleMax.x);
    e->stepY = e->stepX;
}

bool TerrainGenerator::PaintStep()
{
    PickPaintEntry();
    if (paintTool->current)
        PaintStamp();
    for (int32_t i = 0; i < paintTool->entries->get_Count(); ++i)
        if (Unfinished(paintTool->entries->get_Item(i)))
            return false;
    return true;
}

void TerrainGenerator::PaintStamp()
{
    Ref<PaintTool> tool = paintTool;
    Ref<PaintEntry> e = tool->current;
    if (e->positions->get_Count() >= e->count)
    {
        e->done = true;
        return;
    }
    Ref<Texture2D> canvas = tool->canvas;
    const float x0 = Random::Range(-e->cellWidth, float(canvas->get_width()));
    const float z0 = Random::Range(-e->cellHeight, float(canvas->get_height()));
    Ref<List<Ref<ColoredCurve>>> ranges = e->ranges->ranges;
    // A step of 0 or less (a scale without bound) would never leave the cell.
    if (e->stepX > 0 && e->stepY > 0)
        for (float v = 0; v < e->cellHeight + e->halfCellHeight; v += e->stepY)
            for (float u = 0; u < e->cellWidth + e->halfCellWidth; u += e->stepX)
            {
                const float cx = u / e->stepX + x0;
                const float cy = v / e->stepY + z0;
                if (!(cx >= 0 && cx < tool->canvasSize.x && cy >= 0 && cy < tool->canvasSize.y))
                    continue;
                const Vector2 sp = RotatePoint(
                    Vector2(u + e->cellOriginX - e->halfCellWidth * 0.5f,
                            v + e->cellOriginY - e->halfCellHeight * 0.5f),
                    Vector2(e->cellOriginX + e->cellWidth * 0.5f, e->cellOriginY + e->cellHeight * 0.5f), e->rotation);
                const float rx = sp.x - e->cellOriginX;
                const float ry = sp.y - e->cellOriginY;
                if (!(rx >= 0 && rx <= e->cellWidth && ry >= 0 && ry <= e->cellHeight))
                    continue;
                Color s = e->stamp->GetPixel(int32_t(sp.x), int32_t(sp.y));
                s = Color(s.r * e->tint.r, s.g * e->tint.g, s.b * e->tint.b, s.a * e->tint.a);
                s.r *= e->brightness;
                s.g *= e->brightness;
                s.b *= e->brightness;
                const Color d = canvas->GetPixel(int32_t(cx), int32_t(cy));
                bool picked = false;
                for (int32_t j = 0; j < ranges->get_Count(); ++j)
                {
                    Ref<ColoredCurve> r = ranges->get_Item(j);
                    picked |= ColorInRange(s, r->rangeStart, r->rangeEnd) != r->invert;
                }
                if (e->blendMode == 7 && s.r < d.r && s.g < d.g && s.b < d.b)
                    continue;
                if (picked)
                    canvas->SetPixel(int32_t(cx), int32_t(cy), Blend(e->blendMode, s, d));
            }
    e->positions->Add(Vector2(x0, z0));
}

void TerrainGenerator::RenderColorMapPreview(int32_t flags)
{
    Ref<ColorMapInput> input = colorMapInput;
    Ref<List<Ref<Texture2D>>> textures = input->image->textures;
    Ref<Texture2D> source = textures->get_Item(0);
    if (!Live(source))
        return;
    const int32_t sw = source->get_width(), sh = source->get_height();
    if (textures->get_Count() == 1)
        textures->Add(Texture2D::New(1, 1));
    if (!Live(textures->get_Item(1)))
        textures->set_Item(1, Texture2D::New(1, 1));
    Ref<Texture2D> preview = textures->get_Item(1);
    if (preview->get_width() != int32_t(input->size.x) || preview->get_height() != int32_t(input->size.y))
        preview->Resize(int32_t(input->size.x), int32_t(input->size.y));
    const int32_t ow = preview->get_width(), oh = preview->get_height();
    const float stepX = ow != 0 ? float(sw / ow) : 0.0f;
    const float stepY = oh != 0 ? float(sh / oh) : 0.0f;
    Ref<List<Ref<ColoredCurve>>> ranges = input->ranges->ranges;
    Ref<List<bool>> enabled = input->ranges->choice->enabled;
    const bool recolour = (flags & 1) != 0;
    const bool keep = (flags & 2) != 0;
    for (int32_t y = 0; y < oh; ++y)
        for (int32_t x = 0; x < ow; ++x)
        {
            Color c = source->GetPixel(int32_t(stepX * float(x)), int32_t(stepY * float(y)));
            bool matched = false;
            for (int32_t j = 0; j < ranges->get_Count(); ++j)
            {
                if (!enabled->get_Item(j))
                    continue;
                Ref<ColoredCurve> r = ranges->get_Item(j);
                if (!r->rangeFlag)
                {
                    if (!ColorInRange(c, r->rangeStart, r->rangeEnd))
                    {
                        matched |= r->invert;
                        if (recolour && r->invert)
                        {
                            c = ColorByIndex(
                                j, 1.0f - r->curve->Evaluate(ColorRangePosition(c, r->rangeStart, r->rangeEnd)));
                            matched = true;
                        }
                    }
                    else
                    {
                        matched |= !r->invert;
                        if (recolour && !r->invert)
                        {
                            c = ColorByIndex(j, r->curve->Evaluate(ColorRangePosition(c, r->rangeStart, r->rangeEnd)));
                            matched = true;
                        }
                    }
                }
                else
                {
                    const bool eq = c == r->rangeStart;
                    matched |= eq;
                    if (recolour && eq)
                    {
                        c = ColorByIndex(j, 1.0f);
                        matched = true;
                    }
                }
            }
            if (!keep && !matched)
                c = Color(0, 0, 0, 1);
            preview->SetPixel(x, y, c);
        }
    preview->Apply();
}

Color TerrainGenerator::ColorByIndex(int32_t index, float factor)
{
    Color c;
    switch (index)
    {
        case 0: c = Color::get_red(); break;
        case 1: c = Color::get_green(); break;
        case 2: c = Color::get_blue(); break;
        case 3: c = Color::get_yellow(); break;
        case 4: c = Color::get_white(); break;
        case 5: c = Color::get_cyan(); break;
        case 6: c = Color::get_magenta(); break;
        case 7: c = Color::get_grey(); break;
        default: return Color::get_red();
    }
    return c * factor;
}
} // namespace Game::ScriptAssembly
