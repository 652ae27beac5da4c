// Small operations: a float carried losslessly in a colour's four channels, the rotation of a 2D
// point about a pivot, a rank count, the settings upgrade from older stored versions, and a few
// numeric and text utilities.
#include <cmath>
#include <cstring>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "scriptrt/String.h"

namespace Game::ScriptAssembly
{
using namespace Generator;

Color TerrainGenerator::FloatToColor(float x)
{
    // The float's bytes in little-endian order, least significant first.
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    auto byte = [bits](int k) { return float((bits >> (8 * k)) & 0xFFu) / 255.0f; };
    return Color(byte(0), byte(1), byte(2), byte(3));
}

float TerrainGenerator::ColorToFloat(Color c)
{
    const float channels[4] = {c.r, c.g, c.b, c.a};
    uint32_t bits = 0;
    for (int k = 0; k < 4; ++k)
        bits |= (uint32_t(int32_t(channels[k] * 255.0f)) & 0xFFu) << (8 * k);
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

float TerrainGenerator::ReadFloatFromTexture(Ref<Texture2D> texture)
{
    Color c;
    c.r = texture->GetPixel(0, 0).a;
    c.g = texture->GetPixel(1, 0).a;
    c.b = texture->GetPixel(2, 0).a;
    c.a = texture->GetPixel(3, 0).a;
    return ColorToFloat(c);
}

Vector2 TerrainGenerator::RotatePoint(Vector2 point, Vector2 pivot, float angleDegrees)
{
    Vector2 d = point - pivot;
    const float r = std::sqrt(d.x * d.x + d.y * d.y);
    if (r != 0)
        d = d / r;
    const float a = std::acos(d.x);
    float theta = d.y >= 0 ? a : 6.2831855f - a;
    theta = theta + angleDegrees * -0.017453292f;
    return Vector2(r * std::cos(theta) + pivot.x, r * std::sin(theta) + pivot.y);
}

int32_t TerrainGenerator::CountSmallerValues(Ref<List<int32_t>> list, int32_t index)
{
    const int32_t value = list->get_Item(index);
    int32_t smaller = 0;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i) < value)
            ++smaller;
    return smaller;
}

void TerrainGenerator::UpgradeSettings()
{
    const float v = dataVersion;
    if (v >= 1.8f)
        return;
    if (v < 1.04f)
    {
        for (int32_t g = 0; g < layerGroups->get_Count(); ++g)
        {
            Ref<List<Ref<GeneratorLayer>>> layers = layerGroups->get_Item(g)->layers;
            for (int32_t l = 0; l < layers->get_Count(); ++l)
            {
                Ref<List<Ref<ColorRangeSet>>> sets = layers->get_Item(l)->colorOutput->sets;
                for (int32_t s = 0; s < sets->get_Count(); ++s)
                    RebuildRangeChoice(sets->get_Item(s));
            }
        }
        for (int32_t f = 0; f < filters->get_Count(); ++f)
            RebuildRangeChoice(filters->get_Item(f)->image->colorRanges);
        for (int32_t m = 0; m < masks->get_Count(); ++m)
            RebuildRangeChoice(masks->get_Item(m)->image->colorRanges);
        dataVersion = 1.04f;
    }
    for (int32_t g = 0; g < layerGroups->get_Count(); ++g)
    {
        Ref<List<Ref<GeneratorLayer>>> layers = layerGroups->get_Item(g)->layers;
        for (int32_t l = 0; l < layers->get_Count(); ++l)
        {
            Ref<GeneratorLayer> layer = layers->get_Item(l);
            layer->splatOutput->choice->SyncRanges();
            layer->grassOutput->choice->SyncRanges();
            layer->treeOutput->choice->SyncRanges();
            layer->objectOutput->choice->SyncRanges();
        }
    }
    SyncSplatOutputs();
    dataVersion = 1.8f;
}

void TerrainGenerator::RebuildRangeChoice(Ref<ColorRangeSet> ranges)
{
    ranges->choice->BuildCurve();
}

void TerrainGenerator::SyncSplatOutputs()
{
    const int32_t n = terrainTiles->get_Item(0)->splatTextures->get_Count();
    for (int32_t g = 0; g < layerGroups->get_Count(); ++g)
    {
        Ref<List<Ref<GeneratorLayer>>> layers = layerGroups->get_Item(g)->layers;
        for (int32_t l = 0; l < layers->get_Count(); ++l)
            layers->get_Item(l)->splatOutput->ResizeSpreads(n);
    }
}

Ref<AnimationCurve> TerrainGenerator::LinearTangentCurve(Ref<AnimationCurve> source)
{
    Ref<AnimationCurve> made = AnimationCurve::New();
    Ref<Array<Keyframe>> keys = source->get_keys();
    const int32_t n = keys->get_Length();
    for (int32_t i = 0; i < n; ++i)
    {
        const Keyframe k = (*keys)[i];
        float in = 0;
        float out = 0;
        if (i > 0)
            in = (k.get_value() - (*keys)[i - 1].get_value()) / (k.get_time() - (*keys)[i - 1].get_time());
        if (i < n - 1)
            out = ((*keys)[i + 1].get_value() - k.get_value()) / ((*keys)[i + 1].get_time() - k.get_time());
        made->AddKey(Keyframe(k.get_time(), k.get_value(), in, out));
    }
    return made;
}

Text TerrainGenerator::FormatDuration(bool withHundredths, float seconds)
{
    const int32_t m = int32_t(seconds / 60);
    const float r = seconds - float(m * 60);
    if (m == 0)
        return scriptrt::FormatDouble(r, u"0.00", true);
    const int32_t w = int32_t(r);
    const int32_t c = int32_t((r - float(w)) * 100);
    Text text = System::String::Concat(scriptrt::FormatInt(m), Str(":"), scriptrt::FormatInt(w, u"00"));
    if (withHundredths)
        text = System::String::Concat(text, Str("."), scriptrt::FormatInt(c, u"00"));
    return text;
}

float TerrainGenerator::Truncate(float x)
{
    return float(int32_t(x));
}

void TerrainGenerator::Main()
{
}
} // namespace Game::ScriptAssembly
