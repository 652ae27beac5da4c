#pragma once
// The crowd's test fields: baked meshes with a crowd on them, and helpers to walk it.

#include <memory>
#include <vector>

#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/Tests/NavBakedField.h"

struct CrowdTestBox
{
    float lo[3], hi[3];
};

// 3 × 3 tiles of 8 units with two walls that paths must go around.
extern const CrowdTestBox kCrowdTestBoxes[2];
NavMeshBakeInput CrowdBoxFieldInput();
// An open square of 24 × 24 in 3 × 3 tiles.
NavMeshBakeInput CrowdOpenFieldInput();

CrowdMemberParams DefaultMemberParams(float radius = 0.4f, float speed = 3.5f);

struct CrowdField
{
    explicit CrowdField(const NavMeshBakeInput& input, int capacity = 4);
    BakedField field;
    Crowd crowd;
    int32_t Add(float x, float z, const CrowdMemberParams& params = DefaultMemberParams());
    void Run(int updates, float dt = 0.05f);
    // Sets a polygon's flags (0 makes it unwalkable for every filter).
    void SetPolyFlags(dtPolyHandle handle, uint32_t flags);
};
