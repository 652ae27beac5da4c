// Node evaluation. Texture coordinates are pixel centres, (x + 0.5) / width across and
// (y + 0.5) / height down; every generator that can tile does so over [0, 1). All arithmetic is
// float32 in a fixed order (the kit is built without contraction), so a picture depends only on
// its node, parameters, seed and size, never on the thread that computed a row.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Kits/ProceduralTextures/ProcTexInternal.h"

namespace proctex
{
namespace
{
constexpr float kTwoPi = 6.28318530717958647692f;

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B9u ^ x * 0x85EBCA6Bu ^ y * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// [0, 1) from a hash.
float Unit(uint32_t h)
{
    return float(h >> 8) * (1.0f / 16777216.0f);
}

// A whole float as an integer; values past +-2^30, infinities and NaN (which extreme parameters
// can produce) give 0 instead of an undefined conversion.
int32_t ToInt(float f)
{
    return f >= -1073741824.0f && f <= 1073741824.0f ? int32_t(f) : 0;
}

int32_t Wrap(int32_t v, int32_t n)
{
    const int32_t m = v % n;
    return m < 0 ? m + n : m;
}

float Fract(float v)
{
    return v - std::floor(v);
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float Luminance(const float* p)
{
    return p[0] * (77.0f / 256.0f) + p[1] * (150.0f / 256.0f) + p[2] * (29.0f / 256.0f);
}

int32_t RoundCount(float v, int32_t minimum)
{
    return std::max(minimum, int32_t(std::lround(v)));
}

void Set(float* out, float r, float g, float b, float a)
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

void Gray(float* out, float v)
{
    Set(out, v, v, v, 1.0f);
}

// Bilinear sample with wrapping (or clamping) at texture coordinates (u, v).
void Sample(const Picture& p, float u, float v, bool clamp, float* out)
{
    const float x = u * float(p.width) - 0.5f, y = v * float(p.height) - 0.5f;
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const float fx = x - fx0, fy = y - fy0;
    int32_t x0 = ToInt(fx0), y0 = ToInt(fy0), x1 = x0 + 1, y1 = y0 + 1;
    if (clamp)
    {
        x0 = std::clamp(x0, 0, p.width - 1);
        x1 = std::clamp(x1, 0, p.width - 1);
        y0 = std::clamp(y0, 0, p.height - 1);
        y1 = std::clamp(y1, 0, p.height - 1);
    }
    else
    {
        x0 = Wrap(x0, p.width);
        x1 = Wrap(x1, p.width);
        y0 = Wrap(y0, p.height);
        y1 = Wrap(y1, p.height);
    }
    const float *a = p.At(x0, y0), *b = p.At(x1, y0), *c = p.At(x0, y1), *d = p.At(x1, y1);
    for (int k = 0; k < 4; ++k)
    {
        const float top = a[k] + (b[k] - a[k]) * fx;
        const float bottom = c[k] + (d[k] - c[k]) * fx;
        out[k] = top + (bottom - top) * fy;
    }
}

void SampleImage(const ImageValue& image, float u, float v, float* out)
{
    const float x = u * float(image.width) - 0.5f, y = v * float(image.height) - 0.5f;
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const float fx = x - fx0, fy = y - fy0;
    const int32_t x0 = Wrap(ToInt(fx0), image.width), x1 = Wrap(ToInt(fx0) + 1, image.width);
    const int32_t y0 = Wrap(ToInt(fy0), image.height), y1 = Wrap(ToInt(fy0) + 1, image.height);
    auto at = [&](int32_t px, int32_t py) {
        return image.pixels + (size_t(py) * size_t(image.width) + size_t(px)) * 4;
    };
    const uint8_t *a = at(x0, y0), *b = at(x1, y0), *c = at(x0, y1), *d = at(x1, y1);
    for (int k = 0; k < 4; ++k)
    {
        const float top = float(a[k]) + (float(b[k]) - float(a[k])) * fx;
        const float bottom = float(c[k]) + (float(d[k]) - float(c[k])) * fx;
        out[k] = (top + (bottom - top) * fy) * (1.0f / 255.0f);
    }
}

// The colour of sorted stops at t.
void StopColor(const std::vector<Stop>& stops, float t, float* out)
{
    if (stops.empty())
    {
        Gray(out, Clamp01(t));
        return;
    }
    if (t <= stops.front().position)
    {
        std::copy(stops.front().color, stops.front().color + 4, out);
        return;
    }
    for (size_t i = 1; i < stops.size(); ++i)
        if (t < stops[i].position)
        {
            const Stop &a = stops[i - 1], &b = stops[i];
            const float span = b.position - a.position;
            const float f = span > 0.0f ? (t - a.position) / span : 1.0f;
            for (int k = 0; k < 4; ++k)
                out[k] = a.color[k] + (b.color[k] - a.color[k]) * f;
            return;
        }
    std::copy(stops.back().color, stops.back().color + 4, out);
}

// Gradient noise of one lattice with period `period` (0: no wrapping).
float Gradient(float px, float py, int32_t period, uint32_t seed)
{
    static const float kDirections[8][2] = {{1, 0},
                                            {-1, 0},
                                            {0, 1},
                                            {0, -1},
                                            {0.70710678f, 0.70710678f},
                                            {-0.70710678f, 0.70710678f},
                                            {0.70710678f, -0.70710678f},
                                            {-0.70710678f, -0.70710678f}};
    const float fx0 = std::floor(px), fy0 = std::floor(py);
    const int32_t ix = ToInt(fx0), iy = ToInt(fy0);
    const float fx = px - fx0, fy = py - fy0;
    // The lattice corners, wrapped once per axis.
    int32_t x0 = ix, y0 = iy, x1 = ix + 1, y1 = iy + 1;
    if (period > 0)
    {
        x0 = Wrap(ix, period);
        y0 = Wrap(iy, period);
        x1 = x0 + 1 == period ? 0 : x0 + 1;
        y1 = y0 + 1 == period ? 0 : y0 + 1;
    }
    auto corner = [&](int32_t wx, int32_t wy, float dx, float dy) {
        const float* g = kDirections[Hash(uint32_t(wx), uint32_t(wy), seed) & 7];
        return g[0] * dx + g[1] * dy;
    };
    const float n00 = corner(x0, y0, fx, fy), n10 = corner(x1, y0, fx - 1.0f, fy);
    const float n01 = corner(x0, y1, fx, fy - 1.0f), n11 = corner(x1, y1, fx - 1.0f, fy - 1.0f);
    const float sx = fx * fx * fx * (fx * (fx * 6.0f - 15.0f) + 10.0f);
    const float sy = fy * fy * fy * (fy * (fy * 6.0f - 15.0f) + 10.0f);
    const float top = n00 + (n10 - n00) * sx, bottom = n01 + (n11 - n01) * sx;
    return top + (bottom - top) * sy;
}

void RgbToHsl(const float* c, float& h, float& s, float& l)
{
    const float mx = std::max(c[0], std::max(c[1], c[2])), mn = std::min(c[0], std::min(c[1], c[2]));
    l = (mx + mn) * 0.5f;
    const float d = mx - mn;
    if (d <= 0.0f)
    {
        h = 0.0f;
        s = 0.0f;
        return;
    }
    s = l > 0.5f ? d / (2.0f - mx - mn) : d / (mx + mn);
    if (mx == c[0])
        h = (c[1] - c[2]) / d + (c[1] < c[2] ? 6.0f : 0.0f);
    else if (mx == c[1])
        h = (c[2] - c[0]) / d + 2.0f;
    else
        h = (c[0] - c[1]) / d + 4.0f;
    h /= 6.0f;
}

float HueChannel(float p, float q, float t)
{
    t = Fract(t);
    if (t < 1.0f / 6.0f)
        return p + (q - p) * 6.0f * t;
    if (t < 0.5f)
        return q;
    if (t < 2.0f / 3.0f)
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

void HslToRgb(float h, float s, float l, float* out)
{
    if (s <= 0.0f)
    {
        out[0] = out[1] = out[2] = l;
        return;
    }
    const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float p = 2.0f * l - q;
    out[0] = HueChannel(p, q, h + 1.0f / 3.0f);
    out[1] = HueChannel(p, q, h);
    out[2] = HueChannel(p, q, h - 1.0f / 3.0f);
}

float BlendChannel(uint16_t mode, float a, float b)
{
    switch (mode)
    {
        case 0: return b;
        case 1: return a * b;
        case 2: return Clamp01(a + b);
        case 3: return Clamp01(a - b);
        case 4: return 1.0f - (1.0f - a) * (1.0f - b);
        case 5: return a < 0.5f ? 2.0f * a * b : 1.0f - 2.0f * (1.0f - a) * (1.0f - b);
        case 6: return std::min(a, b);
        case 7: return std::max(a, b);
        default: return std::fabs(a - b);
    }
}

// Edge distance and brick of texel (u, v) of a brick pattern; false in the mortar.
struct BrickHit
{
    float height;
    float random;
};

BrickHit Brick(const float* p, uint32_t seed, float u, float v)
{
    const int32_t rows = RoundCount(p[0], 1), columns = RoundCount(p[1], 1);
    const float offset = p[2], mortar = std::max(p[3], 0.0f), bevel = std::max(p[4], 0.0f);
    const float randomLength = Clamp01(p[6]);
    const float ry = v * float(rows);
    const float rowF = std::floor(ry);
    const int32_t row = Wrap(ToInt(rowF), rows);
    const float fy = ry - rowF;
    float x = u * float(columns) + ((row & 1) != 0 ? offset : 0.0f);
    const float cycleF = std::floor(x / float(columns));
    x -= cycleF * float(columns);
    // Column boundaries of this row: column k starts at k, moved by up to 0.45 of a column for
    // planks of random lengths; the row repeats every `columns`.
    auto boundary = [&](int32_t k) {
        const int32_t wrapped = Wrap(k, columns);
        const float base = float(k);
        return base + randomLength * (Unit(Hash(uint32_t(row), uint32_t(wrapped), seed ^ 0xB5297A4Du)) - 0.5f) * 0.9f;
    };
    int32_t k = ToInt(std::floor(x));
    float left, right;
    if (randomLength > 0.0f)
    {
        while (x < boundary(k))
            --k;
        while (x >= boundary(k + 1))
            ++k;
        left = x - boundary(k);
        right = boundary(k + 1) - x;
    }
    else
    {
        left = x - float(k);
        right = float(k + 1) - x;
    }
    // Distances in brick heights.
    const float toUnits = float(rows) / float(columns);
    const float dx = std::min(left, right) * toUnits;
    const float dy = std::min(fy, 1.0f - fy);
    const float d = std::min(dx, dy) - mortar * 0.5f;
    BrickHit hit{0.0f, 0.0f};
    if (d < 0.0f)
        return hit;
    hit.height = bevel > 0.0f ? Clamp01(d / bevel) : 1.0f;
    hit.random = Unit(Hash(uint32_t(row), uint32_t(Wrap(k, columns)), seed));
    return hit;
}

float ShapeCoverage(float d, float radius, float softness)
{
    if (softness <= 0.0f)
        return d <= radius ? 1.0f : 0.0f;
    return Clamp01((radius - d) / softness + 0.5f);
}
} // namespace

void EvaluateNode(const Node& node, const float* p, const Picture* const refs[4], int32_t seedIn,
                  const ImageValue* image, Picture& out, WorkerPool& pool, int32_t workers,
                  const std::function<float*(size_t)>& scratch)
{
    const int32_t w = out.width, h = out.height;
    const float invW = 1.0f / float(w), invH = 1.0f / float(h);
    const uint32_t graphSeed = uint32_t(seedIn);
    std::vector<Stop> stops = node.stops;
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.position < b.position; });

    auto rows = [&](auto&& texel) {
        pool.ParallelRows(h, workers, [&](int32_t y0, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y)
            {
                const float v = (float(y) + 0.5f) * invH;
                float* row = out.pixels + size_t(y) * size_t(w) * 4;
                for (int32_t x = 0; x < w; ++x)
                    texel(x, y, (float(x) + 0.5f) * invW, v, row + size_t(x) * 4);
            }
        });
    };

    switch (node.type)
    {
        case NodeType::Constant:
            rows([&](int32_t, int32_t, float, float, float* o) { Set(o, p[0], p[1], p[2], p[3]); });
            break;
        case NodeType::Gradient:
        {
            const float sx = p[0], sy = p[1], dx = p[2] - p[0], dy = p[3] - p[1];
            const bool repeat = p[4] >= 0.5f;
            const float len2 = dx * dx + dy * dy, len = std::sqrt(len2);
            const float base = std::atan2(dy, dx);
            rows([&](int32_t, int32_t, float u, float v, float* o) {
                const float qx = u - sx, qy = v - sy;
                float t = 0.0f;
                if (node.mode == 0)
                    t = len2 > 0.0f ? (qx * dx + qy * dy) / len2 : 0.0f;
                else if (node.mode == 1)
                    t = len > 0.0f ? std::sqrt(qx * qx + qy * qy) / len : 0.0f;
                else
                    t = Fract((std::atan2(qy, qx) - base) / kTwoPi);
                t = repeat ? Fract(t) : Clamp01(t);
                StopColor(stops, t, o);
            });
            break;
        }
        case NodeType::Noise:
        {
            const float scale = std::max(p[0], 0.0f);
            const int32_t octaves = std::clamp(int32_t(std::lround(p[1])), 1, 12);
            const float lacunarity = p[2], gain = p[3];
            const uint32_t seed = graphSeed * 0x632BE5ABu + uint32_t(int32_t(std::lround(p[4])));
            const float ox = p[5], oy = p[6];
            const bool tileable = p[7] >= 0.5f;
            // Each octave's frequency, lattice period, seed and amplitude, decided once.
            float frequencies[12], amplitudes[12];
            int32_t periods[12];
            uint32_t seeds[12];
            float total = 0.0f;
            {
                float amplitude = 1.0f, frequency = scale;
                for (int32_t k = 0; k < octaves; ++k)
                {
                    periods[k] = tileable ? RoundCount(frequency, 1) : 0;
                    frequencies[k] = tileable ? float(periods[k]) : frequency;
                    seeds[k] = seed + uint32_t(k) * 1013u;
                    amplitudes[k] = amplitude;
                    total += amplitude;
                    amplitude *= gain;
                    frequency *= lacunarity;
                }
            }
            rows([&](int32_t, int32_t, float u, float v, float* o) {
                float sum = 0.0f;
                for (int32_t k = 0; k < octaves; ++k)
                    sum += Gradient((u + ox) * frequencies[k], (v + oy) * frequencies[k], periods[k], seeds[k]) *
                           amplitudes[k];
                const float n = total > 0.0f ? sum / total : 0.0f;
                Gray(o, Clamp01(0.5f + n * 0.70710678f));
            });
            break;
        }
        case NodeType::Cells:
        {
            const int32_t n = RoundCount(p[0], 1);
            const uint32_t seed = graphSeed * 0x2545F491u + uint32_t(int32_t(std::lround(p[1])));
            const float jitter = Clamp01(p[2]);
            rows([&](int32_t, int32_t, float u, float v, float* o) {
                const float px = u * float(n), py = v * float(n);
                const int32_t cx = ToInt(std::floor(px)), cy = ToInt(std::floor(py));
                float fx[25], fy[25];
                uint32_t ids[25];
                int nearest = 0;
                float f1 = 1e30f;
                for (int32_t j = -2, k = 0; j <= 2; ++j)
                    for (int32_t i = -2; i <= 2; ++i, ++k)
                    {
                        const uint32_t wx = uint32_t(Wrap(cx + i, n)), wy = uint32_t(Wrap(cy + j, n));
                        const uint32_t hash = Hash(wx, wy, seed);
                        ids[k] = hash;
                        fx[k] = float(cx + i) + 0.5f + jitter * (Unit(hash) - 0.5f);
                        fy[k] = float(cy + j) + 0.5f + jitter * (Unit(Hash(hash, wy, seed ^ 0x68E31DA4u)) - 0.5f);
                        const float ex = fx[k] - px, ey = fy[k] - py;
                        const float d = std::sqrt(ex * ex + ey * ey);
                        if (d < f1)
                        {
                            f1 = d;
                            nearest = k;
                        }
                    }
                // Distance to the nearest cell border: the bisectors between the nearest feature
                // point and the others.
                float edge = 1e30f;
                if (node.mode == 1)
                    for (int k = 0; k < 25; ++k)
                    {
                        const float dx = fx[k] - fx[nearest], dy = fy[k] - fy[nearest];
                        const float length = std::sqrt(dx * dx + dy * dy);
                        if (k == nearest || length <= 0.0f)
                            continue;
                        const float mx = (fx[k] + fx[nearest]) * 0.5f - px, my = (fy[k] + fy[nearest]) * 0.5f - py;
                        edge = std::min(edge, (mx * dx + my * dy) / length);
                    }
                const float value = node.mode == 0   ? Clamp01(f1)
                                    : node.mode == 1 ? Clamp01(edge * 2.0f)
                                                     : Unit(Hash(ids[nearest], 0, seed));
                Gray(o, value);
            });
            break;
        }
        case NodeType::Checker:
        {
            const int32_t cx = RoundCount(p[0], 1), cy = RoundCount(p[1], 1);
            rows([&](int32_t, int32_t, float u, float v, float* o) {
                const int32_t ix = ToInt(std::floor(u * float(cx))), iy = ToInt(std::floor(v * float(cy)));
                Gray(o, ((ix + iy) & 1) == 0 ? 1.0f : 0.0f);
            });
            break;
        }
        case NodeType::Stripes:
        {
            const float count = std::max(p[0], 0.0f), duty = p[1];
            rows([&](int32_t, int32_t, float u, float v, float* o) {
                Gray(o, Fract((node.mode == 0 ? u : v) * count) < duty ? 1.0f : 0.0f);
            });
            break;
        }
        case NodeType::Bricks:
        {
            const uint32_t seed = graphSeed * 0x1B873593u + uint32_t(int32_t(std::lround(p[5])));
            rows([&](int32_t, int32_t, float u, float v, float* o) {
                const BrickHit hit = Brick(p, seed, u, v);
                Gray(o, node.mode == 0 ? hit.height : (hit.height > 0.0f ? hit.random : 0.0f));
            });
            break;
        }
        case NodeType::Shape:
        {
            const float radius = p[0] * 0.5f, thickness = p[1], softness = p[2], cx = p[3], cy = p[4];
            rows([&](int32_t, int32_t, float u, float v, float* o) {
                const float dx = u - cx, dy = v - cy;
                float value;
                if (node.mode == 1)
                    value = ShapeCoverage(std::max(std::fabs(dx), std::fabs(dy)), radius, softness);
                else
                {
                    const float d = std::sqrt(dx * dx + dy * dy);
                    value = ShapeCoverage(d, radius, softness);
                    if (node.mode == 2)
                        value = std::min(value, 1.0f - ShapeCoverage(d, radius - thickness, softness));
                }
                Gray(o, value);
            });
            break;
        }
        case NodeType::Image:
            rows([&](int32_t, int32_t, float u, float v, float* o) {
                if (image != nullptr && image->pixels != nullptr)
                    SampleImage(*image, u, v, o);
                else
                    Set(o, 0.0f, 0.0f, 0.0f, 1.0f);
            });
            break;
        case NodeType::Blend:
        {
            const Picture &a = *refs[0], &b = *refs[1];
            const Picture* mask = refs[2];
            const float opacity = p[0];
            // One loop per mode, so the mode is not decided again for every channel.
            auto blend = [&](auto mode) {
                rows([&](int32_t x, int32_t y, float, float, float* o) {
                    const float *pa = a.At(x, y), *pb = b.At(x, y);
                    const float t = mask ? opacity * mask->At(x, y)[0] : opacity;
                    for (int k = 0; k < 3; ++k)
                        o[k] = pa[k] + (BlendChannel(decltype(mode)::value, pa[k], pb[k]) - pa[k]) * t;
                    o[3] = pa[3] + (pb[3] - pa[3]) * t;
                });
            };
            switch (node.mode)
            {
                case 0: blend(std::integral_constant<uint16_t, 0>()); break;
                case 1: blend(std::integral_constant<uint16_t, 1>()); break;
                case 2: blend(std::integral_constant<uint16_t, 2>()); break;
                case 3: blend(std::integral_constant<uint16_t, 3>()); break;
                case 4: blend(std::integral_constant<uint16_t, 4>()); break;
                case 5: blend(std::integral_constant<uint16_t, 5>()); break;
                case 6: blend(std::integral_constant<uint16_t, 6>()); break;
                case 7: blend(std::integral_constant<uint16_t, 7>()); break;
                default: blend(std::integral_constant<uint16_t, 8>()); break;
            }
            break;
        }
        case NodeType::Levels:
        {
            const float inLow = p[0], inHigh = p[1], gamma = p[2] > 0.0f ? p[2] : 1.0f, outLow = p[3], outHigh = p[4];
            const float exponent = 1.0f / gamma;
            const Picture& in = *refs[0];
            rows([&](int32_t x, int32_t y, float, float, float* o) {
                const float* s = in.At(x, y);
                for (int k = 0; k < 3; ++k)
                {
                    float t = inHigh != inLow ? (s[k] - inLow) / (inHigh - inLow) : (s[k] >= inHigh ? 1.0f : 0.0f);
                    t = Clamp01(t);
                    if (exponent != 1.0f)
                        t = std::pow(t, exponent);
                    o[k] = outLow + (outHigh - outLow) * t;
                }
                o[3] = s[3];
            });
            break;
        }
        case NodeType::GradientMap:
        {
            const Picture& in = *refs[0];
            rows([&](int32_t x, int32_t y, float, float, float* o) {
                StopColor(stops, Clamp01(Luminance(in.At(x, y))), o);
            });
            break;
        }
        case NodeType::Invert:
        {
            const Picture& in = *refs[0];
            rows([&](int32_t x, int32_t y, float, float, float* o) {
                const float* s = in.At(x, y);
                Set(o, 1.0f - s[0], 1.0f - s[1], 1.0f - s[2], s[3]);
            });
            break;
        }
        case NodeType::Grayscale:
        {
            const Picture& in = *refs[0];
            rows([&](int32_t x, int32_t y, float, float, float* o) {
                const float* s = in.At(x, y);
                const float l = Luminance(s);
                Set(o, l, l, l, s[3]);
            });
            break;
        }
        case NodeType::Hsl:
        {
            const Picture& in = *refs[0];
            rows([&](int32_t x, int32_t y, float, float, float* o) {
                const float* s = in.At(x, y);
                float hue, sat, light;
                RgbToHsl(s, hue, sat, light);
                HslToRgb(Fract(hue + p[0]), Clamp01(sat + p[1]), Clamp01(light + p[2]), o);
                o[3] = s[3];
            });
            break;
        }
        case NodeType::Blur:
        {
            const Picture& in = *refs[0];
            const int32_t rx = std::clamp(int32_t(std::lround(p[0] * float(w))), 0, w / 2);
            const int32_t ry = std::clamp(int32_t(std::lround(p[0] * float(h))), 0, h / 2);
            Picture temp{w, h, scratch(size_t(w) * size_t(h) * 4)};
            if (temp.pixels == nullptr)
                break; // the caller sees the failed allocation
            const float sx = 1.0f / float(2 * rx + 1), sy = 1.0f / float(2 * ry + 1);
            pool.ParallelRows(h, workers, [&](int32_t y0, int32_t y1) {
                for (int32_t y = y0; y < y1; ++y)
                    for (int32_t x = 0; x < w; ++x)
                    {
                        float sum[4] = {0, 0, 0, 0};
                        for (int32_t d = -rx; d <= rx; ++d)
                        {
                            const float* s = in.At(Wrap(x + d, w), y);
                            for (int k = 0; k < 4; ++k)
                                sum[k] += s[k];
                        }
                        float* t = temp.pixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
                        for (int k = 0; k < 4; ++k)
                            t[k] = sum[k] * sx;
                    }
            });
            pool.ParallelRows(h, workers, [&](int32_t y0, int32_t y1) {
                for (int32_t y = y0; y < y1; ++y)
                    for (int32_t x = 0; x < w; ++x)
                    {
                        float sum[4] = {0, 0, 0, 0};
                        for (int32_t d = -ry; d <= ry; ++d)
                        {
                            const float* s = temp.At(x, Wrap(y + d, h));
                            for (int k = 0; k < 4; ++k)
                                sum[k] += s[k];
                        }
                        float* o = out.pixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
                        for (int k = 0; k < 4; ++k)
                            o[k] = sum[k] * sy;
                    }
            });
            break;
        }
        case NodeType::Warp:
        {
            const Picture &in = *refs[0], &d = *refs[1];
            const float intensity = p[0] * 2.0f;
            rows([&](int32_t x, int32_t y, float u, float v, float* o) {
                const float* s = d.At(x, y);
                Sample(in, u + (s[0] - 0.5f) * intensity, v + (s[1] - 0.5f) * intensity, false, o);
            });
            break;
        }
        case NodeType::Transform:
        {
            const Picture& in = *refs[0];
            const float scaleX = p[0] != 0.0f ? p[0] : 1.0f, scaleY = p[1] != 0.0f ? p[1] : 1.0f;
            const float angle = p[2] * kTwoPi;
            const float c = std::cos(angle), s = std::sin(angle);
            const float ox = p[3], oy = p[4];
            rows([&](int32_t, int32_t, float u, float v, float* o) {
                const float qx = (u - 0.5f - ox), qy = (v - 0.5f - oy);
                // The inverse rotation, then the inverse scale.
                const float rx = (qx * c + qy * s) / scaleX, ry = (qy * c - qx * s) / scaleY;
                Sample(in, rx + 0.5f, ry + 0.5f, node.mode == 1, o);
            });
            break;
        }
        case NodeType::Tile:
        {
            const Picture& in = *refs[0];
            const float cx = float(RoundCount(p[0], 1)), cy = float(RoundCount(p[1], 1));
            rows([&](int32_t x, int32_t y, float, float, float* o) {
                // Texel centres of the input repeated, so a whole number of copies stays sharp.
                const int32_t sx = int32_t(int64_t(x) * int64_t(cx) % int64_t(w));
                const int32_t sy = int32_t(int64_t(y) * int64_t(cy) % int64_t(h));
                const float* src = in.At(sx, sy);
                std::copy(src, src + 4, o);
            });
            break;
        }
        case NodeType::Normal:
        {
            const Picture& in = *refs[0];
            const float intensity = p[0];
            rows([&](int32_t x, int32_t y, float, float, float* o) {
                const float left = in.At(Wrap(x - 1, w), y)[0], right = in.At(Wrap(x + 1, w), y)[0];
                const float up = in.At(x, Wrap(y - 1, h))[0], down = in.At(x, Wrap(y + 1, h))[0];
                // Slopes per texture width; tangent-space y points up the picture.
                const float dx = (right - left) * 0.5f * float(w) * intensity;
                const float dyUp = (up - down) * 0.5f * float(h) * intensity;
                const float nx = -dx, ny = -dyUp;
                const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
                Set(o, 0.5f + 0.5f * nx / length, 0.5f + 0.5f * ny / length, 0.5f + 0.5f / length, 1.0f);
            });
            break;
        }
        case NodeType::Channels:
            rows([&](int32_t x, int32_t y, float, float, float* o) {
                for (int k = 0; k < 4; ++k)
                {
                    const int32_t from = std::clamp(int32_t(std::lround(p[k])), 0, 3);
                    o[k] = refs[k] ? refs[k]->At(x, y)[from] : p[4 + k];
                }
            });
            break;
        case NodeType::Count: break;
    }
}
} // namespace proctex
