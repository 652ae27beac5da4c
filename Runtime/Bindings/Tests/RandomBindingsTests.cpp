// QuellinEngine.Random: the natives over the global script generator, through the script class.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Core/Math/Rand.h"
#include "ScriptAPI/Random.h"

using QuellinEngine::Random;

namespace
{
// The generator as written down: seeding and one xorshift128 step, independent of Rand.
struct ReferenceGenerator
{
    uint32_t x, y, z, w;
    explicit ReferenceGenerator(int32_t seed)
    {
        x = static_cast<uint32_t>(seed);
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    uint32_t Step()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    float Unit() { return static_cast<float>(Step() & 0x7FFFFFu) * std::bit_cast<float>(0x34000001u); }
};

// Sets the global state so that the next step returns `w0 ^ (w0 >> 19)` (x = 0 makes t zero).
void SetState(uint32_t x, uint32_t y, uint32_t z, uint32_t w)
{
    Rand& r = GetScriptingRand();
    r.x = x;
    r.y = y;
    r.z = z;
    r.w = w;
}

// w values whose next step (with x = 0) gives all 23 low bits set, and gives 0x7FFFF0.
const uint32_t kNextIsAllOnes = 0x7FFFF0u;
const uint32_t kNextIsAlmostAllOnes = 0x7FFFFFu;

bool SameState(const Rand& a, const Rand& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

TEST(RandomBindings, SeedingAndTheGoldenSequence)
{
    Random::set_seed(0);
    const Rand& state = GetScriptingRand();
    EXPECT_EQ(0u, state.x);
    EXPECT_EQ(1u, state.y);
    EXPECT_EQ(1812433254u, state.z);
    EXPECT_EQ(1900727103u, state.w);

    ReferenceGenerator reference(42);
    Random::set_seed(42);
    float first[10];
    for (float& value : first)
    {
        value = Random::get_value();
        EXPECT_EQ(reference.Unit(), value);
    }
    Random::set_seed(42);
    for (float value : first)
        EXPECT_EQ(value, Random::get_value());

    Random::set_seed(-7); // negative seeds wrap like any other
    ReferenceGenerator negative(-7);
    EXPECT_EQ(negative.Unit(), Random::get_value());
}

TEST(RandomBindings, UnitValueEndsAndFloatRange)
{
    SetState(0, 0, 0, kNextIsAllOnes);
    EXPECT_EQ(1.0f, Random::get_value());
    SetState(0, 0, 0, kNextIsAllOnes);
    EXPECT_EQ(-3.5f, Random::Range(-3.5f, 8.0f)); // u = 1 gives min
    SetState(0, 0, 0, 0);
    EXPECT_EQ(8.0f, Random::Range(-3.5f, 8.0f)); // u = 0 gives max
    SetState(0, 0, 0, kNextIsAllOnes);
    EXPECT_EQ(9.0f, Random::Range(9.0f, 2.0f)); // min > max is allowed
}

TEST(RandomBindings, IntegerRanges)
{
    Random::set_seed(1234);
    const Rand before = GetScriptingRand();
    EXPECT_EQ(5, Random::Range(5, 5));
    EXPECT_TRUE(SameState(before, GetScriptingRand())); // no draw

    bool sawLow = false, sawHigh = false, sawNine = false;
    for (int i = 0; i < 2000; ++i)
    {
        const int32_t down = Random::Range(5, 2);
        EXPECT_TRUE(down >= 3 && down <= 5) << down;
        sawLow |= down == 3;
        sawHigh |= down == 5;
        const int32_t up = Random::Range(0, 10);
        EXPECT_TRUE(up >= 0 && up < 10) << up;
        sawNine |= up == 9;
    }
    EXPECT_TRUE(sawLow && sawHigh && sawNine);

    // The full int range: min plus the draw modulo 4294967295, in unsigned arithmetic.
    Random::set_seed(99);
    ReferenceGenerator reference(99);
    for (int i = 0; i < 20; ++i)
    {
        const uint32_t draw = reference.Step();
        EXPECT_EQ(static_cast<int32_t>(0x80000000u + draw % 4294967295u), Random::RandomRangeInt(INT32_MIN, INT32_MAX));
    }
}

TEST(RandomBindings, CircleAndSpherePoints)
{
    // Second draw u2 = 1: the circle point is the centre.
    SetState(0, 0, 0, kNextIsAlmostAllOnes);
    const QuellinEngine::Vector2 centre = Random::get_insideUnitCircle();
    EXPECT_EQ(0.0f, std::fabs(centre.x));
    EXPECT_EQ(0.0f, std::fabs(centre.y));
    // u2 = 0 (and u1 = 0): on the circle, at angle 2π.
    SetState(0, 0, 0, 0);
    const QuellinEngine::Vector2 edge = Random::get_insideUnitCircle();
    EXPECT_NEAR(1.0f, std::hypot(edge.x, edge.y), 1e-6f);

    Random::set_seed(5);
    for (int i = 0; i < 500; ++i)
    {
        const QuellinEngine::Vector3 on = Random::get_onUnitSphere();
        EXPECT_NEAR(1.0f, std::sqrt(on.x * on.x + on.y * on.y + on.z * on.z), 1e-5f);
        const QuellinEngine::Vector3 in = Random::get_insideUnitSphere();
        EXPECT_LE(std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z), 1.0f + 1e-6f);
        const QuellinEngine::Vector2 disc = Random::get_insideUnitCircle();
        EXPECT_LE(std::hypot(disc.x, disc.y), 1.0f + 1e-6f);
    }
    // Two draws per sphere surface point, three inside, two per circle point.
    Random::set_seed(8);
    ReferenceGenerator reference(8);
    Random::get_onUnitSphere();
    Random::get_insideUnitSphere();
    Random::get_insideUnitCircle();
    for (int i = 0; i < 7; ++i)
        reference.Step();
    EXPECT_EQ(reference.Unit(), Random::get_value());
}
