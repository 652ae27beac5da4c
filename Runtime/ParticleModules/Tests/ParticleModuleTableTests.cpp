// Every module of a particle system and its main settings: defaults, generators, and the stored
// block through the binary transfers in both byte orders and through the type trees.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/ParticleModules/ClampVelocityModule.h"
#include "Runtime/ParticleModules/CollisionModule.h"
#include "Runtime/ParticleModules/ColorBySpeedModule.h"
#include "Runtime/ParticleModules/ColorModule.h"
#include "Runtime/ParticleModules/EmissionModule.h"
#include "Runtime/ParticleModules/ExternalForcesModule.h"
#include "Runtime/ParticleModules/ForceModule.h"
#include "Runtime/ParticleModules/InheritVelocityModule.h"
#include "Runtime/ParticleModules/InitialModule.h"
#include "Runtime/ParticleModules/LightsModule.h"
#include "Runtime/ParticleModules/NoiseModule.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/RotationBySpeedModule.h"
#include "Runtime/ParticleModules/RotationModule.h"
#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/ParticleModules/SizeBySpeedModule.h"
#include "Runtime/ParticleModules/SizeModule.h"
#include "Runtime/ParticleModules/SubModule.h"
#include "Runtime/ParticleModules/Tests/MainSettingsBlock.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"
#include "Runtime/ParticleModules/TrailModule.h"
#include "Runtime/ParticleModules/TriggerModule.h"
#include "Runtime/ParticleModules/UVModule.h"
#include "Runtime/ParticleModules/VelocityModule.h"
#include "Tools/SerializedFileWriter/StoredBytes.h"

namespace
{
struct ModuleRow
{
    const char* name;
    bool enabledByDefault;
    // Writes a default module with every field marked, reads it back each way and writes it
    // again; fills the stored type name.
    void (*roundTrip)(std::string& typeName);
};

template<class T>
bool Same(const dynamic_array<uint8_t>& a, const dynamic_array<uint8_t>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

template<class T>
void RoundTrip(std::string& typeName)
{
    T original;
    TypeTree tree = BuildSettingsTree(original);
    typeName = tree.Root().TypeName();
    dynamic_array<uint8_t> marked = WriteSettings(original);
    MarkEveryField(tree, marked);
    if constexpr (std::is_same_v<T, InitialModule>)
        marked[0] = 1; // always on: every transfer turns it on again

    T little;
    EXPECT_EQ(ReadSettings<false>(little, marked.data(), marked.size()), marked.size()) << typeName;
    EXPECT_TRUE(Same<T>(WriteSettings(little), marked)) << typeName << " little-endian";

    dynamic_array<uint8_t> swapped(marked);
    SwapToBigEndian(tree, swapped);
    EXPECT_FALSE(Same<T>(swapped, marked)) << typeName;
    T big;
    EXPECT_EQ(ReadSettings<true>(big, swapped.data(), swapped.size()), swapped.size()) << typeName;
    EXPECT_TRUE(Same<T>(WriteSettings(big), marked)) << typeName << " big-endian";

    T byTree;
    EXPECT_EQ(ReadSettingsByTree(byTree, tree, marked), marked.size()) << typeName;
    EXPECT_TRUE(Same<T>(WriteSettings(byTree), marked)) << typeName << " by type tree";
}

template<class T>
ModuleRow Row(const char* name, bool enabled)
{
    return {name, enabled, &RoundTrip<T>};
}

const ModuleRow kModules[] = {
    Row<InitialModule>("InitialModule", true),
    Row<ShapeModule>("ShapeModule", true),
    Row<EmissionModule>("EmissionModule", true),
    Row<SizeModule>("SizeModule", false),
    Row<RotationModule>("RotationModule", false),
    Row<ColorModule>("ColorModule", false),
    Row<UVModule>("UVModule", false),
    Row<VelocityModule>("VelocityModule", false),
    Row<InheritVelocityModule>("InheritVelocityModule", false),
    Row<ForceModule>("ForceModule", false),
    Row<ExternalForcesModule>("ExternalForcesModule", false),
    Row<ClampVelocityModule>("ClampVelocityModule", false),
    Row<NoiseModule>("NoiseModule", false),
    Row<SizeBySpeedModule>("SizeBySpeedModule", false),
    Row<RotationBySpeedModule>("RotationBySpeedModule", false),
    Row<ColorBySpeedModule>("ColorBySpeedModule", false),
    Row<CollisionModule>("CollisionModule", false),
    Row<TriggerModule>("TriggerModule", false),
    Row<SubModule>("SubModule", false),
    Row<LightsModule>("LightsModule", false),
    Row<TrailModule>("TrailModule", false),
};

template<class T>
bool EnabledByDefault()
{
    T module;
    return module.enabled;
}

TEST(ParticleSystemModule, OnlyInitialShapeAndEmissionStartEnabled)
{
    const bool enabled[] = {
        EnabledByDefault<InitialModule>(),
        EnabledByDefault<ShapeModule>(),
        EnabledByDefault<EmissionModule>(),
        EnabledByDefault<SizeModule>(),
        EnabledByDefault<RotationModule>(),
        EnabledByDefault<ColorModule>(),
        EnabledByDefault<UVModule>(),
        EnabledByDefault<VelocityModule>(),
        EnabledByDefault<InheritVelocityModule>(),
        EnabledByDefault<ForceModule>(),
        EnabledByDefault<ExternalForcesModule>(),
        EnabledByDefault<ClampVelocityModule>(),
        EnabledByDefault<NoiseModule>(),
        EnabledByDefault<SizeBySpeedModule>(),
        EnabledByDefault<RotationBySpeedModule>(),
        EnabledByDefault<ColorBySpeedModule>(),
        EnabledByDefault<CollisionModule>(),
        EnabledByDefault<TriggerModule>(),
        EnabledByDefault<SubModule>(),
        EnabledByDefault<LightsModule>(),
        EnabledByDefault<TrailModule>(),
    };
    static_assert(sizeof(enabled) / sizeof(enabled[0]) == sizeof(kModules) / sizeof(kModules[0]), "one row a module");
    for (size_t i = 0; i < sizeof(kModules) / sizeof(kModules[0]); ++i)
        EXPECT_EQ(enabled[i], kModules[i].enabledByDefault) << kModules[i].name;
}

TEST(ParticleSystemModule, EveryBlockRoundTripsInBothByteOrdersAndByTree)
{
    for (const ModuleRow& row : kModules)
    {
        std::string typeName;
        row.roundTrip(typeName);
        EXPECT_EQ(typeName, row.name);
    }
    std::string typeName;
    RoundTrip<MainSettingsBlock>(typeName);
}

void ExpectSeedZero(const Rand4& random, const char* name)
{
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(random.x[k], 0u) << name;
        EXPECT_EQ(random.y[k], 1u) << name;
        EXPECT_EQ(random.z[k], 1812433254u) << name;
        EXPECT_EQ(random.w[k], 1900727103u) << name;
    }
}

TEST(ParticleSystemModule, GeneratorsHoldSeedZeroUntilSeeded)
{
    InitialModule initial;
    ShapeModule shape;
    CollisionModule collision;
    ForceModule force;
    LightsModule lights;
    ExpectSeedZero(initial.random, "initial");
    ExpectSeedZero(shape.random, "shape");
    ExpectSeedZero(collision.random, "collision");
    ExpectSeedZero(force.random, "force");
    EXPECT_EQ(lights.random.x, 0u);
    EXPECT_EQ(lights.random.w, 1900727103u);

    // Seeding: stream k from seed + 367·k; the lights module's single generator from the seed.
    initial.InitSeed(1000);
    shape.ResetSeed(1000);
    collision.InitSeed(1000);
    lights.ratioAccumulator = 0.5f;
    lights.ResetSeed(1000);
    for (int k = 0; k < 4; ++k)
    {
        const Xorshift128 reference(1000u + 367u * k);
        EXPECT_EQ(initial.random.w[k], reference.w);
        EXPECT_EQ(shape.random.z[k], reference.z);
        EXPECT_EQ(collision.random.y[k], reference.y);
    }
    EXPECT_EQ(lights.random.w, Xorshift128(1000).w);
    EXPECT_EQ(lights.ratioAccumulator, 0.0f);
}
} // namespace
