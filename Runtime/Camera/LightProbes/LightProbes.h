#pragma once
// LightProbes: a scene's baked light probes — positions with spherical-harmonics lighting,
// connected into tetrahedra (inner cells) and hull cells open to the outside (outer cells).
// FindTetrahedron walks from a hint cell to the cell around a point and gives its four
// interpolation weights; the render loops blend the probes' SH with them.
//
//     int32_t hint = renderer.probeHint;                       // last cell, or -1
//     float weights[4], t;
//     FindTetrahedron(probes->GetTetrahedraView(), position, hint, weights, t);
//
// A stored set is outside data: LightProbes checks every index and count after loading, and a
// set that does not hold together logs one error and becomes empty (no light probes).

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/Hash128.h"

struct Tetrahedron
{
    // The fourth index is negative for an outer cell (-1: its hull equation is cubic).
    int32_t indices[4];
    // The cell opposite each vertex.
    int32_t neighbors[4];
    // Inner cell: maps (point - vertex 3) to the first three weights (rows 0,3,6 / 1,4,7 / 2,5,8).
    // Outer cell: the hull equation's coefficients, with `hullConstants`.
    float matrix[9];
    float hullConstants[3];

    static const char* GetTypeString() { return "Tetrahedron"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kIndex[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
        static const char* const kNeighbor[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
        static const char* const kMatrix[9] = {"matrix[0]", "matrix[1]", "matrix[2]", "matrix[3]", "matrix[4]",
                                               "matrix[5]", "matrix[6]", "matrix[7]", "matrix[8]"};
        static const char* const kHull[3] = {"hull[0]", "hull[1]", "hull[2]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(indices[i], kIndex[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(neighbors[i], kNeighbor[i]);
        for (int i = 0; i < 9; ++i)
            transfer.Transfer(matrix[i], kMatrix[i]);
        for (int i = 0; i < 3; ++i)
            transfer.Transfer(hullConstants[i], kHull[i]);
    }
};

// What the walk reads: the cells, the probe positions and one hull ray per probe.
struct TetrahedraView
{
    const Tetrahedron* cells = nullptr;
    int32_t cellCount = 0;
    const Vector3f* positions = nullptr;
    int32_t positionCount = 0;
    const Vector3f* hullRays = nullptr;
};

// Walks to the cell around `point` (at most cellCount steps, stopping on a two-cell cycle); the
// hint is where it starts (out of range: cell 0) and where it stopped. Weights of the cell's
// four vertices; t is the outer cell's hull parameter.
void FindTetrahedron(const TetrahedraView& view, const Vector3f& point, int32_t& hint, float outWeights[4],
                     float& outT);
void SolveOuterCell(const TetrahedraView& view, const Vector3f& point, const Tetrahedron& cell, float outWeights[4],
                    float& outT);

// One probe set of the scene (a real-time lighting probe set): its identifier and a value (two
// ints: the first probe of the set and its probe count).
struct ProbeSetEntry
{
    Hash128 id;
    int32_t value[2];

    static const char* GetTypeString() { return "ProbeSetEntry"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(value[0], "first");
        transfer.Transfer(value[1], "count");
    }
};

// The sorted index (identifier, entry index) and the sorted copy (identifier, identifier, value).
struct ProbeSetIndexRecord
{
    Hash128 id;
    int64_t entryIndex;
};
struct ProbeSetCopyRecord
{
    Hash128 id;
    Hash128 sameId;
    int32_t value[2];
};

class LightProbes : public NamedObject
{
    QUELLIN_OBJECT_CLASS(LightProbes, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    LightProbes(MemLabelIdentifier label, ObjectCreationMode mode);

    void AwakeAfterLoad(int32_t mode) override;

    int32_t GetProbeCount() const { return static_cast<int32_t>(m_Positions.size()); }
    TetrahedraView GetTetrahedraView() const;
    const dynamic_array<Vector3f>& GetPositions() const { return m_Positions; }
    const dynamic_array<SphericalHarmonicsL2>& GetCoefficients() const { return m_BakedCoefficients; }
    // Replaces the data; it is checked as stored data is (false: refused, the set is empty).
    bool SetData(const dynamic_array<Vector3f>& positions, const dynamic_array<SphericalHarmonicsL2>& coefficients,
                 const dynamic_array<Tetrahedron>& cells, const dynamic_array<Vector3f>& hullRays);
    // Checks counts and every index; a set that does not hold together logs one error and is
    // emptied. True when the set is usable.
    bool ValidateData();

    // The probe sets, with the index (rebuilt here) that FindProbeSetValue searches.
    void SetProbeSets(const dynamic_array<ProbeSetEntry>& entries);
    const dynamic_array<ProbeSetEntry>& GetProbeSets() const { return m_ProbeSets; }
    // The entry's value by identifier; (-1, 0) when absent.
    void FindProbeSetValue(const Hash128& id, int32_t outValue[2]) const;
    // Empties the sorted copy, adds one record per entry and sorts it.
    void RebuildSortedProbeSets();
    const dynamic_array<ProbeSetCopyRecord>& GetSortedProbeSets() const { return m_SortedCopy; }

    // The real-time GI's probe output, 27 floats per probe, owned by the GI module. Taken only when
    // `probeCount` equals the probe count; then the light-probes-changed callbacks run. Null
    // detaches it (always taken). False when refused.
    bool SetRealtimeCoefficients(const float* coefficients, int32_t probeCount);
    const float* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }

private:
    void RebuildProbeSetIndex();

    dynamic_array<Vector3f> m_Positions;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients;
    dynamic_array<Tetrahedron> m_Tetrahedra;
    dynamic_array<Vector3f> m_HullRays;
    dynamic_array<ProbeSetEntry> m_ProbeSets;
    dynamic_array<ProbeSetIndexRecord> m_ProbeSetIndex;
    dynamic_array<ProbeSetCopyRecord> m_SortedCopy;
    const float* m_RealtimeCoefficients = nullptr;
};

// The low 32 bits of the value of the record with `id` in a sorted copy, -1 when absent.
int32_t FindProbeSetIndex(const dynamic_array<ProbeSetCopyRecord>& sortedCopy, const Hash128& id);

// The light probes of the active scene's lightmap settings, or null.
LightProbes* GetSceneLightProbes();

void RegisterClass_LightProbes();
