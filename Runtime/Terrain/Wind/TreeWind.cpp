#include "Runtime/Terrain/Wind/TreeWind.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Wind/WindZone.h"
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

float Length(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vector3f NormaliseOrZero(const Vector3f& v)
{
    const float length = Length(v);
    return length > 0.0f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0, 0, 0);
}

float Sigmoid(double g)
{
    return float(1.0 / (1.0 + std::exp(-(12.0 * g - 6.0))));
}

Vector3f ZonePosition(const WindZone& zone)
{
    const Transform* t =
        zone.GetGameObjectPtr() != nullptr ? zone.GetGameObject().QueryComponent<Transform>() : nullptr;
    return t != nullptr ? t->GetPosition() : Vector3f(0, 0, 0);
}

Vector3f ZoneForward(const WindZone& zone)
{
    const Transform* t =
        zone.GetGameObjectPtr() != nullptr ? zone.GetGameObject().QueryComponent<Transform>() : nullptr;
    return NormaliseOrZero(t != nullptr ? t->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1));
}

template<class F>
void ForEachZone(F&& f)
{
    BehaviourList& zones = GetWindSources();
    for (BehaviourListNode* n = zones.first(); n != zones.end(); n = n->next())
        f(*static_cast<WindZone*>(n->GetData()));
}

// The wind of one mode's zones at the key: main strength along the direction, spherical zones
// only inside their radius, without falloff or pulse.
Vector3f SumZones(int32_t mode, const TreeWindKey* key)
{
    Vector3f sum(0, 0, 0);
    ForEachZone([&](const WindZone& zone) {
        if (zone.GetMode() != mode)
            return;
        Vector3f direction;
        if (mode == WindZone::kDirectional)
            direction = ZoneForward(zone);
        else
        {
            const Vector3f at(key->centre.x, key->centre.y + 0.5f * key->extents.y, key->centre.z);
            const Vector3f d = at - ZonePosition(zone);
            if (Length(d) >= zone.GetRadius())
                return;
            direction = NormaliseOrZero(d);
        }
        sum = sum + direction * zone.GetMainStrength();
    });
    return sum;
}

TreeWindManager* s_Manager = nullptr;

const char* const kWindEnabled = "_WindEnabled";

// The hashes of sheets whose every wind value is zero (made once).
uint32_t ZeroSheetHash(TreeWindSheetKind kind);
} // namespace

// ---- Zone forces -------------------------------------------------------------------------------

namespace
{
// The zones' places, read once a frame: a tree's force is asked for every tree, and the zones'
// transforms are the costly part (their settings are read as they are).
struct ZonePlace
{
    const WindZone* zone;
    Vector3f position;
    Vector3f forward;
};

const std::vector<ZonePlace>& ZonePlaces()
{
    static std::vector<ZonePlace> s_Places;
    static int32_t s_Frame = -1;
    BehaviourList& zones = GetWindSources();
    // The same frame and the same zones in the same order keep the places.
    bool same = s_Frame == GetGameClock().GetFrameCount();
    size_t i = 0;
    for (BehaviourListNode* n = zones.first(); same && n != zones.end(); n = n->next(), ++i)
        same = i < s_Places.size() && s_Places[i].zone == static_cast<const WindZone*>(n->GetData());
    if (same && i == s_Places.size())
        return s_Places;
    s_Places.clear();
    for (BehaviourListNode* n = zones.first(); n != zones.end(); n = n->next())
    {
        const WindZone& zone = *static_cast<WindZone*>(n->GetData());
        s_Places.push_back({&zone, ZonePosition(zone), ZoneForward(zone)});
    }
    s_Frame = GetGameClock().GetFrameCount();
    return s_Places;
}

// Adds one zone's force to `sum` (x, y, z force, w turbulence). Inlined into the loops over the
// zones, with the sum kept in registers: as a called function returning a Vector4f, the halves
// of each result went through memory and the adds waited on them, which cost more than the
// zone's cosines.
[[gnu::always_inline]] inline void AddForceOf(const ZonePlace& place, const Vector3f& point, float halfHeight,
                                              float time, float sum[4])
{
    const WindZone& zone = *place.zone;
    const float angle = point.x * 0.1f + point.z * 0.1f + time * float(M_PI) * zone.GetPulseFrequency();
    float pulse =
        zone.GetPulseMagnitude() * (std::cos(angle) + std::cos(angle * 0.375f) + std::cos(angle * 0.05f)) * 0.333f +
        1.0f;
    Vector3f direction = place.forward;
    if (zone.GetMode() == WindZone::kSpherical)
    {
        const Vector3f d = point - place.position;
        const float radius = zone.GetRadius();
        const float f = 1.0f - (d.x * d.x + d.y * d.y + d.z * d.z) / (radius * radius);
        if (!(f > 0.0f))
            return;
        direction = NormaliseOrZero(Vector3f(point.x, point.y + 0.5f * halfHeight, point.z) - place.position);
        pulse *= f;
    }
    const float main = pulse * zone.GetMainStrength();
    sum[0] += direction.x * main;
    sum[1] += direction.y * main;
    sum[2] += direction.z * main;
    sum[3] += pulse * zone.GetTurbulence();
}
} // namespace

Vector4f ComputeWindForce(const WindZone& zone, const Vector3f& point, float halfHeight, float time)
{
    float sum[4] = {0, 0, 0, 0};
    AddForceOf({&zone, ZonePosition(zone), ZoneForward(zone)}, point, halfHeight, time, sum);
    return Vector4f(sum[0], sum[1], sum[2], sum[3]);
}

Vector4f ComputeWindForceAt(const Vector3f& point, float halfHeight)
{
    const float time = float(GetGameClock().GetCurTime());
    float sum[4] = {0, 0, 0, 0};
    for (const ZonePlace& place : ZonePlaces())
        AddForceOf(place, point, halfHeight, time, sum);
    return Vector4f(sum[0], sum[1], sum[2], sum[3]);
}

// ---- Parameters and the generator --------------------------------------------------------------

TreeWindParameters::TreeWindParameters()
{
    std::fill(std::begin(items), std::end(items), 0.0f);
    std::fill(std::begin(options), std::end(options), uint8_t(0));
    items[0] = 5.0f;
    items[1] = 2.5f;
    items[3] = 1.0f;
    items[104] = 50.0f;
    items[105] = 2.0f;
    for (int32_t group : {126, 159})
    {
        items[group + 30] = 0.3f;
        items[group + 31] = 0.75f;
        items[group + 32] = 0.3f;
    }
    for (int32_t group : {192, 248})
    {
        const float values[6] = {20.0f, 1.0f, 1.0f, 0.3f, 0.005f, 1.0f};
        for (int32_t i = 0; i < 6; ++i)
            items[group + 50 + i] = values[i];
    }
    items[314] = 10.0f;
    items[315] = 1.0f;
    const float copied[10] = {0.005f, 9.0f, 32.0f, 0.4f, 0.05f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f};
    for (int32_t i = 0; i < 10; ++i)
        items[316 + i] = copied[i];
    items[327] = 0.5f;
    items[328] = 1.0f;
    items[329] = 1.0f;
    items[330] = 4.0f;
    items[331] = 1.0f;
    items[332] = 1.0f;
}

float TreeWindParameters::Curve(int32_t first, float s) const
{
    const float position = 9.0f * std::clamp(s, 0.0f, 1.0f);
    const int32_t i = std::min(int32_t(position), 9);
    if (i >= 9)
        return items[first + 9];
    return Lerp(items[first + i], items[first + i + 1], position - float(i));
}

float TreeWindRandom::Next()
{
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return float(w & 0x7FFFFFu) * 1.1920930e-7f;
}

TreeWindRandom& GetTreeWindRandom()
{
    static TreeWindRandom s_Random;
    return s_Random;
}

// ---- One simulation ----------------------------------------------------------------------------

const char* const TreeWindState::kOutputNames[kOutputCount] = {
    "_ST_WindVector",      "_ST_WindGlobal",       "_ST_WindBranch",           "_ST_WindBranchTwitch",
    "_ST_WindBranchWhip",  "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
    "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble",  "_ST_WindLeaf1Twitch",      "_ST_WindLeaf2Ripple",
    "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch",  "_ST_WindFrondRipple",
};

void TreeWindState::SetTarget(const Vector3f& direction, float strength)
{
    const float* p = m_Parameters.items;
    if (direction.x != m_TargetDirection.x || direction.y != m_TargetDirection.y || direction.z != m_TargetDirection.z)
    {
        const float dot = m_Direction.x * direction.x + m_Direction.y * direction.y + m_Direction.z * direction.z;
        const float e = 1.0f - (dot + 1.0f) / 2.0f;
        m_DirectionStart = m_LastTime;
        m_DirectionEnd = m_LastTime + double(Lerp(0.5f * p[1], p[1], e));
        m_DirectionAtStart = m_Direction;
        m_MidwayDirection = NormaliseOrZero((m_Direction + direction) * 0.5f);
        m_TargetDirection = direction;
    }
    if (strength != m_TargetStrength)
    {
        m_StrengthStart = m_LastTime;
        m_StrengthEnd = m_LastTime + double(Lerp(0.5f * p[0], p[0], std::fabs(strength - m_Strength)));
        m_StrengthAtStart = m_Strength;
        m_TargetStrength = strength;
    }
}

bool TreeWindState::IsChanging() const
{
    return m_LastTime < m_DirectionEnd || m_LastTime < m_StrengthEnd;
}

void TreeWindState::UpdateGusts(double t, float dt)
{
    const float* p = m_Parameters.items;
    TreeWindRandom& random = GetTreeWindRandom();
    const bool outside = t >= m_GustEnd || (t >= m_GustRiseEnd && t < m_GustFallStart);
    if (outside && (1.0f - random.Next()) * dt < p[326] * dt * 0.01f)
    {
        m_GustStart = t;
        m_GustStartValue = m_Gust;
        const float target = Lerp(p[328], p[327], random.Next());
        m_GustTarget = std::min(target, 1.0f - m_Strength);
        const float D = Lerp(0.5f, 1.0f, std::fabs(float(m_GustTarget) - m_Strength)) * p[0];
        const float rise = m_GustTarget > m_Gust ? p[331] : p[332];
        m_GustRiseEnd = t + double(rise * D * (2.0f - random.Next()));
        m_GustFallStart = m_GustRiseEnd + double(Lerp(p[330], p[329], random.Next()));
        m_GustEnd = m_GustFallStart + double(p[332] * D * (3.0f - random.Next()));
    }
    if (t < m_GustRiseEnd)
    {
        // A rise of no length reaches its end value at once.
        const double length = m_GustRiseEnd - m_GustStart;
        const double g = length > 0 ? (t - m_GustStart) / length : 1.0;
        m_Gust = float(m_GustStartValue + (m_GustTarget - m_GustStartValue) * Sigmoid(g));
    }
    else if (t >= m_GustFallStart && m_GustEnd > 0 && m_GustFallStart < m_GustEnd)
    {
        const double g = (t - m_GustFallStart) / (m_GustEnd - m_GustFallStart);
        m_Gust = float(m_GustTarget * (1.0 - (0.5 * g + 0.5 * Sigmoid(g))));
    }
    m_Gust = std::clamp(m_Gust, 0.0f, 1.0f);
}

void TreeWindState::Advance(double t)
{
    const float dt = m_LastTime < 0 ? 0.0f : float(t - m_LastTime);
    m_LastTime = t;
    if (m_Gusting)
        UpdateGusts(t, dt);

    const double directionLength = m_DirectionEnd - m_DirectionStart;
    const float f =
        directionLength == 0 ? 1.0f : std::clamp(float((t - m_DirectionStart) / directionLength), 0.0f, 1.0f);
    const float g = 0.5f * f + 0.5f * (3 * f * f - 2 * f * f * f);
    const Vector3f direction = g < 0.5f ? Lerp(m_DirectionAtStart, m_MidwayDirection, 2 * g)
                                        : Lerp(m_MidwayDirection, m_TargetDirection, 2 * (g - 0.5f));
    m_Direction = NormaliseOrZero(direction);

    const double strengthLength = m_StrengthEnd - m_StrengthStart;
    const float u = strengthLength == 0 ? 0.0f : std::clamp(float((t - m_StrengthStart) / strengthLength), 0.0f, 1.0f);
    m_Strength = Lerp(m_StrengthAtStart, m_TargetStrength, 3 * u * u - 2 * u * u * u);

    const float s = std::clamp(m_Gust + m_Strength, 0.0f, 1.0f);
    const TreeWindParameters& P = m_Parameters;
    const float* item = P.items;
    for (int32_t k = 0; k < 10; ++k)
    {
        m_OscillatorDeltas[k] = dt * P.Curve(4 + 10 * k, s);
        m_OscillatorTimes[k] += m_OscillatorDeltas[k];
    }
    const float* T = m_OscillatorTimes;
    auto C = [&](int32_t first) { return P.Curve(first, s); };
    const float tiny = 1.1920929e-7f;
    Vector3f anchor = Vector3f(item[333], item[334], item[335]) +
                      NormaliseOrZero(m_Direction + Vector3f(0, item[2], 0)) * (item[336] * item[3]);
    const float anchorLength = Length(anchor);
    anchor = NormaliseOrZero(anchor);
    m_Outputs[kVector] = Vector4f(m_Direction.x, m_Direction.y, m_Direction.z, s);
    m_Outputs[kGlobal] = Vector4f(T[0], C(106), item[104] == 0 ? 1.0f : 1.0f / item[104], item[105]);
    m_Outputs[kBranch] = Vector4f(T[1], C(126), T[2], C(159));
    m_Outputs[kBranchTwitch] = Vector4f(item[157], item[158], item[190], item[191]);
    m_Outputs[kBranchWhip] = Vector4f(C(146), C(179), 0, 0);
    m_Outputs[kBranchAnchor] = Vector4f(anchor.x, anchor.y, anchor.z, anchorLength);
    m_Outputs[kBranchAdherences] = Vector4f(C(116), C(136) * (P.options[3] != 0 ? item[336] : 1.0f),
                                            C(169) * (P.options[9] != 0 ? item[336] : 1.0f), 0);
    m_Outputs[kTurbulences] = Vector4f(item[156], item[189], 0, 0);
    m_Outputs[kLeaf1Ripple] = Vector4f(T[3], C(192), item[247], 0);
    m_Outputs[kLeaf1Tumble] = Vector4f(T[4], C(202), C(212), C(222));
    m_Outputs[kLeaf1Twitch] = Vector4f(C(232), C(54) < tiny ? 0.0f : 10.0f * item[242] / C(54), T[5], 0);
    m_Outputs[kLeaf2Ripple] = Vector4f(T[6], C(248), item[303], 0);
    m_Outputs[kLeaf2Tumble] = Vector4f(T[7], C(258), C(268), C(278));
    m_Outputs[kLeaf2Twitch] = Vector4f(C(288), C(84) < tiny ? 0.0f : 10.0f * item[298] / C(84), T[8], 0);
    m_Outputs[kFrondRipple] = Vector4f(T[9], C(304), item[314], item[315]);
}

// ---- The manager -------------------------------------------------------------------------------

TreeWindManager::TreeWindManager()
{
    void* memory = LabeledNew(sizeof(MemoryPool), kMemTerrain, 16, __FILE__, __LINE__);
    m_Pool = new (memory)
        MemoryPool(true, "TreeLocalWind", int(sizeof(TreeLocalWind)), int(sizeof(TreeLocalWind)) * 20, kMemTerrain, 16);
}

TreeWindManager::~TreeWindManager()
{
    for (TreeLocalWind* wind : m_LocalWinds)
    {
        wind->~TreeLocalWind();
        m_Pool->Deallocate(wind);
    }
    m_LocalWinds.clear();
    m_Pool->~MemoryPool();
    LabeledDelete(m_Pool, kMemTerrain);
}

Vector3f TreeWindManager::GetGlobalWind()
{
    if (!m_HasGlobalWind || m_GlobalWindTime != m_Time)
    {
        m_GlobalWind = SumZones(WindZone::kDirectional, nullptr);
        m_GlobalWindTime = m_Time;
        m_HasGlobalWind = true;
    }
    return m_GlobalWind;
}

Vector3f TreeWindManager::GetLocalWind(const TreeWindKey& key)
{
    return SumZones(WindZone::kSpherical, &key);
}

void TreeWindManager::Retarget(TreeWindState& state, const Vector3f& wind)
{
    const float length = Length(wind);
    if (length <= 1e-6f)
        state.SetTarget(state.m_TargetDirection, 0.0f);
    else
        state.SetTarget(wind * (1.0f / length), length);
}

TreeSharedWind* TreeWindManager::FindShared(const void* asset)
{
    for (TreeSharedWind& shared : m_Shared)
        if (shared.asset == asset)
            return &shared;
    return nullptr;
}

void TreeWindManager::RegisterSharedWind(const void* asset, TreeWindState* state, bool* usedThisFrame)
{
    if (TreeSharedWind* shared = FindShared(asset))
        *shared = {asset, state, usedThisFrame};
    else
        m_Shared.push_back({asset, state, usedThisFrame});
}

void TreeWindManager::UnregisterSharedWind(const void* asset)
{
    m_Shared.erase(
        std::remove_if(m_Shared.begin(), m_Shared.end(), [&](const TreeSharedWind& s) { return s.asset == asset; }),
        m_Shared.end());
}

void TreeWindManager::SetAssetParameters(const void* asset, const TreeWindParameters* parameters)
{
    for (auto& entry : m_Parameters)
        if (entry.first == asset)
        {
            entry.second = parameters;
            return;
        }
    m_Parameters.emplace_back(asset, parameters);
}

void TreeWindManager::Update(float time)
{
    const Vector3f global = GetGlobalWind();
    for (TreeSharedWind& shared : m_Shared)
    {
        if (shared.usedThisFrame == nullptr || !*shared.usedThisFrame)
        {
            shared.state->m_LastTime = time;
            continue;
        }
        Retarget(*shared.state, global);
        shared.state->Advance(time);
        *shared.usedThisFrame = false;
    }
    for (TreeLocalWind* local : m_LocalWinds)
    {
        if (!local->used)
        {
            local->state.m_LastTime = time;
            continue;
        }
        Retarget(local->state, global + GetLocalWind(local->key));
        local->state.Advance(time);
        local->used = false;
    }
    m_Time = time;
}

TreeWindState* TreeWindManager::GetInstanceWind(TreeInstanceWindTimes& times, TreeLocalWind*& local,
                                                const TreeWindKey& key, const void* asset)
{
    const Vector3f global = GetGlobalWind();
    const bool anyGlobal = global.x != 0 || global.y != 0 || global.z != 0;
    TreeWindState* result = nullptr;
    TreeSharedWind* shared = FindShared(asset);
    if (shared != nullptr && (shared->state->m_TargetStrength != 0 || shared->state->IsChanging() || anyGlobal))
    {
        if (shared->usedThisFrame != nullptr)
            *shared->usedThisFrame = true;
        result = shared->state;
    }
    const Vector3f localWind = GetLocalWind(key);
    if (local == nullptr && (localWind.x != 0 || localWind.y != 0 || localWind.z != 0))
    {
        TreeLocalWind* block = static_cast<TreeLocalWind*>(m_Pool->AllocateDefault());
        if (block != nullptr)
        {
            std::memset(static_cast<void*>(block), 0, sizeof(TreeLocalWind));
            new (block) TreeLocalWind();
            if (shared != nullptr)
                block->state = *shared->state;
            else
            {
                for (const auto& entry : m_Parameters)
                    if (entry.first == asset && entry.second != nullptr)
                        block->state = TreeWindState(*entry.second);
                block->state.Advance(m_Time);
            }
            Retarget(block->state, global + localWind);
            m_LocalWinds.insert(std::lower_bound(m_LocalWinds.begin(), m_LocalWinds.end(), block), block);
            local = block;
        }
    }
    if (local != nullptr)
    {
        local->key = key;
        const TreeWindState& s = local->state;
        const Vector3f settled = s.m_TargetDirection * s.m_TargetStrength - global;
        const bool converged = s.m_Direction.x == s.m_TargetDirection.x && s.m_Direction.y == s.m_TargetDirection.y &&
                               s.m_Direction.z == s.m_TargetDirection.z && s.m_Strength == s.m_TargetStrength &&
                               settled.x * settled.x + settled.y * settled.y + settled.z * settled.z < 9.9999994e-11f;
        if (converged)
        {
            ReleaseLocalWind(local);
            local = nullptr;
        }
        else
        {
            local->used = true;
            result = &local->state;
        }
    }
    if (result == nullptr)
    {
        times = TreeInstanceWindTimes();
        return nullptr;
    }
    if (times.lastManagerTime != m_Time)
    {
        times.lastManagerTime = m_Time;
        for (int32_t k = 0; k < 10; ++k)
            times.times[k] += result->m_OscillatorDeltas[k];
    }
    return result;
}

void TreeWindManager::ReleaseLocalWind(TreeLocalWind* wind)
{
    auto it = std::lower_bound(m_LocalWinds.begin(), m_LocalWinds.end(), wind);
    if (it == m_LocalWinds.end() || *it != wind)
        return;
    m_LocalWinds.erase(it);
    wind->~TreeLocalWind();
    m_Pool->Deallocate(wind);
}

TreeWindManager* GetTreeWindManager()
{
    return s_Manager;
}

void CreateTreeWindManager()
{
    if (s_Manager != nullptr)
        return;
    void* memory = LabeledNew(sizeof(TreeWindManager), kMemTerrain, 16, __FILE__, __LINE__);
    s_Manager = new (memory) TreeWindManager();
    ZeroSheetHash(kTreeWindMeshSheet);
    ZeroSheetHash(kTreeWindBillboardSheet);
}

void DestroyTreeWindManager()
{
    if (s_Manager == nullptr)
        return;
    s_Manager->~TreeWindManager();
    LabeledDelete(s_Manager, kMemTerrain);
    s_Manager = nullptr;
}

// ---- Property sheets ---------------------------------------------------------------------------

namespace
{
struct SheetLayout
{
    FastPropertyName enabled = FastPropertyName(kWindEnabled);
    FastPropertyName outputs[TreeWindState::kOutputCount];
    SheetLayout()
    {
        for (int32_t i = 0; i < TreeWindState::kOutputCount; ++i)
            outputs[i] = FastPropertyName(TreeWindState::kOutputNames[i]);
    }
};

const SheetLayout& Layout()
{
    static const SheetLayout* s_Layout = new SheetLayout();
    return *s_Layout;
}

const int32_t kBillboardOutputs[3] = {TreeWindState::kVector, TreeWindState::kGlobal, TreeWindState::kBranchAdherences};

void WriteZeros(ShaderPropertySheet& sheet, TreeWindSheetKind kind)
{
    const SheetLayout& layout = Layout();
    sheet.SetFloat(layout.enabled, 0, 0.0f);
    if (kind == kTreeWindMeshSheet)
        for (int32_t i = 0; i < TreeWindState::kOutputCount; ++i)
            sheet.SetVector(layout.outputs[i], Vector4f(0, 0, 0, 0), 0);
    else
        for (int32_t i : kBillboardOutputs)
            sheet.SetVector(layout.outputs[i], Vector4f(0, 0, 0, 0), 0);
}

uint32_t ZeroSheetHash(TreeWindSheetKind kind)
{
    static uint32_t s_Hashes[2] = {};
    static bool s_Made[2] = {};
    if (!s_Made[kind])
    {
        ShaderPropertySheet zero(kMemTerrain);
        WriteZeros(zero, kind);
        s_Hashes[kind] = zero.ComputeHash();
        s_Made[kind] = true;
    }
    return s_Hashes[kind];
}
} // namespace

void FillWindPropertySheet(ShaderPropertySheet& sheet, TreeWindSheetKind kind, const TreeWindState* wind,
                           const TreeInstanceWindTimes* times)
{
    const SheetLayout& layout = Layout();
    if (wind == nullptr)
    {
        // A sheet already all zero is left alone.
        if (sheet.GetHash() == ZeroSheetHash(kind) && sheet.GetHash() != 0)
            return;
        WriteZeros(sheet, kind);
        sheet.ComputeHash();
        return;
    }
    Vector4f v[TreeWindState::kOutputCount];
    std::copy(std::begin(wind->m_Outputs), std::end(wind->m_Outputs), v);
    const float* T = times != nullptr ? times->times : wind->m_OscillatorTimes;
    v[TreeWindState::kGlobal].x = T[0];
    v[TreeWindState::kBranch].x = T[1];
    v[TreeWindState::kBranch].z = T[2];
    v[TreeWindState::kLeaf1Ripple].x = T[3];
    v[TreeWindState::kLeaf1Tumble].x = T[4];
    v[TreeWindState::kLeaf1Twitch].z = T[5];
    v[TreeWindState::kLeaf2Ripple].x = T[6];
    v[TreeWindState::kLeaf2Tumble].x = T[7];
    v[TreeWindState::kLeaf2Twitch].z = T[8];
    v[TreeWindState::kFrondRipple].x = T[9];
    sheet.SetFloat(layout.enabled, 0, 1.0f);
    if (kind == kTreeWindMeshSheet)
        for (int32_t i = 0; i < TreeWindState::kOutputCount; ++i)
            sheet.SetVector(layout.outputs[i], v[i], 0);
    else
    {
        // The billboard's first oscillator time travels in its render node instead.
        v[TreeWindState::kGlobal].x = 0;
        for (int32_t i : kBillboardOutputs)
            sheet.SetVector(layout.outputs[i], v[i], 0);
    }
    sheet.ComputeHash();
}
