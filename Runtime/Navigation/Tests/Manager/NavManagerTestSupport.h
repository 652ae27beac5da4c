#pragma once
// Shared pieces of the navigation manager's tests: assets made from baked fields, and the
// binary write and read of an object.

#include <cstdint>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Tools/NavMeshBaker/NavMeshBaker.h"

// An open square of sea [x0, x1] × [z0, z1] at height 0 baked with the given parameters.
NavMeshBakeInput SquareInput(float x0, float z0, float x1, float z1, const NavMeshParams& params);
// A new asset holding the baked tiles (none when the bake failed).
NavMeshData* NewNavMeshData(const NavMeshBakeInput& input);
NavMeshData* NewEmptyNavMeshData(const NavMeshParams& params);
void DestroyObject(Object* object);

dynamic_array<uint8_t> WriteObject(Object& object);
template<bool kSwap>
size_t ReadObject(Object& object, const dynamic_array<uint8_t>& bytes);

constexpr NavMeshParams kTestParams = {16.0f, 2.0f, 0.5f, 0.4f, 0.25f};

// A renderer kind whose local bounds the test sets (registered by the tests' start-up).
class BoundsRenderer : public Renderer
{
    QUELLIN_OBJECT_CLASS(BoundsRenderer, Renderer)
public:
    BoundsRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(1, label, mode) {}
    void UpdateLocalAABB() override { m_Data.m_LocalAABB = localBounds; }

    AABB localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
};
