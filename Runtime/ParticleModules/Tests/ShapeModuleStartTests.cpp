#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/ParticleModules/ParticleFastMath.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
const float kPi = 3.1415927f;
const uint32_t kSeed = 4321u;

// n particles as the initial module leaves them (at the origin, moving along +z at speed 1, no
// rotation), started by the shape from the emit matrix m.
struct Started
{
    ParticleSystemParticles p;
    ParticleSystemRuntimeState state;

    Started(ShapeModule& shape, size_t n, const Matrix4x4f& m = Matrix4x4f::identity,
            Vector3f scale = Vector3f(1, 1, 1), bool rotations = false, bool axes = false)
    {
        if (rotations)
            p.Add3DRotation();
        if (axes)
            p.AddAxisOfRotation();
        p.ResizeArrays((n + 3) & ~size_t(3));
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
        {
            for (int c = 0; c < 3; ++c)
            {
                p.position[c][i] = 0.0f;
                p.velocity[c][i] = c == 2 ? 1.0f : 0.0f;
                p.rotation[c].empty() ? void() : void(p.rotation[c][i] = 0.0f);
            }
        }
        state.emitterScale = scale;
        shape.CheckConsistency();
        shape.ResetSeed(kSeed);
        shape.Start(state, p, m, 0, true);
    }

    Vector3f Position(size_t i) const { return Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]); }
    Vector3f Velocity(size_t i) const { return Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]); }
};

ShapeModule Shape(int type)
{
    ShapeModule shape;
    shape.type = type;
    return shape;
}

TEST(ShapeModule, ShapeEdgeCases)
{
    // Box with no depth: every particle at z = 0, moving along the emit matrix's third column.
    {
        ShapeModule box = Shape(kShapeBox);
        box.boxZ = 0.0f;
        Matrix4x4f turned;
        turned.SetIdentity();
        turned.Get(0, 0) = 0.0f, turned.Get(1, 0) = 1.0f; // x to y
        turned.Get(0, 1) = -1.0f, turned.Get(1, 1) = 0.0f;
        turned.Get(2, 2) = 1.0f;
        Started s(box, 64);
        Started t(box, 64, turned);
        for (size_t i = 0; i < 64; ++i)
        {
            EXPECT_EQ(s.Position(i).z, 0.0f);
            EXPECT_NEAR(Magnitude(s.Velocity(i) - Vector3f(0, 0, 1)), 0.0f, 1e-6f);
            EXPECT_NEAR(Magnitude(t.Velocity(i) - Vector3f(0, 0, 1)), 0.0f, 1e-6f);
            // The offset turned by the matrix: (x, y) of the box becomes (-y, x).
            EXPECT_NEAR(t.Position(i).x, -s.Position(i).y, 1e-6f);
            EXPECT_NEAR(t.Position(i).y, s.Position(i).x, 1e-6f);
        }
    }
    // Cone of angle 0: along +z whatever the random amount; of angle 90: no z at all.
    for (float amount : {0.0f, 1.0f})
    {
        ShapeModule cone = Shape(kShapeCone);
        cone.angle = 0.0f;
        cone.randomDirectionAmount = amount;
        Started s(cone, 64);
        cone.angle = 90.0f;
        Started flat(cone, 64);
        for (size_t i = 0; i < 64; ++i)
        {
            EXPECT_NEAR(Magnitude(s.Velocity(i) - Vector3f(0, 0, 1)), 0.0f, 1e-6f) << amount;
            EXPECT_EQ(flat.Velocity(i).z, 0.0f) << amount;
        }
    }
    // Circles of arc 0 lie on +x; a line leaves along +y.
    for (int type : {kShapeCircle, kShapeCircleRim, kShapeLine})
    {
        ShapeModule shape = Shape(type);
        shape.arc = 0.0f;
        Started s(shape, 64);
        for (size_t i = 0; i < 64; ++i)
        {
            EXPECT_EQ(s.Position(i).y, 0.0f) << type;
            EXPECT_EQ(s.Position(i).z, 0.0f) << type;
            if (type == kShapeLine)
                EXPECT_NEAR(Magnitude(s.Velocity(i) - Vector3f(0, 1, 0)), 0.0f, 1e-6f);
            else
                EXPECT_GT(s.Position(i).x, 0.0f) << type;
        }
    }
    // Box faces and edges: exactly one, or exactly two, coordinates at a half size.
    for (int type : {kShapeBoxSurface, kShapeBoxEdges})
    {
        ShapeModule box = Shape(type);
        box.boxX = 2.0f, box.boxY = 4.0f, box.boxZ = 6.0f;
        Started s(box, 400);
        int perAxis[3] = {0, 0, 0};
        for (size_t i = 0; i < 400; ++i)
        {
            const Vector3f at = s.Position(i);
            const float half[3] = {1.0f, 2.0f, 3.0f};
            int onFace = 0;
            for (int c = 0; c < 3; ++c)
            {
                const bool on = std::fabs(at[c]) == half[c];
                onFace += on;
                perAxis[c] += on;
                EXPECT_LE(std::fabs(at[c]), half[c]);
            }
            EXPECT_EQ(onFace, type == kShapeBoxSurface ? 1 : 2) << type;
        }
        for (int c = 0; c < 3; ++c)
            EXPECT_GT(perAxis[c], 60) << type << " axis " << c; // each axis gets its share
    }
    // Spherical amount 1 with a box: straight away from the centre.
    {
        ShapeModule box = Shape(kShapeBox);
        box.sphericalDirectionAmount = 1.0f;
        Started s(box, 64);
        for (size_t i = 0; i < 64; ++i)
            EXPECT_NEAR(Magnitude(s.Velocity(i) - Normalize(s.Position(i))), 0.0f, 1e-5f);
    }
    // Random amount 0.5 shortens the velocity (the blend is not normalised again).
    {
        ShapeModule line = Shape(kShapeLine);
        line.randomDirectionAmount = 0.5f;
        Started s(line, 256);
        float shortest = 1.0f;
        for (size_t i = 0; i < 256; ++i)
        {
            EXPECT_LE(Magnitude(s.Velocity(i)), 1.0f + 1e-5f);
            shortest = std::min(shortest, Magnitude(s.Velocity(i)));
        }
        EXPECT_LT(shortest, 0.9f);
    }
}

TEST(ShapeModule, AlignmentAndRotationAxes)
{
    struct Case
    {
        const char* name;
        int type; // a box leaves along +z, a line along +y
        float expectedX, expectedY;
    };
    const Case cases[] = {{"direction (0, 0, 1)", kShapeBox, 0.0f, kPi},
                          {"direction (0, 1, 0)", kShapeLine, -kPi / 2, -kPi / 2}};
    for (const Case& c : cases)
    {
        ShapeModule shape = Shape(c.type);
        shape.alignToDirection = true;
        Started s(shape, 8, Matrix4x4f::identity, Vector3f(1, 1, 1), true);
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_NEAR(s.p.rotation[0][i], c.expectedX, 1e-5f) << c.name;
            EXPECT_NEAR(s.p.rotation[1][i], c.expectedY, 1e-5f) << c.name;
        }
    }
    // A direction along z at the shape's centre: no axis across either, so (0, 1, 0).
    ShapeModule point = Shape(kShapeBox);
    point.boxX = point.boxY = point.boxZ = 0.0f;
    Started s(point, 8, Matrix4x4f::identity, Vector3f(1, 1, 1), false, true);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(Vector3f(s.p.axisOfRotation[0][i], s.p.axisOfRotation[1][i], s.p.axisOfRotation[2][i]),
                  Vector3f(0, 1, 0));
    // Elsewhere the axis lies across the direction: a line's +y gives (-1, 0, 0).
    ShapeModule line = Shape(kShapeLine);
    Started l(line, 8, Matrix4x4f::identity, Vector3f(1, 1, 1), false, true);
    EXPECT_NEAR(l.p.axisOfRotation[0][0], -1.0f, 1e-5f);
}

TEST(ShapeModule, AGroupPastTheCountIsWrittenWhole)
{
    ShapeModule sphere = Shape(kShapeSphere);
    ParticleSystemParticles p;
    p.ResizeArrays(8);
    for (size_t i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c)
            p.position[c][i] = p.velocity[c][i] = 0.0f;
    ParticleSystemRuntimeState state;
    state.emitterScale = Vector3f(1, 1, 1);
    sphere.ResetSeed(kSeed);
    sphere.Start(state, p, Matrix4x4f::identity, 4, true);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(p.position[0][i], 0.0f) << "before fromIndex";
    for (size_t i = 4; i < 8; ++i)
        EXPECT_NE(p.position[0][i], 0.0f) << i;
}

// ---- The formulas with the library functions ---------------------------------------------------

struct Reference
{
    Vector3f position, velocity;
};

// Particle lane k of every group, drawn from a copy of the module's generator in the same order.
std::vector<Reference> ReferenceShape(const ShapeModule& s, size_t n, const Vector3f& scale)
{
    Xorshift128x4 random;
    SeedRandom4(random, kSeed);
    std::vector<Reference> out(n);
    const float theta = s.angle / 360.0f * 2.0f * kPi, alpha = s.arc / 360.0f * 2.0f * kPi;
    const float r = s.radius, hx = s.boxX * 0.5f, hy = s.boxY * 0.5f, hz = s.boxZ * 0.5f;
    auto azimuth = [](float u) { return 2.0f * kPi * (1.0f - u); };
    auto disc = [](float u) { return std::sqrt(0.005f * u + (1.0f - u)); };
    for (size_t group = 0; group < n; group += 4)
    {
        std::vector<float4> u;
        auto draw = [&](size_t j) {
            while (u.size() <= j)
                u.push_back(Random01(random.Get4()));
            return u[j];
        };
        uint4 whole = {};
        const bool cone = s.type == kShapeCone || s.type == kShapeConeRim;
        const float k = cone ? 0.0f : s.randomDirectionAmount;
        // Draws of the shape, in order, for all four lanes at once.
        size_t shapeDraws = 0;
        switch (s.type)
        {
            case kShapeSphere:
            case kShapeHemisphere:
            case kShapeBox:
            case kShapeConeVolume: shapeDraws = 3; break;
            case kShapeBoxSurface:
            case kShapeBoxEdges: shapeDraws = 3; break;
            case kShapeSphereSurface:
            case kShapeHemisphereSurface:
            case kShapeConeVolumeRim:
            case kShapeCircle: shapeDraws = 2; break;
            case kShapeCone: shapeDraws = s.randomDirectionAmount > 0.0f ? 4 : 2; break;
            case kShapeConeRim: shapeDraws = s.randomDirectionAmount > 0.0f ? 3 : 1; break;
            default: shapeDraws = 1; break;
        }
        for (size_t j = 0; j < shapeDraws; ++j)
            draw(j);
        if (s.type == kShapeBoxSurface || s.type == kShapeBoxEdges)
            whole = random.Get4();
        float4 g[2] = {};
        if (k > 0.0f)
        {
            g[0] = Random01(random.Get4());
            g[1] = Random01(random.Get4());
        }
        for (size_t lane = 0; lane < 4 && group + lane < n; ++lane)
        {
            auto U = [&](size_t j) { return u[j][lane]; };
            Vector3f P(0, 0, 0), D(0, 0, 1);
            switch (s.type)
            {
                case kShapeSphere:
                case kShapeHemisphere:
                case kShapeSphereSurface:
                case kShapeHemisphereSurface:
                {
                    const float z = 1.0f - 2.0f * U(0), sr = std::sqrt(1.0f - z * z), phi = azimuth(U(1));
                    const bool ball = s.type == kShapeSphere || s.type == kShapeHemisphere;
                    const float rho = ball ? std::cbrt(0.005f * U(2) + (1.0f - U(2))) : 1.0f;
                    P = Vector3f(sr * std::cos(phi), sr * std::sin(phi), z) * (r * rho);
                    if (s.type == kShapeHemisphere || s.type == kShapeHemisphereSurface)
                        P.z = std::fabs(P.z);
                    D = P;
                    break;
                }
                case kShapeCone:
                case kShapeConeRim:
                case kShapeConeVolume:
                case kShapeConeVolumeRim:
                {
                    const bool rim = s.type == kShapeConeRim || s.type == kShapeConeVolumeRim;
                    const float phi = azimuth(U(0)), rho = rim ? 1.0f : disc(U(1));
                    float a = rho * std::cos(phi), b = rho * std::sin(phi);
                    P = Vector3f(r * a, r * b, 0);
                    const size_t next = rim ? 1 : 2;
                    if (cone && s.randomDirectionAmount > 0.0f)
                    {
                        const float phi2 = azimuth(U(next)), rho2 = disc(U(next + 1));
                        a += s.randomDirectionAmount * (rho2 * std::cos(phi2) - a);
                        b += s.randomDirectionAmount * (rho2 * std::sin(phi2) - b);
                    }
                    D = Vector3f(std::sin(theta) * a, std::sin(theta) * b, std::cos(theta));
                    if (!cone)
                        P += Normalize(D) * (s.length * U(next));
                    break;
                }
                case kShapeBox:
                case kShapeBoxSurface:
                case kShapeBoxEdges:
                {
                    P = Vector3f(hx * (1.0f - 2.0f * U(0)), hy * (1.0f - 2.0f * U(1)), hz * (1.0f - 2.0f * U(2)));
                    if (s.type != kShapeBox)
                    {
                        const uint32_t f = whole[lane] % 3u;
                        const float half[3] = {hx, hy, hz};
                        for (uint32_t c = 0; c < 3; ++c)
                            if ((c == f) == (s.type == kShapeBoxSurface))
                                P[c] = std::copysign(half[c], P[c]);
                    }
                    D = Vector3f(0, 0, 1);
                    break;
                }
                case kShapeCircle:
                case kShapeCircleRim:
                {
                    const float phi = alpha * (1.0f - U(0));
                    const float d = s.type == kShapeCircle ? r * (1.0f - U(1)) + 0.005f * U(1) : r;
                    P = Vector3f(d * std::cos(phi), d * std::sin(phi), 0);
                    D = P;
                    break;
                }
                default: // line
                    P = Vector3f(r * (1.0f - 2.0f * U(0)), 0, 0);
                    D = Vector3f(0, 1, 0);
                    break;
            }
            D = Magnitude(D) * Magnitude(D) > 1e-5f ? Normalize(D) : Vector3f(1, 0, 0);
            if (k > 0.0f)
            {
                const float z = 1.0f - 2.0f * g[0][lane], sr = std::sqrt(1.0f - z * z), phi = azimuth(g[1][lane]);
                D += (Vector3f(sr * std::cos(phi), sr * std::sin(phi), z) - D) * k;
            }
            if (s.sphericalDirectionAmount > 0.0f)
            {
                const Vector3f away = Dot(P, P) > 1e-5f ? Normalize(P) : Vector3f(1, 0, 0);
                D += (away - D) * s.sphericalDirectionAmount;
            }
            out[group + lane] = {Scale(P, scale), D};
        }
    }
    return out;
}

TEST(ShapeModule, EveryShapeMatchesItsFormulasWithTheLibraryFunctions)
{
    const size_t n = 4000;
    const Vector3f scale(1.0f, 2.0f, 0.5f);
    for (int type = 0; type < kShapeTypeCount; ++type)
    {
        if (type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer)
            continue;
        for (float k : {0.0f, 0.4f})
        {
            ShapeModule shape = Shape(type);
            shape.radius = 1.5f;
            shape.angle = 30.0f;
            shape.length = 2.0f;
            shape.boxX = 1.0f, shape.boxY = 2.0f, shape.boxZ = 3.0f;
            shape.arc = 270.0f;
            shape.randomDirectionAmount = k;
            shape.sphericalDirectionAmount = k * 0.5f;
            Started s(shape, n, Matrix4x4f::identity, scale);
            const std::vector<Reference> expected = ReferenceShape(shape, n, scale);
            // The ball's radius fraction comes from the cube root, whose quadratic 2^g is within
            // 0.6 % of the library's: its positions are held to that share of their distance,
            // every other value to 2e-3. worst is the largest error over its limit, times 2e-3.
            const bool ball = type == kShapeSphere || type == kShapeHemisphere;
            float worst = 0.0f;
            for (size_t i = 0; i < n; ++i)
            {
                const float limit = ball ? std::max(2e-3f, 6e-3f * Magnitude(expected[i].position)) : 2e-3f;
                worst = std::max(worst, Magnitude(s.Position(i) - expected[i].position) / limit * 2e-3f);
                worst = std::max(worst, Magnitude(s.Velocity(i) - expected[i].velocity));
            }
            EXPECT_LT(worst, 2e-3f) << "type " << type << " random " << k;
        }
    }
}

// ---- Spread -------------------------------------------------------------------------------

// Chi-square of counts against equal expectations; 9 degrees of freedom stay below 27.9 with
// probability 0.999 (the seed is fixed, so a pass stays a pass).
float ChiSquare(const std::vector<int>& bins, size_t total)
{
    const float expected = float(total) / float(bins.size());
    float sum = 0.0f;
    for (int b : bins)
        sum += (float(b) - expected) * (float(b) - expected) / expected;
    return sum;
}

TEST(ShapeModule, ShapesSpreadEvenlyOverVolumeOrSurface)
{
    struct Case
    {
        const char* name;
        int type;
        // The measure that is uniform on [0, 1) for an even spread.
        float (*measure)(const Vector3f& at);
    };
    const Case cases[] = {
        {"sphere volume by r^3", kShapeSphere, [](const Vector3f& p) { return std::pow(Magnitude(p), 3.0f); }},
        {"sphere volume by z-slab", kShapeSphere,
         [](const Vector3f& p) {
             // The ball's volume below z, over its whole: (2 + 3z - z^3) / 4 for z in [-1, 1].
             const float z = p.z;
             return (2.0f + 3.0f * z - z * z * z) / 4.0f;
         }},
        {"sphere surface by z", kShapeSphereSurface, [](const Vector3f& p) { return (p.z + 1.0f) * 0.5f; }},
        {"sphere surface by azimuth", kShapeSphereSurface,
         [](const Vector3f& p) { return (std::atan2(p.y, p.x) + kPi) / (2.0f * kPi); }},
        {"hemisphere surface by z", kShapeHemisphereSurface, [](const Vector3f& p) { return p.z; }},
        {"cone base by area", kShapeCone, [](const Vector3f& p) { return p.x * p.x + p.y * p.y; }},
        {"box by x", kShapeBox, [](const Vector3f& p) { return p.x + 0.5f; }},
        {"circle by angle", kShapeCircle,
         [](const Vector3f& p) { return (std::atan2(p.y, p.x) + kPi) / (2.0f * kPi); }},
        {"line by x", kShapeLine, [](const Vector3f& p) { return (p.x + 1.0f) * 0.5f; }},
    };
    const size_t n = 4000;
    for (const Case& c : cases)
    {
        ShapeModule shape = Shape(c.type);
        Started s(shape, n);
        std::vector<int> bins(10, 0);
        // The ball's and the disc's smallest fraction leave a hole of a few thousandths of the
        // measure, too little to show.
        for (size_t i = 0; i < n; ++i)
            ++bins[std::min(9, std::max(0, int(c.measure(s.Position(i)) * 10.0f)))];
        EXPECT_LT(ChiSquare(bins, n), 27.9f) << c.name;
    }
}

// ---- Procedural bounds --------------------------------------------------------------------

TEST(ShapeModule, ProceduralBoundsHoldEveryParticleOverItsTravel)
{
    const size_t n = 10000;
    const float travel[2] = {0.5f, 3.0f};
    for (int type = 0; type < kShapeTypeCount; ++type)
    {
        if (type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer)
            continue;
        for (float k : {0.0f, 0.5f})
        {
            ShapeModule shape = Shape(type);
            shape.randomDirectionAmount = k;
            shape.arc = 200.0f;
            const Vector3f scale(1.0f, 2.0f, 1.0f);
            Started s(shape, n, Matrix4x4f::identity, scale);
            Vector3f low, high;
            float distances[2] = {travel[0], travel[1]};
            shape.CalculateProceduralBounds(low, high, scale, distances);
            for (size_t i = 0; i < n; ++i)
                for (float t : travel)
                {
                    const Vector3f at = s.Position(i) + s.Velocity(i) * t;
                    for (int c = 0; c < 3; ++c)
                    {
                        ASSERT_GE(at[c], low[c] - 1e-3f) << "type " << type << " random " << k << " axis " << c;
                        ASSERT_LE(at[c], high[c] + 1e-3f) << "type " << type << " random " << k << " axis " << c;
                    }
                }
        }
    }
}

// ---- The fast functions --------------------------------------------------------------------

TEST(ParticleFastMath, StaysWithinItsErrorOfTheLibrary)
{
    float worstSin = 0, worstSqrt = 0, worstCbrt = 0, worstAtan = 0;
    for (int i = 0; i < 4000; ++i)
    {
        const float x = -20.0f + 40.0f * float(i) / 4000.0f;
        float4 s, c;
        FastSinCos4(Splat(x), s, c);
        worstSin = std::max({worstSin, std::fabs(s[0] - std::sin(x)), std::fabs(c[0] - std::cos(x))});
        const float v = 0.005f + float(i) / 4000.0f;
        worstSqrt = std::max(worstSqrt, std::fabs(FastSqrt4(Splat(v))[0] - std::sqrt(v)) / std::sqrt(v));
        worstCbrt = std::max(worstCbrt, std::fabs(FastCbrt4(Splat(v))[0] - std::cbrt(v)) / std::cbrt(v));
        const float y = std::sin(x * 0.7f) * 3.0f, w = std::cos(x * 1.3f) * 2.0f;
        worstAtan = std::max(worstAtan, std::fabs(FastAtan2_4(Splat(y), Splat(w))[0] - std::atan2(y, w)));
    }
    EXPECT_LT(worstSin, 2e-6f);
    EXPECT_LT(worstSqrt, 1e-6f);
    EXPECT_LT(worstCbrt, 6e-3f); // the quadratic 2^g of the fraction
    EXPECT_LT(worstAtan, 2e-6f);
    EXPECT_EQ(FastSqrt4(Splat(0.0f))[0], 0.0f);
    // The quadrants of atan2 at the axes, -0 included.
    EXPECT_FLOAT_EQ(FastAtan2_4(Splat(0.0f), Splat(-1.0f))[0], kPi);
    EXPECT_FLOAT_EQ(FastAtan2_4(Splat(-0.0f), Splat(-1.0f))[0], -kPi);
    EXPECT_FLOAT_EQ(FastAtan2_4(Splat(-1.0f), Splat(0.0f))[0], -kPi / 2);
    EXPECT_EQ(FastAtan2_4(Splat(0.0f), Splat(1.0f))[0], 0.0f);
}
} // namespace
