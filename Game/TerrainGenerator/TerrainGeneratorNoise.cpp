// Fractal noise: the engine's Perlin noise summed over octaves, each extra octave centred on zero
// before it is weighted. The noise stage of filters and masks samples it per point; the noise tool
// previews the same kind of noise into a texture or writes it, shaped by a curve, as a headerless
// 16-bit height image that the height-image sources read back.
#include <cmath>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Mathf.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::Mathf;

namespace
{
// The sample positions are divided by the scale: at zero (or a scale that is no number) the noise
// is sampled unscaled rather than at infinite positions.
float UsableNoiseScale(float scale)
{
    return scale == 0.0f || !std::isfinite(scale) ? 1.0f : scale;
}
} // namespace

float TerrainGenerator::FractalNoise(float x, float z, float offsetX, float offsetZ, float scale, float octaves,
                                     float lacunarity)
{
    const float s = UsableNoiseScale(currentLayer->noiseScale * scale);
    const float px = s * (currentLayer->randomOffset.x + offsetX + 50.0f) + x;
    const float pz = s * (currentLayer->randomOffset.y + offsetZ + 50.0f) + z;
    float n = Mathf::PerlinNoise(px / s, pz / s);
    float t = 2.0f;
    for (float o = 1.0f; o < octaves; o += 1.0f)
    {
        n += (Mathf::PerlinNoise(px / (s / t), pz / (s / t)) - 0.5f) / t;
        t *= lacunarity;
    }
    return n;
}

void TerrainGenerator::RenderNoisePreview(int32_t pixels, int32_t samples, int32_t mode, bool exportFlag)
{
    Ref<NoiseSettings> ns = noiseTool->settings;
    const float f = UsableNoiseScale(ns->scale), ox = ns->offset.x, oy = ns->offset.y;
    const int32_t octaves = ns->octaves;
    if (mode == 0)
    {
        const int32_t d = pixels, b = samples;
        if (d <= 0 || b <= 0)
            return; // no pixel to draw or no sample to draw it from
        Ref<Array<Color>> colours = Array<Color>::New(d * d);
        const float m = float(b) / float(d);
        const float o = float(-(b / 2));
        for (float l = 0; l < float(b); l += m)
            for (float t = 0; t < float(b); t += m)
            {
                const float u = o + l, a = o + t;
                const float nx = a + f * (ox + 5000.0f), nz = u + f * (oy + 5000.0f);
                float n = Mathf::PerlinNoise(nx / f, nz / f);
                float w = 2.0f;
                for (int32_t i = 1; i < octaves; ++i, w *= 2.0f)
                    n += (Mathf::PerlinNoise(nx / (f / w), nz / (f / w)) - 0.5f) / w;
                // The alpha is left at 0: only the grey channels carry the noise.
                Color c(n, n, n, 0);
                int32_t index = int32_t(t / m + float(d) * (l / m));
                if (index >= d * d)
                    index = d * d - 1;
                (*colours)[index] = c;
            }
        Ref<Texture2D> target = exportFlag ? noiseTool->exportTexture : noiseTool->previewTexture;
        if (exportFlag && target->get_width() != d)
            target->Resize(d, d);
        target->SetPixels(colours);
        target->Apply();
        return;
    }
    if (mode != 1 || !exportFlag)
        return;
    const int32_t b = samples;
    Ref<FilePathRecord> out = noiseTool->rawOutput;
    out->data = Array<uint8_t>::New(b * b * 2);
    const int32_t order = out->byteOrder;
    if (order != 0 && order != 1)
        return;
    Ref<AnimationCurve> curve = ns->curve->curve;
    int32_t i = 0;
    for (int32_t p = 0; p < b; ++p)
        for (int32_t q = 0; q < b; ++q, i += 2)
        {
            const float nx = float(p) + ox + 1000000.0f, nz = float(q) + oy + 1000000.0f;
            float n = Mathf::PerlinNoise(nx / f, nz / f);
            float w = 2.0f;
            for (int32_t k = 1; k < octaves; ++k, w *= 2.0f)
                n += (Mathf::PerlinNoise(nx / (f / w), nz / (f / w)) - 0.5f) / w;
            const int32_t v = int32_t(Mathf::Clamp(curve->Evaluate(n) * 65535.0f, 0.0f, 65535.0f));
            const uint8_t low = uint8_t(v & 0xFF), high = uint8_t(v >> 8);
            (*out->data)[i] = order == 0 ? low : high;
            (*out->data)[i + 1] = order == 0 ? high : low;
        }
}

float TerrainGenerator::Lerp(float t, float a, float b)
{
    return a + (b - a) * t;
}
} // namespace Game::ScriptAssembly
