#pragma once
// The 2D physics core's shared ground: fixed constants, the thirteen run-time tunables, the small
// math value types, the block and stack allocators every core object comes from, the timer and
// the log function.
//
//     b2TunableSettings settings;            // the engine's 2D settings, angles in degrees
//     settings.maxRotationSpeed = 360.0f;
//     b2ApplyTunables(settings);             // b2_maxRotation == 6.2831855f
//
// All memory goes through the engine allocator under the 2D-physics label.

#include <cmath>
#include <cstddef>
#include <cstdint>

// Fixed constants.
constexpr int b2_maxManifoldPoints = 2;
constexpr int b2_maxPolygonVertices = 8;
constexpr float b2_linearSlop = 0.005f;
constexpr float b2_angularSlop = 0.03490659f;
constexpr float b2_epsilon = 1.1920929e-7f;
constexpr float b2_pi = 3.1415927f;
constexpr float b2_aabbExtension = 0.1f;
constexpr float b2_aabbMultiplier = 2.0f;
constexpr int b2_maxSubSteps = 8;
constexpr int b2_maxTOIContacts = 32;
constexpr int b2_maxTOIBodies = 64;

// The tunables: read by the core every time it uses them, overwritten by b2ApplyTunables.
extern float b2_polygonRadius;
extern float b2_velocityThreshold;
extern float b2_maxLinearCorrection;
extern float b2_maxAngularCorrection;
extern float b2_maxTranslation;
extern float b2_maxTranslationSquared;
extern float b2_maxRotation;
extern float b2_maxRotationSquared;
extern float b2_baumgarte;
extern float b2_toiBaumgarte;
extern float b2_timeToSleep;
extern float b2_linearSleepTolerance;
extern float b2_angularSleepTolerance;

// The engine's 2D settings as they reach the core; angles in degrees. The defaults reproduce the
// core's own defaults.
struct b2TunableSettings
{
    float minPenetrationForPenalty = 0.01f;
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 8.0f;
    float maxTranslationSpeed = 100.0f;
    float maxRotationSpeed = 9000.0f;
    float baumgarteScale = 0.2f;
    float baumgarteTimeOfImpactScale = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 2.0f;
};

// Overwrites all thirteen tunables: degrees become radians, the two squares are recomputed.
void b2ApplyTunables(const b2TunableSettings& settings);
// Puts every tunable back to its default value.
void b2ResetTunables();

// Engine memory under the 2D-physics label.
void* b2Alloc(size_t size);
void b2Free(void* p);

// Log: C formatting to standard output.
void b2Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline bool b2IsValid(float x)
{
    return std::isfinite(x);
}

struct b2Vector2
{
    float x, y;
    b2Vector2() = default;
    constexpr b2Vector2(float xIn, float yIn) : x(xIn), y(yIn) {}
    void SetZero() { x = y = 0.0f; }
    void Set(float xIn, float yIn) { x = xIn, y = yIn; }
    b2Vector2 operator-() const { return b2Vector2(-x, -y); }
    float operator()(int i) const { return (&x)[i]; }
    float& operator()(int i) { return (&x)[i]; }
    void operator+=(const b2Vector2& v) { x += v.x, y += v.y; }
    void operator-=(const b2Vector2& v) { x -= v.x, y -= v.y; }
    void operator*=(float a) { x *= a, y *= a; }
    float Length() const { return std::sqrt(x * x + y * y); }
    float LengthSquared() const { return x * x + y * y; }
    // Normalises in place and returns the old length; shorter than epsilon stays as is.
    float Normalize()
    {
        float length = Length();
        if (length < b2_epsilon)
            return 0.0f;
        float inv = 1.0f / length;
        x *= inv;
        y *= inv;
        return length;
    }
    bool IsValid() const { return b2IsValid(x) && b2IsValid(y); }
    b2Vector2 Skew() const { return b2Vector2(-y, x); }
};

struct b2Vector3
{
    float x, y, z;
    b2Vector3() = default;
    constexpr b2Vector3(float a, float b, float c) : x(a), y(b), z(c) {}
    void SetZero() { x = y = z = 0.0f; }
    b2Vector3 operator-() const { return b2Vector3(-x, -y, -z); }
    void operator+=(const b2Vector3& v) { x += v.x, y += v.y, z += v.z; }
    void operator-=(const b2Vector3& v) { x -= v.x, y -= v.y, z -= v.z; }
    void operator*=(float s) { x *= s, y *= s, z *= s; }
};

struct b2Matrix22
{
    b2Vector2 ex, ey;
    b2Matrix22() = default;
    b2Matrix22(const b2Vector2& c1, const b2Vector2& c2) : ex(c1), ey(c2) {}
    void SetZero() { ex.SetZero(), ey.SetZero(); }
    b2Matrix22 GetInverse() const
    {
        float a = ex.x, b = ey.x, c = ex.y, d = ey.y;
        float det = a * d - b * c;
        if (det != 0.0f)
            det = 1.0f / det;
        b2Matrix22 B;
        B.ex.x = det * d;
        B.ey.x = -det * b;
        B.ex.y = -det * c;
        B.ey.y = det * a;
        return B;
    }
    b2Vector2 Solve(const b2Vector2& b) const
    {
        float a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
        float det = a11 * a22 - a12 * a21;
        if (det != 0.0f)
            det = 1.0f / det;
        return b2Vector2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
    }
};

struct b2Matrix33
{
    b2Vector3 ex, ey, ez;
    void SetZero() { ex.SetZero(), ey.SetZero(), ez.SetZero(); }
    b2Vector3 Solve33(const b2Vector3& b) const;
    b2Vector2 Solve22(const b2Vector2& b) const;
    void GetInverse22(b2Matrix33* M) const;
    void GetSymInverse33(b2Matrix33* M) const;
};

struct b2Rotation
{
    float s, c;
    b2Rotation() = default;
    explicit b2Rotation(float angle) : s(std::sin(angle)), c(std::cos(angle)) {}
    void Set(float angle)
    {
        s = std::sin(angle);
        c = std::cos(angle);
    }
    void SetIdentity() { s = 0.0f, c = 1.0f; }
    float GetAngle() const { return std::atan2(s, c); }
    b2Vector2 GetXAxis() const { return b2Vector2(c, s); }
    b2Vector2 GetYAxis() const { return b2Vector2(-s, c); }
};

struct b2Pose
{
    b2Vector2 p;
    b2Rotation q;
    b2Pose() = default;
    b2Pose(const b2Vector2& position, const b2Rotation& rotation) : p(position), q(rotation) {}
    void SetIdentity() { p.SetZero(), q.SetIdentity(); }
    void Set(const b2Vector2& position, float angle) { p = position, q.Set(angle); }
};

struct b2MotionSweep
{
    b2Vector2 localCenter;
    b2Vector2 c0, c;
    float a0, a;
    float alpha0;
    void GetTransform(b2Pose* xf, float beta) const;
    void Advance(float alpha);
    void Normalize();
};

struct b2Bounds
{
    b2Vector2 lowerBound, upperBound;
    b2Vector2 GetCenter() const
    {
        return b2Vector2(0.5f * (lowerBound.x + upperBound.x), 0.5f * (lowerBound.y + upperBound.y));
    }
    b2Vector2 GetExtents() const
    {
        return b2Vector2(0.5f * (upperBound.x - lowerBound.x), 0.5f * (upperBound.y - lowerBound.y));
    }
    float GetPerimeter() const { return 2.0f * ((upperBound.x - lowerBound.x) + (upperBound.y - lowerBound.y)); }
    void Combine(const b2Bounds& a, const b2Bounds& b);
    void Combine(const b2Bounds& a) { Combine(*this, a); }
    bool Contains(const b2Bounds& a) const
    {
        return lowerBound.x <= a.lowerBound.x && lowerBound.y <= a.lowerBound.y && a.upperBound.x <= upperBound.x &&
               a.upperBound.y <= upperBound.y;
    }
};

struct b2MassProperties
{
    float mass;
    b2Vector2 center;
    float I;
    float area;
};

// Vector and transform helpers.
inline b2Vector2 operator+(const b2Vector2& a, const b2Vector2& b)
{
    return b2Vector2(a.x + b.x, a.y + b.y);
}
inline b2Vector2 operator-(const b2Vector2& a, const b2Vector2& b)
{
    return b2Vector2(a.x - b.x, a.y - b.y);
}
inline b2Vector2 operator*(float s, const b2Vector2& a)
{
    return b2Vector2(s * a.x, s * a.y);
}
inline bool operator==(const b2Vector2& a, const b2Vector2& b)
{
    return a.x == b.x && a.y == b.y;
}
inline b2Vector3 operator+(const b2Vector3& a, const b2Vector3& b)
{
    return b2Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline b2Vector3 operator-(const b2Vector3& a, const b2Vector3& b)
{
    return b2Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline b2Vector3 operator*(float s, const b2Vector3& a)
{
    return b2Vector3(s * a.x, s * a.y, s * a.z);
}
inline float b2Dot(const b2Vector2& a, const b2Vector2& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float b2Cross(const b2Vector2& a, const b2Vector2& b)
{
    return a.x * b.y - a.y * b.x;
}
inline b2Vector2 b2Cross(const b2Vector2& a, float s)
{
    return b2Vector2(s * a.y, -s * a.x);
}
inline b2Vector2 b2Cross(float s, const b2Vector2& a)
{
    return b2Vector2(-s * a.y, s * a.x);
}
inline float b2Dot(const b2Vector3& a, const b2Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline b2Vector3 b2Cross(const b2Vector3& a, const b2Vector3& b)
{
    return b2Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline b2Vector2 b2Mul(const b2Matrix22& A, const b2Vector2& v)
{
    return b2Vector2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y);
}
inline b2Vector3 b2Mul(const b2Matrix33& A, const b2Vector3& v)
{
    return v.x * A.ex + v.y * A.ey + v.z * A.ez;
}
inline b2Vector2 b2Mul22(const b2Matrix33& A, const b2Vector2& v)
{
    return b2Vector2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y);
}
inline b2Vector2 b2Mul(const b2Rotation& q, const b2Vector2& v)
{
    return b2Vector2(q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y);
}
inline b2Vector2 b2MulT(const b2Rotation& q, const b2Vector2& v)
{
    return b2Vector2(q.c * v.x + q.s * v.y, -q.s * v.x + q.c * v.y);
}
inline b2Rotation b2Mul(const b2Rotation& q, const b2Rotation& r)
{
    b2Rotation qr;
    qr.s = q.s * r.c + q.c * r.s;
    qr.c = q.c * r.c - q.s * r.s;
    return qr;
}
inline b2Rotation b2MulT(const b2Rotation& q, const b2Rotation& r)
{
    b2Rotation qr;
    qr.s = q.c * r.s - q.s * r.c;
    qr.c = q.c * r.c + q.s * r.s;
    return qr;
}
inline b2Vector2 b2Mul(const b2Pose& T, const b2Vector2& v)
{
    return b2Vector2((T.q.c * v.x - T.q.s * v.y) + T.p.x, (T.q.s * v.x + T.q.c * v.y) + T.p.y);
}
inline b2Vector2 b2MulT(const b2Pose& T, const b2Vector2& v)
{
    float px = v.x - T.p.x, py = v.y - T.p.y;
    return b2Vector2(T.q.c * px + T.q.s * py, -T.q.s * px + T.q.c * py);
}
inline b2Pose b2Mul(const b2Pose& A, const b2Pose& B)
{
    return b2Pose(b2Mul(A.q, B.p) + A.p, b2Mul(A.q, B.q));
}
inline b2Pose b2MulT(const b2Pose& A, const b2Pose& B)
{
    return b2Pose(b2MulT(A.q, B.p - A.p), b2MulT(A.q, B.q));
}
inline float b2Distance(const b2Vector2& a, const b2Vector2& b)
{
    return (a - b).Length();
}
inline float b2DistanceSquared(const b2Vector2& a, const b2Vector2& b)
{
    return (a - b).LengthSquared();
}
inline b2Vector2 b2Abs(const b2Vector2& a)
{
    return b2Vector2(std::fabs(a.x), std::fabs(a.y));
}
inline b2Vector2 b2Min(const b2Vector2& a, const b2Vector2& b)
{
    return b2Vector2(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y);
}
inline b2Vector2 b2Max(const b2Vector2& a, const b2Vector2& b)
{
    return b2Vector2(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y);
}
inline float b2Clamp(float a, float low, float high)
{
    return a < low ? low : (a > high ? high : a);
}
inline float b2MinF(float a, float b)
{
    return a < b ? a : b;
}
inline float b2MaxF(float a, float b)
{
    return a > b ? a : b;
}
inline bool b2TestOverlap(const b2Bounds& a, const b2Bounds& b)
{
    if (b.lowerBound.x - a.upperBound.x > 0.0f || b.lowerBound.y - a.upperBound.y > 0.0f)
        return false;
    if (a.lowerBound.x - b.upperBound.x > 0.0f || a.lowerBound.y - b.upperBound.y > 0.0f)
        return false;
    return true;
}

// Block allocator for the world's long-lived objects.
class b2SmallBlockPool
{
public:
    static constexpr int kChunkSize = 16384;
    static constexpr int kMaxBlockSize = 640;
    static constexpr int kBlockSizeCount = 14;
    static constexpr int kChunkArrayIncrement = 128;

    b2SmallBlockPool();
    ~b2SmallBlockPool();
    b2SmallBlockPool(const b2SmallBlockPool&) = delete;
    b2SmallBlockPool& operator=(const b2SmallBlockPool&) = delete;

    void* Allocate(int size);
    void Free(void* p, int size);
    int GetChunkCount() const { return m_chunkCount; }

    static const int s_blockSizes[kBlockSizeCount];

private:
    struct Block
    {
        Block* next;
    };
    struct Chunk
    {
        int blockSize;
        Block* blocks;
    };
    Chunk* m_chunks;
    int m_chunkCount;
    int m_chunkSpace;
    Block* m_freeLists[kBlockSizeCount];
};

// Stack allocator for per-step scratch memory; frees in reverse order.
class b2ScratchStack
{
public:
    static constexpr int kStackSize = 102400;
    static constexpr int kMaxEntries = 32;

    b2ScratchStack() = default;
    ~b2ScratchStack();
    b2ScratchStack(const b2ScratchStack&) = delete;
    b2ScratchStack& operator=(const b2ScratchStack&) = delete;

    void* Allocate(int size);
    void Free(void* p);
    int GetMaxAllocation() const { return m_maxAllocation; }
    int GetAllocation() const { return m_allocation; }
    int GetEntryCount() const { return m_entryCount; }

private:
    struct Entry
    {
        char* data;
        int size;
        bool usedMalloc;
    };
    alignas(16) char m_data[kStackSize];
    int m_index = 0;
    int m_allocation = 0;
    int m_maxAllocation = 0;
    Entry m_entries[kMaxEntries];
    int m_entryCount = 0;
};

// Wall-clock timer in milliseconds.
class b2Stopwatch
{
public:
    b2Stopwatch() { Reset(); }
    void Reset();
    float GetMilliseconds() const;

private:
    long long m_start_sec;
    long long m_start_usec;
};
