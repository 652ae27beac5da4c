#include "Tools/ContentBuilder/ParticleSpriteArt.h"

#include <algorithm>
#include <cmath>

#include <rapidjson/document.h>

namespace
{
const float kPi = 3.14159265f;

uint32_t Hash(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float Lattice(int32_t x, int32_t y, uint32_t seed)
{
    return static_cast<float>(Hash(x, y, seed) & 0xffffu) / 65535.0f;
}

// Smooth value noise, 0 to 1, one lattice cell per unit.
float ValueNoise(float x, float y, uint32_t seed)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    const float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    const float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Three octaves, 0 to 1.
float Fractal(float x, float y, uint32_t seed)
{
    return (ValueNoise(x, y, seed) * 4.0f + ValueNoise(x * 2.0f, y * 2.0f, seed + 1u) * 2.0f +
            ValueNoise(x * 4.0f, y * 4.0f, seed + 2u)) /
           7.0f;
}

float Clamp01(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

float Smooth(float edge0, float edge1, float v)
{
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

struct Sample
{
    float shade;
    float alpha;
};

// Each drawing at u, v in -1..1 across its cell (v up); `frame` 0-15 on the sheets.
Sample Puff(float u, float v, uint32_t seed)
{
    const float r = std::sqrt(u * u + v * v);
    const float n = Fractal(u * 2.0f + 8.0f, v * 2.0f + 8.0f, seed);
    const float edge = 0.75f + 0.25f * n;
    return {1.0f, Clamp01(1.0f - Smooth(0.1f, edge, r)) * (0.7f + 0.3f * n)};
}

Sample Spark(float u, float v, uint32_t)
{
    const float r2 = u * u + v * v;
    const float core = std::exp(-r2 * 30.0f);
    const float glow = std::exp(-r2 * 6.0f) * 0.45f;
    return {1.0f, Clamp01(core + glow) * (1.0f - Smooth(0.8f, 1.0f, std::sqrt(r2)))};
}

Sample Droplet(float u, float v, uint32_t)
{
    // A circle of radius 0.55 about (0, -0.3) drawn out into a point at (0, 0.9).
    const float cy = -0.3f, radius = 0.55f;
    float width = radius;
    if (v > cy)
    {
        const float t = Clamp01((v - cy) / (0.9f - cy));
        width = radius * (1.0f - t) * std::sqrt(1.0f - t * 0.5f);
    }
    else
        width = std::sqrt(std::max(radius * radius - (v - cy) * (v - cy), 0.0f));
    const float inside = width <= 0.0f ? 0.0f : 1.0f - Smooth(width - 0.12f, width, std::fabs(u));
    // Lighter towards the rim, as a lit drop is.
    const float rim = width <= 0.0f ? 0.0f : std::fabs(u) / width;
    return {1.0f, inside * (0.55f + 0.45f * rim)};
}

Sample Ring(float u, float v, uint32_t)
{
    const float r = std::sqrt(u * u + v * v);
    const float d = std::fabs(r - 0.72f);
    return {1.0f, 1.0f - Smooth(0.04f, 0.18f, d)};
}

Sample Flame(float u, float v, uint32_t seed, int frame)
{
    const float t = static_cast<float>(frame) / 16.0f;
    // The tongue: widest low, narrowing to a tip that sways with the frame.
    const float y = (v + 1.0f) * 0.5f; // 0 at the bottom
    const float sway = 0.15f * std::sin(2.0f * kPi * (t + y * 0.7f)) * y;
    const float n = Fractal(u * 2.5f + 3.0f, (y - t * 2.0f) * 3.0f, seed);
    const float width = (0.75f - 0.55f * y) * (0.75f + 0.5f * n) * (1.0f - 0.25f * t);
    const float dx = std::fabs(u - sway);
    const float body = 1.0f - Smooth(width * 0.5f, width, dx);
    const float fade = 1.0f - Smooth(0.55f - 0.2f * t, 0.95f, y + 0.3f * (n - 0.5f));
    const float base = Smooth(0.0f, 0.12f, y);
    return {1.0f, Clamp01(body * fade * base * (0.65f + 0.35f * n))};
}

Sample SmokeFrame(float u, float v, uint32_t seed, int frame)
{
    const float t = static_cast<float>(frame) / 15.0f;
    const float grow = 0.55f + 0.4f * t;
    const float r = std::sqrt(u * u + v * v) / grow;
    const float n = Fractal(u * (2.0f + t) + 5.0f + t * 3.0f, v * (2.0f + t) + 5.0f, seed);
    const float edge = 0.6f + 0.4f * n;
    const float cover = Clamp01(1.0f - Smooth(0.2f, edge, r)) * (1.0f - 0.5f * t) * (0.6f + 0.4f * n);
    // Lit from above: lighter on top, and the noise gives the puff its relief.
    const float shade = Clamp01(0.7f + 0.2f * v + 0.25f * (n - 0.5f));
    return {shade, cover};
}

enum Drawing
{
    kPuff,
    kSpark,
    kDroplet,
    kRing,
    kFlames,
    kSmoke,
};

bool IsPowerOfTwo(int64_t v)
{
    return v > 0 && (v & (v - 1)) == 0;
}
} // namespace

bool IsParticleSpriteMember(const std::string& member)
{
    return member == "paint" || member == "size" || member == "seed";
}

std::string PaintParticleSprite(const std::string& recipe, const std::string& where, int32_t& width, int32_t& height,
                                std::vector<uint8_t>& pixels)
{
    rapidjson::Document document;
    document.Parse(recipe.c_str(), recipe.size());
    if (document.HasParseError() || !document.IsObject())
        return where + ": not a JSON object";
    if (!document.HasMember("paint") || !document["paint"].IsString())
        return where + ": \"paint\" must name a sprite (puff, spark, droplet, ring, flames or smoke)";
    const std::string paint = document["paint"].GetString();
    const char* const names[] = {"puff", "spark", "droplet", "ring", "flames", "smoke"};
    int drawing = -1;
    for (int i = 0; i < 6; ++i)
        if (paint == names[i])
            drawing = i;
    if (drawing < 0)
        return where + ": \"paint\": unknown sprite \"" + paint + "\" (puff, spark, droplet, ring, flames or smoke)";
    int64_t size = 64;
    if (document.HasMember("size"))
    {
        const rapidjson::Value& v = document["size"];
        if (!v.IsInt64() || !IsPowerOfTwo(v.GetInt64()) || v.GetInt64() < 8 || v.GetInt64() > 256)
            return where + ": \"size\" must be a power of two from 8 to 256";
        size = v.GetInt64();
    }
    uint32_t seed = 0;
    if (document.HasMember("seed"))
    {
        const rapidjson::Value& v = document["seed"];
        if (!v.IsInt64() || v.GetInt64() < 0 || v.GetInt64() > 0xffffffffll)
            return where + ": \"seed\" must be a whole number from 0";
        seed = static_cast<uint32_t>(v.GetInt64());
    }
    const bool sheet = drawing == kFlames || drawing == kSmoke;
    const int32_t cell = static_cast<int32_t>(size);
    const int32_t cells = sheet ? 4 : 1;
    width = height = cell * cells;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0);
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column)
        {
            // Frames count from the top-left cell; rows are stored bottom first.
            const int32_t cellX = column / cell, cellY = (height - 1 - row) / cell;
            const int frame = cellY * cells + cellX;
            const float u = (static_cast<float>(column % cell) + 0.5f) / static_cast<float>(cell) * 2.0f - 1.0f;
            const float v =
                1.0f - (static_cast<float>((height - 1 - row) % cell) + 0.5f) / static_cast<float>(cell) * 2.0f;
            Sample s{1.0f, 0.0f};
            switch (drawing)
            {
                case kPuff: s = Puff(u, v, seed); break;
                case kSpark: s = Spark(u, v, seed); break;
                case kDroplet: s = Droplet(u, v, seed); break;
                case kRing: s = Ring(u, v, seed); break;
                case kFlames: s = Flame(u, v, seed, frame); break;
                default: s = SmokeFrame(u, v, seed, frame); break;
            }
            uint8_t* p =
                &pixels[(static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)) * 4u];
            const uint8_t shade = static_cast<uint8_t>(std::lround(Clamp01(s.shade) * 255.0f));
            p[0] = p[1] = p[2] = shade;
            p[3] = static_cast<uint8_t>(std::lround(Clamp01(s.alpha) * 255.0f));
        }
    return "";
}
