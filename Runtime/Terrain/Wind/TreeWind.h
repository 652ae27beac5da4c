#pragma once
// Wind on terrain trees. Mesh trees take a pulsing force summed over the scene's wind zones
// (ComputeWindForceAt). Trees of a tree wind asset take a full simulation (TreeWindState): a
// direction that turns smoothly, a strength that eases, random gusts, ten oscillators whose speeds
// follow the strength, and fifteen shader vectors. All trees of one asset share one simulation;
// a tree inside a spherical zone gets a local one of its own until its local wind has died away.
// TreeWindManager advances them once a frame (the player loop's tree-wind phase).
//
//     Vector4f f = ComputeWindForceAt(treePosition, halfHeight);        // (direction x main, turbulence)
//     TreeWindState* wind = GetTreeWindManager()->GetInstanceWind(times, local, key, asset);
//     FillWindPropertySheet(sheet, kTreeWindMeshSheet, wind, &times);
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class MemoryPool;

// The player loop's phase of the tree wind update.
enum
{
    kPlayerLoopTreeWindPhase = 48,
};
class ShaderPropertySheet;
class WindZone;

// The force of one zone on a tree at `point` whose scaled half height is `halfHeight`, at `time`:
// (direction x main strength x pulse, turbulence x pulse); zero outside a spherical zone.
Vector4f ComputeWindForce(const WindZone& zone, const Vector3f& point, float halfHeight, float time);
// The sum over every active zone, at the time since the level loaded.
Vector4f ComputeWindForceAt(const Vector3f& point, float halfHeight);

// The asset's wind parameters: 336 floats and 28 option bytes (their uses by index).
struct TreeWindParameters
{
    static constexpr int32_t kFloatCount = 337;
    static constexpr int32_t kOptionCount = 28;
    float items[kFloatCount];
    uint8_t options[kOptionCount];
    // The defaults a new simulation starts with.
    TreeWindParameters();
    // A curve of ten samples from `first`, at the effective strength s in 0 .. 1.
    float Curve(int32_t first, float s) const;
};

// The random numbers of every wind: one shared xorshift-128 generator.
struct TreeWindRandom
{
    uint32_t x = 0, y = 1, z = 1812433254u, w = 1900727103u;
    float Next();
};
TreeWindRandom& GetTreeWindRandom();

class TreeWindState
{
public:
    enum Output
    {
        kVector,
        kGlobal,
        kBranch,
        kBranchTwitch,
        kBranchWhip,
        kBranchAnchor,
        kBranchAdherences,
        kTurbulences,
        kLeaf1Ripple,
        kLeaf1Tumble,
        kLeaf1Twitch,
        kLeaf2Ripple,
        kLeaf2Tumble,
        kLeaf2Twitch,
        kFrondRipple,
        kOutputCount,
    };
    static const char* const kOutputNames[kOutputCount];

    TreeWindState() = default;
    // Gusts blow when the parameters give them a frequency.
    explicit TreeWindState(const TreeWindParameters& parameters)
        : m_Parameters(parameters), m_Gusting(parameters.items[326] > 0)
    {
    }

    void SetTarget(const Vector3f& direction, float strength);
    void Advance(double time);
    void UpdateGusts(double time, float dt);

    TreeWindParameters m_Parameters;
    float m_Strength = 0;
    Vector3f m_Direction = Vector3f(1, 0, 0);
    double m_LastTime = -1;
    bool m_Gusting = false;
    float m_Gust = 0;
    double m_GustTarget = 0;
    double m_GustRiseEnd = 0, m_GustEnd = 0, m_GustStart = 0;
    double m_GustStartValue = 1.0;
    double m_GustFallStart = 0;
    float m_TargetStrength = 0;
    double m_StrengthStart = 0, m_StrengthEnd = 0;
    float m_StrengthAtStart = 0;
    Vector3f m_TargetDirection = Vector3f(1, 0, 0);
    Vector3f m_MidwayDirection = Vector3f(1, 0, 0);
    double m_DirectionStart = 0, m_DirectionEnd = 0;
    Vector3f m_DirectionAtStart = Vector3f(1, 0, 0);
    float m_OscillatorDeltas[10] = {};
    float m_OscillatorTimes[10] = {};
    Vector4f m_Outputs[kOutputCount] = {};

    // Still turning or easing towards its target.
    bool IsChanging() const;
};

// One tree's view of its wind: the manager time it last took the oscillators from, and its own
// oscillator times.
struct TreeInstanceWindTimes
{
    float lastManagerTime = -1;
    float times[10] = {};
};

// A tree's world bounds (centre, extents): the key of its local wind.
struct TreeWindKey
{
    Vector3f centre;
    Vector3f extents;
};

struct TreeLocalWind
{
    TreeWindKey key;
    TreeWindState state;
    bool used = false;
};

// A shared wind of a tree wind asset while the asset is loaded.
struct TreeSharedWind
{
    const void* asset;
    TreeWindState* state;
    bool* usedThisFrame;
};

class TreeWindManager
{
public:
    TreeWindManager();
    ~TreeWindManager();

    void Update(float time);
    // The wind of one tree: the asset's shared wind, or a local one while the tree stands in a
    // spherical zone (made, kept in `local`, and released once it follows the global wind again).
    // Null without any; the tree's oscillator times advance once per manager time.
    TreeWindState* GetInstanceWind(TreeInstanceWindTimes& times, TreeLocalWind*& local, const TreeWindKey& key,
                                   const void* asset);
    void ReleaseLocalWind(TreeLocalWind* wind);

    // Assets register their wind while loaded.
    void RegisterSharedWind(const void* asset, TreeWindState* state, bool* usedThisFrame);
    void UnregisterSharedWind(const void* asset);
    // The parameters a local wind copies when the asset has no shared wind.
    void SetAssetParameters(const void* asset, const TreeWindParameters* parameters);

    const std::vector<TreeLocalWind*>& GetLocalWinds() const { return m_LocalWinds; }
    float GetTime() const { return m_Time; }
    // The sum of the directional zones (main strength along their forward axes).
    Vector3f GetGlobalWind();
    // The sum of the spherical zones holding the key's centre raised by half its height.
    static Vector3f GetLocalWind(const TreeWindKey& key);

private:
    TreeSharedWind* FindShared(const void* asset);
    static void Retarget(TreeWindState& state, const Vector3f& wind);

    std::vector<TreeSharedWind> m_Shared;
    std::vector<std::pair<const void*, const TreeWindParameters*>> m_Parameters;
    std::vector<TreeLocalWind*> m_LocalWinds; // sorted by address
    Vector3f m_GlobalWind = Vector3f(0, 0, 0);
    float m_GlobalWindTime = -1;
    bool m_HasGlobalWind = false;
    float m_Time = 0;
    MemoryPool* m_Pool;
};

// Made by the terrain module's start-up (with the tree-wind phase of the player loop), gone at
// its clean-up; null outside.
TreeWindManager* GetTreeWindManager();
void CreateTreeWindManager();
void DestroyTreeWindManager();

enum TreeWindSheetKind
{
    kTreeWindMeshSheet,
    kTreeWindBillboardSheet,
};
// The sheet's wind values: "_WindEnabled" and the fifteen vectors (mesh) or the four the
// billboards read, with the tree's own oscillator times; all zero without wind (an all-zero sheet
// is left as it is).
void FillWindPropertySheet(ShaderPropertySheet& sheet, TreeWindSheetKind kind, const TreeWindState* wind,
                           const TreeInstanceWindTimes* times);
