#include "Runtime/Navigation/Tests/CrowdTestField.h"

#include <gtest/gtest.h>

const CrowdTestBox kCrowdTestBoxes[2] = {{{6, -1, -1}, {10, 3, 16}}, {{14, -1, 8}, {18, 3, 25}}};

NavMeshBakeInput CrowdOpenFieldInput()
{
    NavMeshBakeInput in;
    in.params = {8.0f, 2.0f, 0.5f, 0.4f, 0.25f};
    AddRect(in.walkableVerts, in.walkableTris, 0, 0, 24, 24, 0);
    return in;
}

NavMeshBakeInput CrowdBoxFieldInput()
{
    NavMeshBakeInput in = CrowdOpenFieldInput();
    for (const CrowdTestBox& b : kCrowdTestBoxes)
        AddBox(in.blockingVerts, in.blockingTris, b.lo, b.hi);
    return in;
}

CrowdMemberParams DefaultMemberParams(float radius, float speed)
{
    CrowdMemberParams p = {};
    p.radius = radius;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = speed;
    p.stoppingDistance = 0.0f;
    p.areaMask = 0xFFFFFFFFu;
    p.priority = 49;
    p.options = kCrowdAvoidance | kCrowdTraverseLinks | kCrowdBraking | kCrowdReplan;
    p.avoidanceType = 4;
    return p;
}

CrowdField::CrowdField(const NavMeshBakeInput& input, int capacity) : field(input)
{
    EXPECT_TRUE(crowd.Init(capacity));
    EXPECT_TRUE(crowd.InitQueries(field.mesh, nullptr, 4096, 10.0f * input.params.walkableRadius));
}

int32_t CrowdField::Add(float x, float z, const CrowdMemberParams& params)
{
    int32_t handle = -1;
    EXPECT_TRUE(crowd.AddMember(Vector3f(x, 0, z), params, handle)) << x << ", " << z;
    return handle;
}

void CrowdField::Run(int updates, float dt)
{
    for (int i = 0; i < updates; ++i)
        crowd.Update(dt);
}

void CrowdField::SetPolyFlags(dtPolyHandle handle, uint32_t flags)
{
    const dtMeshTile* tile = nullptr;
    const dtNavPoly* poly = nullptr;
    ASSERT_TRUE(dtStatusSucceeded(field.mesh->resolveHandle(handle, &tile, &poly)));
    const_cast<dtNavPoly*>(poly)->flags = flags;
}
