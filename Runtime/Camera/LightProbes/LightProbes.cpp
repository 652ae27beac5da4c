#include "Runtime/Camera/LightProbes/LightProbes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/Camera/Lightmaps/EnlightenSceneMapping.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeTransfer.h"

// ---- the walk ------------------------------------------------------------------------------------

void SolveOuterCell(const TetrahedraView& view, const Vector3f& point, const Tetrahedron& cell, float outWeights[4],
                    float& outT)
{
    const Vector3f& P0 = view.positions[cell.indices[0]];
    const Vector3f& P1 = view.positions[cell.indices[1]];
    const Vector3f& P2 = view.positions[cell.indices[2]];
    const float s = Dot(point - P0, Cross(P2 - P0, P1 - P0));
    if (s < 0.0f)
    {
        outWeights[0] = outWeights[1] = outWeights[2] = 0.0f;
        outWeights[3] = -1.0f;
        outT = s;
        return;
    }
    const float* m = cell.matrix;
    const float* k = cell.hullConstants;
    const float a = k[0] + point.x * m[0] + point.y * m[3] + point.z * m[6];
    const float b = k[1] + point.x * m[1] + point.y * m[4] + point.z * m[7];
    const float c = k[2] + point.x * m[2] + point.y * m[5] + point.z * m[8];
    float t = 0.0f;
    if (cell.indices[3] == -1)
    {
        const double A = a, Bc = b, Cc = c;
        const double B = A / 3.0;
        const double C = Bc / 3.0 - B * B;
        const double D = C * C * C;
        const double E = B * B * B - B * Bc / 2.0 + Cc / 2.0;
        const double delta = D + E * E;
        if (delta > 0.0)
        {
            const double F = std::cbrt(std::sqrt(delta) - E);
            t = static_cast<float>(F - B - C / F);
        }
        else
        {
            const double r = std::sqrt(-D);
            const double phi = std::acos(-E / r);
            const double cr = std::cbrt(r);
            const double q = cr - C / cr;
            const double roots[3] = {q * std::cos(phi / 3.0) - B, q * std::cos((phi + 6.2831855) / 3.0) - B,
                                     q * std::cos((phi + 12.566371) / 3.0) - B};
            double best = -1.0;
            bool found = false;
            double largest = roots[0];
            for (double root : roots)
            {
                largest = std::max(largest, root);
                if (root >= 0.0 && (!found || root < best))
                {
                    best = root;
                    found = true;
                }
            }
            t = static_cast<float>(found ? best : largest);
        }
    }
    else if (std::fabs(a) < 1e-5f)
        t = std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    else
    {
        const float discriminant = b * b - 4.0f * a * c;
        t = discriminant < 0.0f ? 0.0f : (std::sqrt(discriminant) - b) / (2.0f * a);
    }
    const Vector3f& R0 = view.hullRays[cell.indices[0]];
    const Vector3f& R1 = view.hullRays[cell.indices[1]];
    const Vector3f& R2 = view.hullRays[cell.indices[2]];
    const Vector3f q0 = P0 + R0 * t, q1 = P1 + R1 * t, q2 = P2 + R2 * t;
    const float A3[3] = {q0.x, q0.y, q0.z}, B3[3] = {q1.x, q1.y, q1.z}, C3[3] = {q2.x, q2.y, q2.z};
    const float p3[3] = {point.x, point.y, point.z};
    ComputeTriangleBarycentricCoordinates(A3, B3, C3, p3, outWeights);
    outWeights[3] = 0.0f;
    outT = t;
}

void FindTetrahedron(const TetrahedraView& view, const Vector3f& point, int32_t& hint, float outWeights[4], float& outT)
{
    outWeights[0] = outWeights[1] = outWeights[2] = outWeights[3] = 0.0f;
    outT = 0.0f;
    if (view.cellCount <= 0)
        return;
    if (hint < 0 || hint >= view.cellCount)
        hint = 0;
    int32_t previous = -1, beforePrevious = -1;
    for (int32_t step = 0; step < view.cellCount; ++step)
    {
        const Tetrahedron& cell = view.cells[hint];
        float* w = outWeights;
        if (cell.indices[3] >= 0)
        {
            const Vector3f d = point - view.positions[cell.indices[3]];
            const float* m = cell.matrix;
            w[0] = m[0] * d.x + m[3] * d.y + m[6] * d.z;
            w[1] = m[1] * d.x + m[4] * d.y + m[7] * d.z;
            w[2] = m[2] * d.x + m[5] * d.y + m[8] * d.z;
            w[3] = 1.0f - w[0] - w[1] - w[2];
        }
        else
            SolveOuterCell(view, point, cell, w, outT);
        if (w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f)
            return;
        if (hint == beforePrevious)
            return;
        int32_t next;
        if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
            next = 0;
        else if (w[1] < w[2] && w[1] < w[3])
            next = 1;
        else if (w[2] < w[3])
            next = 2;
        else
            next = 3;
        const int32_t neighbor = cell.neighbors[next];
        // No cell on that side (an open hull): the point is as close as the walk gets.
        if (neighbor < 0 || neighbor >= view.cellCount)
            return;
        beforePrevious = previous;
        previous = hint;
        hint = neighbor;
    }
}

// ---- the object ----------------------------------------------------------------------------------

IMPLEMENT_OBJECT_CLASS(LightProbes, 258, "")
IMPLEMENT_OBJECT_SERIALIZE(LightProbes)

LightProbes::LightProbes(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Positions(label)
    , m_BakedCoefficients(label)
    , m_Tetrahedra(label)
    , m_HullRays(label)
    , m_ProbeSets(label)
    , m_ProbeSetIndex(label)
    , m_SortedCopy(label)
{
}

// ---- probe sets ------------------------------------------------------------------------------------

void LightProbes::SetProbeSets(const dynamic_array<ProbeSetEntry>& entries)
{
    m_ProbeSets = entries;
    RebuildProbeSetIndex();
    RebuildSortedProbeSets();
}

void LightProbes::RebuildProbeSetIndex()
{
    m_ProbeSetIndex.clear();
    for (size_t i = 0; i < m_ProbeSets.size(); ++i)
        m_ProbeSetIndex.push_back(ProbeSetIndexRecord{m_ProbeSets[i].id, int64_t(i)});
    std::sort(m_ProbeSetIndex.begin(), m_ProbeSetIndex.end(),
              [](const ProbeSetIndexRecord& a, const ProbeSetIndexRecord& b) { return a.id < b.id; });
}

bool LightProbes::SetRealtimeCoefficients(const float* coefficients, int32_t probeCount)
{
    if (coefficients != nullptr && probeCount != GetProbeCount())
        return false;
    m_RealtimeCoefficients = coefficients;
    GetGlobalCallbacks().lightProbesChanged.Invoke();
    return true;
}

void LightProbes::RebuildSortedProbeSets()
{
    m_SortedCopy.clear();
    for (const ProbeSetEntry& entry : m_ProbeSets)
        m_SortedCopy.push_back(ProbeSetCopyRecord{entry.id, entry.id, {entry.value[0], entry.value[1]}});
    std::sort(m_SortedCopy.begin(), m_SortedCopy.end(),
              [](const ProbeSetCopyRecord& a, const ProbeSetCopyRecord& b) { return a.id < b.id; });
}

void LightProbes::FindProbeSetValue(const Hash128& id, int32_t outValue[2]) const
{
    auto it = std::lower_bound(m_ProbeSetIndex.begin(), m_ProbeSetIndex.end(), id,
                               [](const ProbeSetIndexRecord& r, const Hash128& key) { return r.id < key; });
    if (it == m_ProbeSetIndex.end() || !(it->id == id) || it->entryIndex < 0 ||
        size_t(it->entryIndex) >= m_ProbeSets.size())
    {
        outValue[0] = -1;
        outValue[1] = 0;
        return;
    }
    outValue[0] = m_ProbeSets[it->entryIndex].value[0];
    outValue[1] = m_ProbeSets[it->entryIndex].value[1];
}

int32_t FindProbeSetIndex(const dynamic_array<ProbeSetCopyRecord>& sortedCopy, const Hash128& id)
{
    auto it = std::lower_bound(sortedCopy.begin(), sortedCopy.end(), id,
                               [](const ProbeSetCopyRecord& r, const Hash128& key) { return r.id < key; });
    return it != sortedCopy.end() && it->id == id ? it->value[0] : -1;
}

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions");
    transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
    transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
    transfer.Transfer(m_HullRays, "m_HullRays");
    transfer.Transfer(m_ProbeSets, "m_ProbeSets");
    if constexpr (TransferFunction::IsReading())
    {
        RebuildProbeSetIndex();
        RebuildSortedProbeSets();
    }
}

void LightProbes::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    ValidateData();
}

TetrahedraView LightProbes::GetTetrahedraView() const
{
    TetrahedraView view;
    view.cells = m_Tetrahedra.data();
    view.cellCount = static_cast<int32_t>(m_Tetrahedra.size());
    view.positions = m_Positions.data();
    view.positionCount = static_cast<int32_t>(m_Positions.size());
    view.hullRays = m_HullRays.data();
    return view;
}

bool LightProbes::SetData(const dynamic_array<Vector3f>& positions,
                          const dynamic_array<SphericalHarmonicsL2>& coefficients,
                          const dynamic_array<Tetrahedron>& cells, const dynamic_array<Vector3f>& hullRays)
{
    m_Positions = positions;
    m_BakedCoefficients = coefficients;
    m_Tetrahedra = cells;
    m_HullRays = hullRays;
    return ValidateData();
}

bool LightProbes::ValidateData()
{
    const size_t probes = m_Positions.size();
    const int64_t cells = static_cast<int64_t>(m_Tetrahedra.size());
    const char* problem = nullptr;
    if (m_BakedCoefficients.size() != probes)
        problem = "its coefficient count differs from its probe count";
    else if (m_HullRays.size() != probes)
        problem = "its hull ray count differs from its probe count";
    else if (probes == 0 && cells != 0)
        problem = "it has cells but no probes";
    for (size_t i = 0; problem == nullptr && i < m_Tetrahedra.size(); ++i)
    {
        const Tetrahedron& cell = m_Tetrahedra[i];
        const int used = cell.indices[3] >= 0 ? 4 : 3;
        for (int v = 0; v < used; ++v)
            if (cell.indices[v] < 0 || static_cast<size_t>(cell.indices[v]) >= probes)
                problem = "a cell names a probe beyond its probes";
        if (cell.indices[3] < -2)
            problem = "a cell has an unknown kind";
        for (int v = 0; v < 4; ++v)
            if (cell.neighbors[v] < -1 || cell.neighbors[v] >= cells)
                problem = "a cell names a neighbour beyond its cells";
    }
    if (problem == nullptr)
        return true;
    LogMessage((std::string("The light probe set \"") + GetName() + "\" is damaged (" + problem +
                "); the scene is lit without light probes.")
                   .c_str(),
               0, "", __LINE__, kLogModeError, GetInstanceID());
    m_Positions.clear();
    m_BakedCoefficients.clear();
    m_Tetrahedra.clear();
    m_HullRays.clear();
    return false;
}

LightProbes* GetSceneLightProbes()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}
