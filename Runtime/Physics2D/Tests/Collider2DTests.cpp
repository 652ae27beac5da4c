// Collider2D and its two kinds: where the shapes go and in what frame, materials and density,
// rebuilds on transform and hierarchy changes, the edge and polygon outlines, and stored data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Serialize/TypeTreeIterator.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
Quaternionf AboutZ(float degrees)
{
    const float half = degrees * 0.017453292f * 0.5f;
    return Quaternionf(0, 0, std::sin(half), std::cos(half));
}

// World position of a fixture's first polygon vertex.
b2Vector2 FirstVertexInWorld(const Collider2D& collider)
{
    const b2ShapeBinding* fixture = collider.GetFixtures()[0];
    const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
    b2Vector2 lowest = polygon->m_vertices[0];
    for (int i = 1; i < polygon->m_count; ++i)
        if (polygon->m_vertices[i].x + polygon->m_vertices[i].y < lowest.x + lowest.y)
            lowest = polygon->m_vertices[i];
    return b2Mul(fixture->GetBody()->GetTransform(), lowest);
}
} // namespace

TEST(Collider2D, BodyTransformCases)
{
    struct Case
    {
        const char* what;
        int owner;        // 0 own rigidbody, 1 parent's rigidbody, 2 no rigidbody (ground)
        float childAngle; // degrees, of the collider's transform (local)
        Vector3f childScale;
        Vector3f childOffset; // local position under the parent
    };
    const Case cases[] = {
        {"own rigidbody", 0, 30, Vector3f(2, 1, 1), Vector3f(0, 0, 0)},
        {"parent's rigidbody with offset, rotation and scale", 1, 90, Vector3f(2, 3, 1), Vector3f(1, 2, 0)},
        {"ground body", 2, 45, Vector3f(1, 1, 1), Vector3f(3, -1, 0)},
    };
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        GameObject& parent = scene.Make("Parent", Vector3f(5, 5, 0));
        TransformOf(parent).SetRotation(AboutZ(20));
        GameObject& child = scene.Make("Child", Vector3f(0, 0, 0), &parent);
        TransformOf(child).SetLocalPosition(c.childOffset);
        TransformOf(child).SetLocalRotation(AboutZ(c.childAngle));
        TransformOf(child).SetLocalScale(c.childScale);
        Rigidbody2D* rigidbody = nullptr;
        if (c.owner == 0)
            rigidbody = &scene.Add<Rigidbody2D>(child);
        else if (c.owner == 1)
            rigidbody = &scene.Add<Rigidbody2D>(parent);
        PolygonCollider2D& box = scene.AddBox(child, 0.5f, 0.5f);
        if (rigidbody != nullptr)
            rigidbody->SetBodyType(Rigidbody2D::kKinematic);
        Matrix4x4f matrix;
        b2RigidBody* body = box.ComputeBodyTransform(nullptr, matrix);
        EXPECT_EQ(body, rigidbody != nullptr ? rigidbody->GetBody() : GetPhysics2DGroundBody()) << c.what;
        // Wherever the shapes sit, the corner (-0.5, -0.5) of the box lands where the transform puts it.
        const Vector3f expected = TransformOf(child).TransformPoint(Vector3f(-0.5f, -0.5f, 0));
        const Vector3f viaMatrix = matrix.MultiplyPoint3(Vector3f(-0.5f, -0.5f, 0));
        const b2Vector2 world = b2Mul(body->GetTransform(), b2Vector2(viaMatrix.x, viaMatrix.y));
        EXPECT_NEAR(world.x, expected.x, 1e-4f) << c.what;
        EXPECT_NEAR(world.y, expected.y, 1e-4f) << c.what;
        ASSERT_EQ(box.GetFixtures().size(), 1u) << c.what;
        EXPECT_EQ(box.GetFixtures()[0]->GetBody(), body) << c.what;
        EXPECT_EQ(box.GetAttachedRigidbody(false), rigidbody) << c.what;
    }
}

TEST(Collider2D, MaterialPrecedenceAndDensity)
{
    Physics2DScene scene;
    PhysicsMaterial2D* own = NewObject<PhysicsMaterial2D>();
    own->SetFriction(0.1f);
    own->SetBounciness(0.2f);
    PhysicsMaterial2D* bodyMaterial = NewObject<PhysicsMaterial2D>();
    bodyMaterial->SetFriction(0.7f);
    bodyMaterial->SetBounciness(0.3f);
    PhysicsMaterial2D* fallback = NewObject<PhysicsMaterial2D>();
    fallback->SetFriction(0.9f);
    fallback->SetBounciness(0.6f);
    Physics2DSettings* settings = GetPhysics2DSettings();

    GameObject& go = scene.Make("Box", Vector3f(0, 0, 0));
    PolygonCollider2D& box = scene.AddBox(go, 0.5f, 0.5f);
    box.SetDensity(4);
    Rigidbody2D& body = scene.Add<Rigidbody2D>(go);
    struct Case
    {
        const char* what;
        PhysicsMaterial2D* colliderMaterial;
        PhysicsMaterial2D* rigidbodyMaterial;
        PhysicsMaterial2D* defaultMaterial;
        float friction, bounciness;
    };
    const Case cases[] = {
        {"none anywhere", nullptr, nullptr, nullptr, 0.4f, 0},
        {"the default only", nullptr, nullptr, fallback, 0.9f, 0.6f},
        {"the rigidbody's before the default", nullptr, bodyMaterial, fallback, 0.7f, 0.3f},
        {"the collider's own first", own, bodyMaterial, fallback, 0.1f, 0.2f},
    };
    for (const Case& c : cases)
    {
        settings->SetDefaultMaterial(c.defaultMaterial);
        box.SetMaterial(c.colliderMaterial);
        body.SetMaterial(c.rigidbodyMaterial);
        ASSERT_FALSE(box.GetFixtures().empty());
        EXPECT_FLOAT_EQ(box.GetFixtures()[0]->GetFriction(), c.friction) << c.what;
        EXPECT_FLOAT_EQ(box.GetFixtures()[0]->GetRestitution(), c.bounciness) << c.what;
    }
    settings->SetDefaultMaterial(nullptr);

    // Density counts only for a dynamic body with auto-mass.
    struct DensityCase
    {
        const char* what;
        int bodyType;
        bool autoMass;
        float density;
    };
    for (const DensityCase& c :
         {DensityCase{"dynamic, auto-mass", 0, true, 4}, DensityCase{"dynamic, fixed mass", 0, false, 1},
          DensityCase{"kinematic, auto-mass", 1, true, 1}, DensityCase{"static, auto-mass", 2, true, 1}})
    {
        body.SetUseAutoMass(c.autoMass);
        body.SetBodyType(c.bodyType, true);
        EXPECT_FLOAT_EQ(box.GetFixtures()[0]->GetDensity(), c.density) << c.what;
    }
    GameObject& loose = scene.Make("Loose", Vector3f(9, 0, 0));
    PolygonCollider2D& grounded = scene.AddBox(loose, 0.5f, 0.5f);
    grounded.SetDensity(7);
    grounded.Recreate(false, nullptr);
    EXPECT_FLOAT_EQ(grounded.GetFixtures()[0]->GetDensity(), 1);
    for (PhysicsMaterial2D* material : {own, bodyMaterial, fallback})
        DestroyObjectChecked(material, true);
}

TEST(Collider2D, MovesWithTheRigidbodyRebuildNothingAndReparentingRebuildsOnlyOnANewRigidbody)
{
    Physics2DScene scene;
    GameObject& holder = scene.Make("Holder", Vector3f(0, 0, 0));
    Rigidbody2D& body = scene.Add<Rigidbody2D>(holder);
    body.SetBodyType(Rigidbody2D::kKinematic);
    GameObject& child = scene.Make("Child", Vector3f(1, 0, 0), &holder);
    PolygonCollider2D& box = scene.AddBox(child, 0.5f, 0.5f);
    // A value no build gives: it survives exactly as long as the fixture does.
    box.GetFixtures()[0]->m_friction = 123;
    auto rebuilt = [&box] { return box.GetFixtures().empty() || box.GetFixtures()[0]->m_friction != 123; };

    TransformOf(holder).SetPosition(Vector3f(4, 3, 0));
    TransformOf(holder).SetRotation(AboutZ(60));
    EXPECT_FALSE(rebuilt()) << "moving with the rigidbody";
    EXPECT_NEAR(FirstVertexInWorld(box).x, TransformOf(child).TransformPoint(Vector3f(-0.5f, -0.5f, 0)).x, 1e-3f);

    // A new parent without a rigidbody under the same rigidbody: no rebuild.
    GameObject& middle = scene.Make("Middle", Vector3f(4, 3, 0), &holder);
    TransformOf(child).SetParent(&TransformOf(middle));
    EXPECT_FALSE(rebuilt()) << "same rigidbody after re-parenting";

    // Moving the collider itself under its rigidbody rebuilds it.
    TransformOf(child).SetLocalPosition(Vector3f(2, 0, 0));
    EXPECT_TRUE(rebuilt());

    // A parent with another rigidbody: the shapes move to its body.
    GameObject& other = scene.Make("Other", Vector3f(-4, 0, 0));
    Rigidbody2D& otherBody = scene.Add<Rigidbody2D>(other);
    otherBody.SetBodyType(Rigidbody2D::kKinematic);
    TransformOf(child).SetParent(&TransformOf(other));
    ASSERT_FALSE(box.GetFixtures().empty());
    EXPECT_EQ(box.GetFixtures()[0]->GetBody(), otherBody.GetBody());
    EXPECT_EQ(box.GetAttachedRigidbody(false), &otherBody);
}

TEST(EdgeCollider2D, PointCases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<Vector2f> points;
        Vector3f scale;
        bool accepted;
        int chainVertices; // 0: no shape
    };
    const Case cases[] = {
        {"two points", {{-1, 0}, {1, 0}}, Vector3f(1, 1, 1), true, 2},
        {"a single point is refused", {{0, 0}}, Vector3f(1, 1, 1), false, 2},
        {"consecutive duplicates merge", {{0, 0}, {0, 0}, {1, 0}, {1, 0.001f}, {2, 0}}, Vector3f(1, 1, 1), true, 3},
        {"equal but not consecutive points stay", {{0, 0}, {1, 0}, {0, 0}}, Vector3f(1, 1, 1), true, 3},
        {"a tiny scale merges the two into one", {{0, 0}, {1, 0}}, Vector3f(0.001f, 0.001f, 1), true, 0},
        {"non-finite points become the origin", {{nan, 1}, {2, 0}}, Vector3f(1, 1, 1), true, 2},
    };
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        GameObject& go = scene.Make(c.what, Vector3f(0, 0, 0));
        TransformOf(go).SetLocalScale(c.scale);
        EdgeCollider2D& edge = scene.Add<EdgeCollider2D>(go);
        EXPECT_EQ(edge.SetPoints(c.points.data(), static_cast<int>(c.points.size())), c.accepted) << c.what;
        if (c.chainVertices == 0)
        {
            EXPECT_TRUE(edge.GetFixtures().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(edge.GetFixtures().size(), 1u) << c.what;
        const b2ChainShape* chain = static_cast<const b2ChainShape*>(edge.GetFixtures()[0]->GetShape());
        EXPECT_EQ(chain->m_count, c.chainVertices) << c.what;
        EXPECT_FLOAT_EQ(chain->m_radius, b2_polygonRadius) << c.what;
        for (int i = 0; i < chain->m_count; ++i)
            EXPECT_TRUE(std::isfinite(chain->m_vertices[i].x)) << c.what;
    }
}

TEST(PolygonCollider2D, PathCases)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<Vector2f>> paths;
        int minFixtures, maxFixtures;
        std::vector<Vector2f> inside, outside;
    };
    const std::vector<Vector2f> square = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const std::vector<Vector2f> hole = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    const std::vector<Vector2f> lShape = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    const Case cases[] = {
        {"a square", {square}, 1, 1, {{0, 0}}, {{2, 0}}},
        {"an L shape", {lShape}, 2, 4, {{2.5f, 0.5f}, {0.5f, 2.5f}}, {{2, 2}}},
        {"a nested path is a hole", {square, hole}, 2, 8, {{0.75f, 0.75f}, {-0.75f, 0}}, {{0, 0}}},
        {"a first path of two points gives nothing", {{{0, 0}, {1, 0}}, square}, 0, 0, {}, {{0, 0}}},
        {"a path beyond 1e6 is left out", {square, {{2e6f, 0}, {2e6f + 1, 0}, {2e6f, 1}}}, 1, 1, {{0, 0}}, {}},
        {"a degenerate line gives nothing", {{{0, 0}, {1, 0}, {2, 0}}}, 0, 0, {}, {{1, 0}}},
        {"near-duplicate points weld away", {{{-1, -1}, {1, -1}, {1, -1.0001f}, {1, 1}, {-1, 1}}}, 1, 1, {{0, 0}}, {}},
    };
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        GameObject& go = scene.Make(c.what, Vector3f(0, 0, 0));
        PolygonCollider2D& collider = scene.Add<PolygonCollider2D>(go);
        collider.GetPolygon().SetPathCount(static_cast<int>(c.paths.size()));
        for (size_t i = 0; i < c.paths.size(); ++i)
        {
            Polygon2D::Path path;
            for (const Vector2f& p : c.paths[i])
                path.push_back(p);
            collider.GetPolygon().SetPath(static_cast<int>(i), path);
        }
        collider.Refresh();
        const int fixtures = static_cast<int>(collider.GetFixtures().size());
        EXPECT_GE(fixtures, c.minFixtures) << c.what;
        EXPECT_LE(fixtures, c.maxFixtures) << c.what;
        for (const b2ShapeBinding* fixture : collider.GetFixtures())
            EXPECT_LE(static_cast<const b2PolygonShape*>(fixture->GetShape())->m_count, 8) << c.what;
        for (const Vector2f& p : c.inside)
            EXPECT_TRUE(collider.OverlapPoint(p)) << c.what << " inside " << p.x << "," << p.y;
        for (const Vector2f& p : c.outside)
            EXPECT_FALSE(collider.OverlapPoint(p)) << c.what << " outside " << p.x << "," << p.y;
    }
}

TEST(PolygonCollider2D, ValidPieceCases)
{
    struct Case
    {
        const char* what;
        std::vector<Vector2f> points;
        bool valid;
    };
    const Case cases[] = {
        {"a triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"nine points", {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {-1, 1}}, false},
        {"welded to two", {{0, 0}, {1, 0}, {1.001f, 0}}, false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"a sliver below the area floor", {{0, 0}, {1, 0}, {0.5f, 1e-7f}}, false},
        {"a square in any order", {{1, 1}, {0, 0}, {1, 0}, {0, 1}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PolygonCollider2D::IsValidPolygon(c.points.data(), static_cast<int>(c.points.size())), c.valid)
            << c.what;
}

TEST(PolygonCollider2D, AddedFromCodeIsAPentagonAndStoredPathsRoundTrip)
{
    Physics2DScene scene;
    GameObject& go = scene.Make("Pentagon", Vector3f(0, 0, 0));
    PolygonCollider2D& collider = scene.Add<PolygonCollider2D>(go);
    ASSERT_EQ(collider.GetPolygon().GetPathCount(), 1);
    const Polygon2D::Path& path = collider.GetPolygon().GetPath(0);
    ASSERT_EQ(path.size(), 5u);
    EXPECT_NEAR(path[0].x, 0, 1e-6f);
    EXPECT_NEAR(path[0].y, 1, 1e-6f);
    EXPECT_FALSE(collider.GetFixtures().empty());

    // The stored form, and the old field name "m_Poly".
    collider.SetOffset(Vector2f(0.5f, -0.5f));
    const std::vector<uint8_t> bytes = WriteBytes(collider);
    TypeTree tree = TreeOf(collider);
    const TypeTreeIterator points = tree.Root().FindByPath("m_Points");
    ASSERT_FALSE(points.IsNull());
    tree.SetName(points, "m_Poly");
    PolygonCollider2D* read = NewObject<PolygonCollider2D>();
    ASSERT_TRUE(ReadThroughTree(*read, tree, bytes));
    ASSERT_EQ(read->GetPolygon().GetPathCount(), 1);
    EXPECT_EQ(read->GetPolygon().GetPath(0).size(), 5u);
    EXPECT_FLOAT_EQ(read->GetOffset().x, 0.5f);
    PolygonCollider2D* swapped = NewObject<PolygonCollider2D>();
    EXPECT_TRUE(ReadBytes(*swapped, bytes, false));
    EXPECT_EQ(swapped->GetPolygon().GetPath(0).size(), 5u);
    DestroyObjectChecked(read, true);
    DestroyObjectChecked(swapped, true);
}

TEST(Collider2D, ConsistencySanitisesOffsetDensityAndPoints)
{
    const float inf = std::numeric_limits<float>::infinity();
    EdgeCollider2D* edge = NewObject<EdgeCollider2D>();
    edge->ResetToDefaults();
    edge->SetOffset(Vector2f(inf, 0));
    edge->SetDensity(-3);
    edge->CheckConsistency();
    EXPECT_FLOAT_EQ(edge->GetOffset().x, 0);
    EXPECT_FLOAT_EQ(edge->GetDensity(), 0);
    ASSERT_EQ(edge->GetPoints().size(), 2u);
    EXPECT_FLOAT_EQ(edge->GetPoints()[0].x, -0.5f);
    edge->SetDensity(5e6f);
    edge->CheckConsistency();
    EXPECT_FLOAT_EQ(edge->GetDensity(), 1e6f);
    DestroyObjectChecked(edge, true);
}
