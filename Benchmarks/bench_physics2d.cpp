// The 2D physics core against Box2D 2.4.1 (loaded at run time from the reference library, never
// linked: both define the same b2 class names): 300 steps of a pile of 400 boxes and 200 circles
// on static ground with continuous collision off in both, and 1,000,000 polygon-pair collisions
// of 8-vertex polygons.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Physics2D/Core/b2Collision.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Tools/Box2DReference/Box2DReferenceLoader.h"

namespace
{
Box2DReference& Reference()
{
    static Box2DReference reference;
    return reference;
}

// The pile: 600 bodies in 20 columns, boxes and circles alternating by row.
template<typename AddBox, typename AddCircle>
void BuildPile(AddBox addBox, AddCircle addCircle)
{
    int boxes = 0, circles = 0;
    for (int row = 0; boxes + circles < 600; ++row)
    {
        for (int column = 0; column < 20 && boxes + circles < 600; ++column)
        {
            float x = -19.0f + 2.0f * column + 0.1f * (row % 3);
            float y = 1.0f + 1.1f * row;
            bool circle = (row % 3 == 2) && circles < 200;
            if (!circle && boxes == 400)
                circle = true;
            if (circle)
            {
                addCircle(x, y);
                ++circles;
            }
            else
            {
                addBox(x, y);
                ++boxes;
            }
        }
    }
}

void OurWorld300Steps(benchmark::State& state)
{
    for (auto _ : state)
    {
        b2PhysicsWorld world(b2Vector2(0, -10));
        world.SetContinuousPhysics(false);
        b2BodyDef groundDef;
        b2RigidBody* ground = world.CreateBody(&groundDef);
        b2PolygonShape groundBox;
        groundBox.SetAsBox(50, 0.5f, b2Vector2(0, -0.5f), 0);
        b2FixtureDef groundFixture;
        groundFixture.shape = &groundBox;
        ground->CreateShapeBinding(&groundFixture, true);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        auto add = [&](float x, float y, const b2Shape* shape) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(x, y);
            b2RigidBody* body = world.CreateBody(&def);
            b2FixtureDef fd;
            fd.shape = shape;
            fd.density = 1.0f;
            fd.friction = 0.6f;
            body->CreateShapeBinding(&fd, true);
        };
        BuildPile([&](float x, float y) { add(x, y, &box); }, [&](float x, float y) { add(x, y, &circle); });
        for (int i = 0; i < 300; ++i)
            world.Step(1.0f / 60.0f, 8, 3);
        benchmark::DoNotOptimize(world.GetBodyList()->GetPosition());
    }
    state.SetItemsProcessed(state.iterations() * 300);
}

void ReferenceWorld300Steps(benchmark::State& state)
{
    Box2DReference& ref = Reference();
    if (!ref.Loaded())
    {
        state.SkipWithError("the Box2D reference library is not available");
        return;
    }
    for (auto _ : state)
    {
        void* world = ref.world_create(0, -10);
        ref.world_set_continuous(world, 0);
        void* ground = ref.body_create(world, 0, 0, -0.5f, 0);
        ref.body_add_box(ground, 50, 0.5f, 0.0f, 0.2f);
        BuildPile(
            [&](float x, float y) {
                void* body = ref.body_create(world, 2, x, y, 0);
                ref.body_add_box(body, 0.5f, 0.5f, 1.0f, 0.6f);
            },
            [&](float x, float y) {
                void* body = ref.body_create(world, 2, x, y, 0);
                ref.body_add_circle(body, 0.5f, 1.0f, 0.6f);
            });
        for (int i = 0; i < 300; ++i)
            ref.world_step(world, 1.0f / 60.0f, 8, 3);
        ref.world_destroy(world);
    }
    state.SetItemsProcessed(state.iterations() * 300);
}

std::vector<float> Octagon(float radius, float phase)
{
    std::vector<float> xy;
    for (int i = 0; i < 8; ++i)
    {
        float a = phase + 6.2831855f * i / 8;
        xy.push_back(radius * std::cos(a));
        xy.push_back(radius * std::sin(a));
    }
    return xy;
}

// Poses that sweep B around A so that the pairs cover apart, touching and deep cases.
float PoseB(int i, int component)
{
    float t = 0.001f * static_cast<float>(i % 6283);
    if (component == 0)
        return 1.9f * std::cos(t);
    if (component == 1)
        return 1.9f * std::sin(t);
    return 0.37f * t;
}

constexpr int kCollisions = 1000000;

void OurPolygonPairs(benchmark::State& state)
{
    std::vector<float> a = Octagon(1.0f, 0.0f), b = Octagon(1.0f, 0.2f);
    b2PolygonShape polyA, polyB;
    std::vector<b2Vector2> pa, pb;
    for (int i = 0; i < 8; ++i)
    {
        pa.emplace_back(a[2 * i], a[2 * i + 1]);
        pb.emplace_back(b[2 * i], b[2 * i + 1]);
    }
    polyA.Set(pa.data(), 8);
    polyB.Set(pb.data(), 8);
    b2Pose xfA;
    xfA.SetIdentity();
    for (auto _ : state)
    {
        int points = 0;
        for (int i = 0; i < kCollisions; ++i)
        {
            b2Pose xfB;
            xfB.Set(b2Vector2(PoseB(i, 0), PoseB(i, 1)), PoseB(i, 2));
            b2ContactManifold m;
            CollidePolygonPair(&m, &polyA, xfA, &polyB, xfB);
            points += m.pointCount;
        }
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * kCollisions);
}

void ReferencePolygonPairs(benchmark::State& state)
{
    Box2DReference& ref = Reference();
    if (!ref.Loaded())
    {
        state.SkipWithError("the Box2D reference library is not available");
        return;
    }
    std::vector<float> a = Octagon(1.0f, 0.0f), b = Octagon(1.0f, 0.2f);
    void* polyA = ref.polygon_create(a.data(), 8);
    void* polyB = ref.polygon_create(b.data(), 8);
    float xfA[3] = {0, 0, 0};
    for (auto _ : state)
    {
        int points = 0;
        for (int i = 0; i < kCollisions; ++i)
        {
            float xfB[3] = {PoseB(i, 0), PoseB(i, 1), PoseB(i, 2)};
            qb2_manifold m;
            ref.collide_polygons(&m, polyA, xfA, polyB, xfB);
            points += m.pointCount;
        }
        benchmark::DoNotOptimize(points);
    }
    ref.polygon_destroy(polyA);
    ref.polygon_destroy(polyB);
    state.SetItemsProcessed(state.iterations() * kCollisions);
}
} // namespace

BENCHMARK(OurWorld300Steps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReferenceWorld300Steps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OurPolygonPairs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReferencePolygonPairs)->Unit(benchmark::kMillisecond)->UseRealTime();
