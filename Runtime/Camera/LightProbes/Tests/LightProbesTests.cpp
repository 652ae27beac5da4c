// Light probes: the tetrahedron walk, outer cells, and stored sets that do not hold together.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// An inner cell over probes a, b, c, d: the matrix maps (point - d) to the weights of a, b, c.
Tetrahedron InnerCell(const Vector3f* p, int32_t a, int32_t b, int32_t c, int32_t d)
{
    Tetrahedron cell = {};
    cell.indices[0] = a;
    cell.indices[1] = b;
    cell.indices[2] = c;
    cell.indices[3] = d;
    for (int32_t& n : cell.neighbors)
        n = -1;
    const Vector3f e[3] = {p[a] - p[d], p[b] - p[d], p[c] - p[d]};
    Matrix4x4f m;
    m.SetIdentity();
    for (int col = 0; col < 3; ++col)
    {
        m.Get(0, col) = e[col].x;
        m.Get(1, col) = e[col].y;
        m.Get(2, col) = e[col].z;
    }
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(m, inverse);
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            cell.matrix[col * 3 + r] = inverse.Get(r, col);
    return cell;
}

// Two cells sharing the face (1, 2, 3), and a third cell apart.
struct ProbeSet
{
    ProbeSet()
    {
        const Vector3f p[6] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                               Vector3f(0, 0, 1), Vector3f(1, 1, 1), Vector3f(5, 5, 5)};
        for (const Vector3f& v : p)
            positions.push_back(v);
        cells.push_back(InnerCell(p, 0, 1, 2, 3));
        cells.push_back(InnerCell(p, 1, 2, 3, 4));
        cells.push_back(InnerCell(p, 5, 1, 2, 3));
        cells[0].neighbors[0] = 1;
        cells[1].neighbors[3] = 0;
        hullRays.resize_initialized(positions.size(), Vector3f(0, 1, 0));
    }
    TetrahedraView View() const
    {
        TetrahedraView v;
        v.cells = cells.data();
        v.cellCount = int32_t(cells.size());
        v.positions = positions.data();
        v.positionCount = int32_t(positions.size());
        v.hullRays = hullRays.data();
        return v;
    }
    dynamic_array<Vector3f> positions;
    dynamic_array<Tetrahedron> cells;
    dynamic_array<Vector3f> hullRays;
};
} // namespace

TEST(LightProbes, WalkFindsTheCellAroundAPoint)
{
    ProbeSet set;
    struct Case
    {
        const char* name;
        Vector3f point;
        int32_t hint, expectedCell;
    } cases[] = {
        {"inside the first cell", Vector3f(0.1f, 0.1f, 0.1f), 0, 0},
        {"into the second cell from a hint of -1", Vector3f(0.5f, 0.5f, 0.5f), -1, 1},
        {"a hint past the end starts at cell 0", Vector3f(0.5f, 0.5f, 0.5f), 7, 1},
        {"on the shared face the walk stays", Vector3f(0.5f, 0.25f, 0.25f), 0, 0},
    };
    for (const Case& c : cases)
    {
        int32_t hint = c.hint;
        float w[4], t;
        FindTetrahedron(set.View(), c.point, hint, w, t);
        EXPECT_EQ(c.expectedCell, hint) << c.name;
        for (float weight : w)
            EXPECT_GE(weight, -1e-6f) << c.name;
        EXPECT_NEAR(1.0f, w[0] + w[1] + w[2] + w[3], 1e-5f) << c.name;
    }
}

TEST(LightProbes, WalkStopsWhenItWouldBounce)
{
    ProbeSet set;
    // Each of the first two cells sends the walk to the other whatever the point.
    for (int32_t& n : set.cells[0].neighbors)
        n = 1;
    for (int32_t& n : set.cells[1].neighbors)
        n = 0;
    int32_t hint = 0;
    float w[4], t;
    FindTetrahedron(set.View(), Vector3f(-3, -3, -3), hint, w, t);
    EXPECT_EQ(0, hint); // the second visit of cell 0
}

TEST(LightProbes, InnerSideOfAnOuterCellMovesOn)
{
    ProbeSet set;
    Tetrahedron outer = {};
    outer.indices[0] = 0;
    outer.indices[1] = 1;
    outer.indices[2] = 2;
    outer.indices[3] = -2;
    float w[4], t;
    // The face (0, 1, 2) has normal (P2 - P0) x (P1 - P0) = -z: points above it are inside.
    SolveOuterCell(set.View(), Vector3f(0.2f, 0.2f, 0.5f), outer, w, t);
    EXPECT_EQ(0.0f, w[0]);
    EXPECT_EQ(0.0f, w[1]);
    EXPECT_EQ(0.0f, w[2]);
    EXPECT_EQ(-1.0f, w[3]);
    EXPECT_LT(t, 0.0f);
}

TEST(LightProbes, DamagedSetsLoadAsNoProbes)
{
    struct Case
    {
        const char* name;
        void (*damage)(ProbeSet&, dynamic_array<SphericalHarmonicsL2>&);
    } cases[] = {
        {"probe index past the probes",
         [](ProbeSet& s, dynamic_array<SphericalHarmonicsL2>&) { s.cells[1].indices[2] = 6; }},
        {"negative probe index", [](ProbeSet& s, dynamic_array<SphericalHarmonicsL2>&) { s.cells[0].indices[0] = -5; }},
        {"neighbour past the cells",
         [](ProbeSet& s, dynamic_array<SphericalHarmonicsL2>&) { s.cells[2].neighbors[1] = 3; }},
        {"coefficient count", [](ProbeSet&, dynamic_array<SphericalHarmonicsL2>& sh) { sh.pop_back(); }},
        {"hull ray count", [](ProbeSet& s, dynamic_array<SphericalHarmonicsL2>&) { s.hullRays.pop_back(); }},
    };
    LightmapSettings* settings = NewObject<LightmapSettings>();
    for (const Case& c : cases)
    {
        ProbeSet set;
        dynamic_array<SphericalHarmonicsL2> sh(set.positions.size(), SphericalHarmonicsL2());
        c.damage(set, sh);
        LightProbes* probes = NewObject<LightProbes>();
        LogRecorder log;
        EXPECT_FALSE(probes->SetData(set.positions, sh, set.cells, set.hullRays)) << c.name;
        EXPECT_EQ(1u, log.Count(kLogTypeError, "is damaged")) << c.name;
        EXPECT_EQ(0, probes->GetProbeCount()) << c.name;
        settings->SetLightProbes(probes);
        EXPECT_FALSE(settings->HasLightProbes()) << c.name;
        int32_t hint = 0;
        float w[4], t;
        FindTetrahedron(probes->GetTetrahedraView(), Vector3f(0, 0, 0), hint, w, t); // nothing to walk
        DestroyObjectChecked(probes, true);
    }
    ProbeSet good;
    LightProbes* probes = NewObject<LightProbes>();
    EXPECT_TRUE(probes->SetData(good.positions, dynamic_array<SphericalHarmonicsL2>(6, SphericalHarmonicsL2()),
                                good.cells, good.hullRays));
    settings->SetLightProbes(probes);
    EXPECT_TRUE(settings->HasLightProbes());
    DestroyObjectChecked(probes, true);
    DestroyObjectChecked(settings, true);
}

TEST(LightProbes, ProbeSetsAreFoundByIdentifier)
{
    LightProbes* probes = NewObject<LightProbes>();
    dynamic_array<ProbeSetEntry> entries;
    // Identifiers compare as two unsigned words, the first word first.
    const uint64_t words[3][2] = {{5, 0}, {1, ~0ull}, {1, 2}};
    for (int i = 0; i < 3; ++i)
    {
        ProbeSetEntry entry = {};
        entry.id.u64[0] = words[i][0];
        entry.id.u64[1] = words[i][1];
        entry.value[0] = 10 * (i + 1);
        entry.value[1] = i + 1;
        entries.push_back(entry);
    }
    probes->SetProbeSets(entries);
    const dynamic_array<ProbeSetCopyRecord>& sorted = probes->GetSortedProbeSets();
    ASSERT_EQ(3u, sorted.size());
    EXPECT_EQ(2u, sorted[0].id.u64[1]);
    EXPECT_EQ(5u, sorted[2].id.u64[0]);
    for (int i = 0; i < 3; ++i)
    {
        int32_t value[2];
        probes->FindProbeSetValue(entries[i].id, value);
        EXPECT_EQ(10 * (i + 1), value[0]);
        EXPECT_EQ(i + 1, value[1]);
        EXPECT_EQ(10 * (i + 1), FindProbeSetIndex(sorted, entries[i].id));
    }
    Hash128 missing;
    missing.u64[0] = 3;
    int32_t value[2];
    probes->FindProbeSetValue(missing, value);
    EXPECT_EQ(-1, value[0]);
    EXPECT_EQ(0, value[1]);
    EXPECT_EQ(-1, FindProbeSetIndex(sorted, missing));
    DestroyObjectChecked(probes, true);
}
