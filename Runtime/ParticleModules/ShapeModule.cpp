#include "Runtime/ParticleModules/ShapeModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Runtime/ParticleModules/ParticleFastMath.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// NaN stays as it is, as with every clamp of the stored settings.
float Clamp(float value, float low, float high)
{
    value = value < low ? low : value;
    return value > high ? high : value;
}

// Not above 0 (NaN too) becomes the floor.
float AtLeast(float value, float floor)
{
    return value > floor ? value : floor;
}
} // namespace

void ShapeModule::Reset()
{
    enabled = true;
    type = kShapeCone;
    radius = 1.0f;
    angle = 25.0f;
    length = 5.0f;
    boxX = 1.0f;
    boxY = 1.0f;
    boxZ = 1.0f;
    arc = 360.0f;
    placementMode = kMeshPlacementVertex;
    meshMaterialIndex = 0;
    meshNormalOffset = 0.0f;
    meshScale = 1.0f;
    useMeshMaterialIndex = false;
    useMeshColors = true;
    alignToDirection = false;
    randomDirectionAmount = 0.0f;
    sphericalDirectionAmount = 0.0f;
}

void ShapeModule::CheckConsistency()
{
    type = type < 0 ? 0 : type > kShapeBoxEdges ? static_cast<int32_t>(kShapeBoxEdges) : type;
    radius = AtLeast(radius, 0.01f);
    angle = Clamp(angle, 0.0f, 90.0f);
    length = AtLeast(length, 0.0f);
    boxX = AtLeast(boxX, 0.0f);
    boxY = AtLeast(boxY, 0.0f);
    boxZ = AtLeast(boxZ, 0.0f);
    arc = Clamp(arc, 0.0f, 360.0f);
    placementMode = placementMode < 0                        ? 0
                    : placementMode > kMeshPlacementTriangle ? kMeshPlacementTriangle
                                                             : placementMode;
    randomDirectionAmount = Clamp(randomDirectionAmount, 0.0f, 1.0f);
    sphericalDirectionAmount = Clamp(sphericalDirectionAmount, 0.0f, 1.0f);
    ClampMaterialIndex();
}

ShapeModule::ShapeModule(const ShapeModule& other) : ParticleSystemModule(other)
{
    *this = other;
}

ShapeModule& ShapeModule::operator=(const ShapeModule& other)
{
    if (this == &other)
        return *this;
    // The settings and the generator; the mesh source stays this module's own.
    enabled = other.enabled;
    type = other.type;
    radius = other.radius;
    angle = other.angle;
    length = other.length;
    boxX = other.boxX;
    boxY = other.boxY;
    boxZ = other.boxZ;
    arc = other.arc;
    placementMode = other.placementMode;
    mesh = other.mesh;
    meshRenderer = other.meshRenderer;
    skinnedMeshRenderer = other.skinnedMeshRenderer;
    meshMaterialIndex = other.meshMaterialIndex;
    meshNormalOffset = other.meshNormalOffset;
    meshScale = other.meshScale;
    useMeshMaterialIndex = other.useMeshMaterialIndex;
    useMeshColors = other.useMeshColors;
    alignToDirection = other.alignToDirection;
    randomDirectionAmount = other.randomDirectionAmount;
    sphericalDirectionAmount = other.sphericalDirectionAmount;
    random = other.random;
    return *this;
}

ShapeModule::~ShapeModule()
{
    Clear();
    Cleanup();
}

void ShapeModule::InitSeed(Component* owner, uint32_t randomSeed)
{
    UnlinkMeshUser();
    m_Owner = owner;
    RefreshMeshSource();
    SeedRandom4(random, randomSeed);
}

// ---- Start: the shapes four particles at a time ----------------------------------------------

namespace
{
struct Lanes3
{
    float4 x, y, z;
};

// One draw: u from the low 23 bits of each stream's output, reaching 1 for the largest.
inline float4 Draw(Xorshift128x4& random)
{
    return Random01(random.Get4());
}

inline float4 Azimuth(float4 u)
{
    return 6.2831854f * (1.0f - u);
}

inline float4 DiscFraction(float4 u)
{
    return FastSqrt4(0.005f * u + (1.0f - u));
}

inline float4 BallFraction(float4 u)
{
    return FastCbrt4(0.005f * u + (1.0f - u));
}

// (x, y) divided by its length, (0, 0) when nearly zero.
inline void Unit2(float4& x, float4& y)
{
    const float4 lengthSquared = x * x + y * y;
    const int4 usable = lengthSquared > 1e-5f;
    const float4 inverse = FastInverseSqrt4(Select(usable, lengthSquared, Splat(1.0f)));
    x = Select(usable, x * inverse, Splat(0.0f));
    y = Select(usable, y * inverse, Splat(0.0f));
}

inline Lanes3 Unit3(const Lanes3& v)
{
    const float4 lengthSquared = v.x * v.x + v.y * v.y + v.z * v.z;
    const int4 usable = lengthSquared > 1e-5f;
    const float4 inverse = Select(usable, FastInverseSqrt4(Select(usable, lengthSquared, Splat(1.0f))), Splat(0.0f));
    return {v.x * inverse, v.y * inverse, v.z * inverse};
}

// A point of the unit sphere from two draws: z = 1 - 2·u1, the azimuth from u2.
inline Lanes3 SpherePoint(float4 u1, float4 u2)
{
    const float4 z = 1.0f - 2.0f * u1;
    const float4 s = FastSqrt4(1.0f - z * z);
    float4 sine, cosine;
    FastSinCos4(Azimuth(u2), sine, cosine);
    return {s * cosine, s * sine, z};
}

// h with the sign bit of the drawn value (h is never negative).
inline float4 WithSignOf(float4 h, float4 drawn)
{
    int4 hBits, drawnBits;
    std::memcpy(&hBits, &h, sizeof(hBits));
    std::memcpy(&drawnBits, &drawn, sizeof(drawnBits));
    const int4 bits = (hBits & 0x7FFFFFFF) | (drawnBits & int32_t(0x80000000u));
    float4 out;
    std::memcpy(&out, &bits, sizeof(out));
    return out;
}

inline float4 Load4(const float* from, size_t lanes)
{
    float4 v = Splat(0.0f);
    std::memcpy(&v, from, lanes * sizeof(float));
    return v;
}

inline void Store4(float* to, float4 v, size_t lanes)
{
    std::memcpy(to, &v, lanes * sizeof(float));
}
} // namespace

void ShapeModule::Start(const ParticleSystemRuntimeState& state, ParticleSystemParticles& particles,
                        const Matrix4x4f& emitMatrix, size_t fromIndex, bool deriveAxisOfRotation)
{
    const size_t count = particles.GetParticleCount();
    const bool meshType = IsMeshType();
    // A mesh type samples only a usable mesh held for this update.
    if (meshType && (m_CachedMesh == nullptr || m_SharedMeshData == nullptr || m_Triangles.empty()))
        return;
    float sinTheta, cosTheta;
    FastSinCos(angle / 360.0f * 2.0f * 3.1415927f, sinTheta, cosTheta);
    const float r = radius, L = length, alpha = arc / 360.0f * 2.0f * 3.1415927f;
    const float hx = boxX * 0.5f, hy = boxY * 0.5f, hz = boxZ * 0.5f;
    const float k = randomDirectionAmount;
    for (size_t group = fromIndex; group < count; group += 4)
    {
        const size_t lanes = std::min<size_t>(4, count - group);
        Lanes3 P = {Splat(0.0f), Splat(0.0f), Splat(0.0f)}, D = P;
        ColorRGBA32 sampled[4];
        switch (type)
        {
            case kShapeSphere:
            case kShapeHemisphere:
            {
                const float4 u1 = Draw(random), u2 = Draw(random), u3 = Draw(random);
                const Lanes3 s = SpherePoint(u1, u2);
                const float4 rho = r * BallFraction(u3);
                P = {s.x * rho, s.y * rho, s.z * rho};
                if (type == kShapeHemisphere)
                    P.z = Abs4(P.z);
                D = P;
                break;
            }
            case kShapeSphereSurface:
            case kShapeHemisphereSurface:
            {
                const float4 u1 = Draw(random), u2 = Draw(random);
                const Lanes3 s = SpherePoint(u1, u2);
                P = {s.x * r, s.y * r, s.z * r};
                if (type == kShapeHemisphereSurface)
                    P.z = Abs4(P.z);
                D = P;
                break;
            }
            case kShapeCone:
            case kShapeConeRim:
            case kShapeConeVolume:
            case kShapeConeVolumeRim:
            {
                const bool rim = type == kShapeConeRim || type == kShapeConeVolumeRim;
                const bool volume = type == kShapeConeVolume || type == kShapeConeVolumeRim;
                float4 sine, cosine;
                FastSinCos4(Azimuth(Draw(random)), sine, cosine);
                float4 a = cosine, b = sine;
                if (rim)
                    Unit2(a, b);
                else
                {
                    const float4 rho = DiscFraction(Draw(random));
                    a = a * rho;
                    b = b * rho;
                }
                P = {r * a, r * b, Splat(0.0f)};
                if (!volume && k > 0.0f)
                {
                    // The direction leans towards a random point of the base disc; the position stays.
                    float4 s2, c2;
                    FastSinCos4(Azimuth(Draw(random)), s2, c2);
                    const float4 rho2 = DiscFraction(Draw(random));
                    a = a + k * (rho2 * c2 - a);
                    b = b + k * (rho2 * s2 - b);
                }
                D = {sinTheta * a, sinTheta * b, Splat(cosTheta)};
                if (volume)
                {
                    const float4 along = L * Draw(random);
                    const Lanes3 unit = Unit3(D);
                    P = {P.x + unit.x * along, P.y + unit.y * along, unit.z * along};
                }
                break;
            }
            case kShapeBox:
            case kShapeBoxSurface:
            case kShapeBoxEdges:
            {
                const float4 u1 = Draw(random), u2 = Draw(random), u3 = Draw(random);
                P = {hx * (1.0f - 2.0f * u1), hy * (1.0f - 2.0f * u2), hz * (1.0f - 2.0f * u3)};
                if (type != kShapeBox)
                {
                    // The face (or the edge's free axis) from the whole output modulo 3.
                    const uint4 f = random.Get4() % 3u;
                    const bool surface = type == kShapeBoxSurface;
                    const int4 onX = surface ? (f == 0u) : (f != 0u);
                    const int4 onY = surface ? (f == 1u) : (f != 1u);
                    const int4 onZ = surface ? (f == 2u) : (f != 2u);
                    P.x = Select(onX, WithSignOf(Splat(hx), P.x), P.x);
                    P.y = Select(onY, WithSignOf(Splat(hy), P.y), P.y);
                    P.z = Select(onZ, WithSignOf(Splat(hz), P.z), P.z);
                }
                D = {Splat(0.0f), Splat(0.0f), Splat(1.0f)};
                break;
            }
            case kShapeCircle:
            case kShapeCircleRim:
            {
                const float4 phi = alpha * (1.0f - Draw(random));
                const float4 d = type == kShapeCircle ? [&] {
                    const float4 u2 = Draw(random);
                    return r * (1.0f - u2) + 0.005f * u2;
                }()
                                                      : Splat(r);
                float4 sine, cosine;
                FastSinCos4(phi, sine, cosine);
                P = {d * cosine, d * sine, Splat(0.0f)};
                D = P;
                break;
            }
            case kShapeLine:
                P = {r * (1.0f - 2.0f * Draw(random)), Splat(0.0f), Splat(0.0f)};
                D = {Splat(0.0f), Splat(1.0f), Splat(0.0f)};
                break;
            default: // the mesh sources
            {
                float4 p[3], d[3];
                if (placementMode == kMeshPlacementVertex)
                    SampleMeshVertex(p, d, sampled);
                else if (placementMode == kMeshPlacementEdge)
                    SampleMeshEdge(p, d, sampled);
                else
                    SampleMeshTriangle(p, d, sampled);
                P = {p[0], p[1], p[2]};
                D = {d[0], d[1], d[2]};
                break;
            }
        }
        const bool coneBlend = type == kShapeCone || type == kShapeConeRim;
        float4 offset[3] = {P.x, P.y, P.z};
        const float4 direction[3] = {D.x, D.y, D.z};
        ApplyToParticles(state, particles, emitMatrix, group, lanes, offset, direction, coneBlend ? 0.0f : k,
                         deriveAxisOfRotation);
        if (meshType)
        {
            ColorRGBA32* color = particles.color.data() + group;
            for (size_t lane = 0; lane < lanes; ++lane)
                color[lane] = MultiplyColor32(color[lane], sampled[lane]);
        }
    }
}

void ShapeModule::ApplyToParticles(const ParticleSystemRuntimeState& state, ParticleSystemParticles& particles,
                                   const Matrix4x4f& emitMatrix, size_t group, size_t lanes, float4 offset[3],
                                   const float4 direction[3], float k, bool deriveAxisOfRotation)
{
    const Lanes3 P = {offset[0], offset[1], offset[2]};
    Lanes3 D = {direction[0], direction[1], direction[2]};
    // 1. A unit direction, (1, 0, 0) for one nearly zero.
    {
        const float4 lengthSquared = D.x * D.x + D.y * D.y + D.z * D.z;
        const int4 usable = lengthSquared > 1e-5f;
        const float4 inverse = FastInverseSqrt4(Select(usable, lengthSquared, Splat(1.0f)));
        D = {Select(usable, D.x * inverse, Splat(1.0f)), Select(usable, D.y * inverse, Splat(0.0f)),
             Select(usable, D.z * inverse, Splat(0.0f))};
    }
    // 2. Towards a random direction; not normalised again, so the speed shrinks with the blend.
    if (k > 0.0f)
    {
        const float4 g1 = Draw(random), g2 = Draw(random);
        const Lanes3 R = SpherePoint(g1, g2);
        D = {D.x + (R.x - D.x) * k, D.y + (R.y - D.y) * k, D.z + (R.z - D.z) * k};
    }
    // 3. Towards the direction away from the shape's centre.
    const float q = sphericalDirectionAmount;
    if (q > 0.0f)
    {
        const float4 lengthSquared = P.x * P.x + P.y * P.y + P.z * P.z;
        const int4 usable = lengthSquared > 1e-5f;
        const float4 inverse = FastInverseSqrt4(Select(usable, lengthSquared, Splat(1.0f)));
        const Lanes3 S = {Select(usable, P.x * inverse, Splat(1.0f)), Select(usable, P.y * inverse, Splat(0.0f)),
                          Select(usable, P.z * inverse, Splat(0.0f))};
        D = {D.x + (S.x - D.x) * q, D.y + (S.y - D.y) * q, D.z + (S.z - D.z) * q};
    }
    // 4-5. The offset scaled and turned by the emit matrix's columns (its translation is the
    // emitter's position, which the initial module gave already).
    const Vector3f& scale = state.emitterScale;
    const float* m = emitMatrix.GetPtr();
    const float4 sx = P.x * scale.x, sy = P.y * scale.y, sz = P.z * scale.z;
    const Lanes3 turned = {sx * m[0] + sy * m[4] + sz * m[8], sx * m[1] + sy * m[5] + sz * m[9],
                           sx * m[2] + sy * m[6] + sz * m[10]};
    float* at[3] = {particles.position[0].data() + group, particles.position[1].data() + group,
                    particles.position[2].data() + group};
    Store4(at[0], Load4(at[0], lanes) + turned.x, lanes);
    Store4(at[1], Load4(at[1], lanes) + turned.y, lanes);
    Store4(at[2], Load4(at[2], lanes) + turned.z, lanes);
    // 6. The speed kept along the turned direction.
    float* v[3] = {particles.velocity[0].data() + group, particles.velocity[1].data() + group,
                   particles.velocity[2].data() + group};
    const float4 vx = Load4(v[0], lanes), vy = Load4(v[1], lanes), vz = Load4(v[2], lanes);
    const float4 speed = FastSqrt4(vx * vx + vy * vy + vz * vz);
    Store4(v[0], (D.x * m[0] + D.y * m[4] + D.z * m[8]) * speed, lanes);
    Store4(v[1], (D.x * m[1] + D.y * m[5] + D.z * m[9]) * speed, lanes);
    Store4(v[2], (D.x * m[2] + D.y * m[6] + D.z * m[10]) * speed, lanes);
    // 7. The 3D rotation turned towards the start direction (shape space).
    if (alignToDirection && particles.uses3DRotation)
    {
        const float4 l2 = D.x * D.x + D.z * D.z;
        const int4 flat = l2 > 1e-5f;
        const float4 inverse = FastInverseSqrt4(Select(flat, l2, Splat(1.0f)));
        const float4 n = Select(flat, -D.x * inverse, D.y);
        const float4 mm = Select(flat, D.z * inverse, Splat(0.0f));
        const float4 h = D.z * mm - D.x * n;
        float* rx = particles.rotation[0].data() + group;
        float* ry = particles.rotation[1].data() + group;
        Store4(rx, Load4(rx, lanes) + FastAtan2_4(-D.y, h), lanes);
        Store4(ry, Load4(ry, lanes) + FastAtan2_4(-n, -mm), lanes);
    }
    // 8. Rotation axes across the direction, or across the offset where the direction runs along z.
    if (particles.usesAxisOfRotation && deriveAxisOfRotation)
    {
        float4 ax = -D.y, ay = D.x, az = Splat(0.0f);
        const int4 weak = (ax * ax + ay * ay) <= 0.01f;
        ax = Select(weak, turned.z, ax);
        ay = Select(weak, Splat(0.0f), ay);
        az = Select(weak, -turned.x, az);
        const float4 lengthSquared = ax * ax + ay * ay + az * az;
        const int4 usable = lengthSquared > 0.01f;
        const float4 inverse = FastInverseSqrt4(Select(usable, lengthSquared, Splat(1.0f)));
        Store4(particles.axisOfRotation[0].data() + group, Select(usable, ax * inverse, Splat(0.0f)), lanes);
        Store4(particles.axisOfRotation[1].data() + group, Select(usable, ay * inverse, Splat(1.0f)), lanes);
        Store4(particles.axisOfRotation[2].data() + group, Select(usable, az * inverse, Splat(0.0f)), lanes);
    }
}

void ShapeModule::CalculateProceduralBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& scale,
                                            float travel[2]) const
{
    const float theta = angle / 360.0f * 2.0f * 3.1415927f;
    const float sinTheta = std::sin(theta);
    const float r = radius, hx = boxX * 0.5f, hy = boxY * 0.5f, hz = boxZ * 0.5f;
    Vector3f low, high;
    switch (type)
    {
        case kShapeSphere:
        case kShapeSphereSurface: low = Vector3f(-r, -r, -r), high = Vector3f(r, r, r); break;
        case kShapeHemisphere:
        case kShapeHemisphereSurface: low = Vector3f(-r, -r, 0), high = Vector3f(r, r, r); break;
        case kShapeCone:
        case kShapeConeRim: low = Vector3f(-r, -r, 0), high = Vector3f(r, r, 0); break;
        case kShapeConeVolume:
        case kShapeConeVolumeRim:
        {
            // A particle near the axis travels its whole length almost straight up: the top is
            // the length itself (length · cos θ, the rim's height, would leave the inner ones out).
            const float R = r + length * sinTheta;
            low = Vector3f(-R, -R, 0), high = Vector3f(R, R, length);
            break;
        }
        case kShapeBox:
        case kShapeBoxSurface:
        case kShapeBoxEdges: low = Vector3f(-hx, -hy, -hz), high = Vector3f(hx, hy, hz); break;
        case kShapeCircle:
        case kShapeCircleRim: low = Vector3f(-r, -r, -0.1f), high = Vector3f(r, r, 0.1f); break;
        case kShapeLine: low = Vector3f(-r, -0.1f, -0.1f), high = Vector3f(r, 0.1f, 0.1f); break;
        default: // the mesh sources
            low = meshBoundsCenter - meshBoundsExtents, high = meshBoundsCenter + meshBoundsExtents;
            break;
    }
    low = Scale(low, scale);
    high = Scale(high, scale);
    // The directions the particles can leave in.
    const bool cone =
        type == kShapeCone || type == kShapeConeRim || type == kShapeConeVolume || type == kShapeConeVolumeRim;
    Vector3f dLow(-1, -1, -1), dHigh(1, 1, 1);
    if (randomDirectionAmount > 0.0f)
    {
        if (type == kShapeCone || type == kShapeConeRim)
            dLow = Vector3f(-sinTheta, -sinTheta, 0), dHigh = Vector3f(sinTheta, sinTheta, 1);
        else
        {
            travel[0] = std::fabs(travel[0]);
            travel[1] = std::fabs(travel[1]);
        }
    }
    else if (type == kShapeHemisphere || type == kShapeHemisphereSurface)
        dLow = Vector3f(-1, -1, 0);
    else if (cone)
        dLow = Vector3f(-sinTheta, -sinTheta, 0), dHigh = Vector3f(sinTheta, sinTheta, 1);
    else if (type == kShapeBox || type == kShapeBoxSurface || type == kShapeBoxEdges)
        dLow = Vector3f(0, 0, 0), dHigh = Vector3f(0, 0, 1);
    else if (type == kShapeLine)
        dLow = Vector3f(0, 0, 0), dHigh = Vector3f(0, 1, 0);
    const float t0 = travel[0], t1 = travel[1];
    for (int c = 0; c < 3; ++c)
    {
        float lo = std::min(low[c], low[c] + dLow[c] * t1);
        float hi = std::max(high[c], high[c] + dHigh[c] * t1);
        lo = std::min(lo, std::min(dLow[c] * t0, dHigh[c] * t0));
        hi = std::max(hi, std::max(dLow[c] * t0, dHigh[c] * t0));
        boundsMin[c] = lo;
        boundsMax[c] = hi;
    }
}
