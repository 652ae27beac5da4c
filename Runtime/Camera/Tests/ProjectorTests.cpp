// Projectors: the render queue they are filed under, the range rules of their planes and sizes,
// and which render nodes receive their projection for which camera.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Projectors/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Runtime/Shaders/Material.h"

namespace
{
struct ProjectorObject
{
    GameObject* go = CreateGameObjectWithTransform("Projector");
    Projector* projector = static_cast<Projector*>(AddComponentOfClass(*go, 119));
    ~ProjectorObject() { DestroyObject(go); }
};

// Materials of one test, destroyed with the scope.
struct Materials
{
    std::vector<Material*> made;
    Material* Make()
    {
        made.push_back(Material::CreateEmpty(4, kMemBaseObject));
        return made.back();
    }
    ~Materials()
    {
        for (Material* material : made)
            Object::Destroy(material);
    }
};

int32_t FiledQueue(const Projector* projector)
{
    for (const auto& entry : GetRenderManager().GetProjectors())
        if (entry.second == projector)
            return entry.first;
    return -1;
}

TEST(Projector, IsFiledUnderItsMaterialsQueueWithGeometryMovedPastTheOpaques)
{
    ProjectorObject object;
    Materials materials;
    ASSERT_NE(object.projector, nullptr);
    EXPECT_EQ(FiledQueue(object.projector), 2501); // no material
    const struct
    {
        int32_t materialQueue, filed;
    } cases[] = {{2000, 2501}, {3000, 3000}, {1000, 1000}};
    for (const auto& c : cases)
    {
        Material* material = materials.Make();
        material->SetCustomRenderQueue(c.materialQueue);
        object.projector->SetMaterial(material->GetInstanceID());
        object.projector->SetEnabled(false);
        object.projector->SetEnabled(true);
        EXPECT_EQ(FiledQueue(object.projector), c.filed) << c.materialQueue;
        size_t entries = 0;
        for (const auto& entry : GetRenderManager().GetProjectors())
            entries += entry.second == object.projector ? 1 : 0;
        EXPECT_EQ(entries, 1u);
    }
    object.projector->SetEnabled(false);
    EXPECT_EQ(FiledQueue(object.projector), -1);
}

TEST(Projector, PlanesAndSizesAreBroughtIntoRange)
{
    const float nan = std::nanf("");
    const struct
    {
        bool ortho;
        float nearIn, farIn, sizeIn;
        float nearOut, farOut, sizeOut;
    } cases[] = {
        {false, 0.0f, 0.0f, 10.0f, 0.01f, 0.02f, 10.0f}, {true, 5.0f, 5.0f, 10.0f, 5.0f, 5.01f, 10.0f},
        {true, 5.0f, 4.995f, 10.0f, 5.0f, 4.99f, 10.0f}, {false, nan, nan, nan, 0.1f, 100.0f, 10.0f},
        {true, 1.0f, 20.0f, 0.0f, 1.0f, 20.0f, 1e-8f},
    };
    for (const auto& c : cases)
    {
        ProjectorObject object;
        Projector& p = *object.projector;
        p.SetOrthographic(c.ortho);
        p.SetNearClipPlane(c.nearIn);
        p.SetFarClipPlane(c.farIn);
        p.SetOrthographicSize(c.sizeIn); // runs the range rules
        EXPECT_FLOAT_EQ(p.GetNearClipPlane(), c.nearOut) << c.nearIn << " " << c.farIn;
        EXPECT_FLOAT_EQ(p.GetFarClipPlane(), c.farOut) << c.nearIn << " " << c.farIn;
        EXPECT_FLOAT_EQ(p.GetOrthographicSize(), c.sizeOut);
    }
}

// A queue of renderer nodes with the given centres and layers (unit boxes).
void FillQueue(RenderNodeQueue& queue, std::initializer_list<std::pair<Vector3f, uint32_t>> nodes)
{
    dynamic_array<RenderNode>& storage = queue.GetNodeStorage();
    storage.resize_uninitialized(nodes.size());
    uint32_t i = 0;
    for (const auto& n : nodes)
    {
        RenderNode& node = storage[i++];
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        node.rendererData.m_WorldAABB = AABB(n.first, Vector3f(0.5f, 0.5f, 0.5f));
        node.rendererData.m_WorldMatrix.SetIdentity();
        node.layer = n.second;
    }
    queue.SetNodeCount(uint32_t(nodes.size()));
}

TEST(Projector, OnlyNodesInsideTheFrustumAndOffTheIgnoredLayersReceive)
{
    ProjectorObject object;
    Projector& p = *object.projector;
    p.SetOrthographic(true);
    p.SetNearClipPlane(0.1f);
    p.SetFarClipPlane(10.0f);
    p.SetOrthographicSize(1.0f);
    p.SetIgnoreLayers(1u << 3);
    Materials materials; // outlives the queue whose node names it
    RenderNodeQueue queue(kMemRenderer);
    FillQueue(queue,
              {{Vector3f(0, 0, 5), 0}, {Vector3f(50, 0, 5), 0}, {Vector3f(0, 0, 5), 3}, {Vector3f(0, 0, -5), 0}});

    // Without a material nothing is added.
    EXPECT_EQ(p.AddProjectorNode(2501, 4, queue, 4, ~0u, false), 0);
    Material* material = materials.Make();
    p.SetMaterial(material->GetInstanceID());
    // A camera without the projector's layer, or rendering with a replacement shader: no node.
    EXPECT_EQ(p.AddProjectorNode(2501, 4, queue, 4, ~1u, false), 0);
    EXPECT_EQ(p.AddProjectorNode(2501, 4, queue, 4, ~0u, true), 0);

    ASSERT_EQ(p.AddProjectorNode(2501, 4, queue, 4, ~0u, false), 1);
    queue.SetNodeCount(5);
    const RenderNode& node = queue.GetNode(4);
    EXPECT_EQ(node.nodeKind, 1u);
    EXPECT_EQ(node.layer, 2501u);
    const auto* record = static_cast<const ProjectorNodeRecord*>(node.kindData);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->receiverCount, 1);
    EXPECT_EQ(record->receivers[0], 0u);
    EXPECT_EQ(record->material, material);

    // Seeing nothing adds nothing.
    RenderNodeQueue empty(kMemRenderer);
    FillQueue(empty, {{Vector3f(50, 50, 50), 0}});
    EXPECT_EQ(p.AddProjectorNode(2501, 1, empty, 1, ~0u, false), 0);
}

TEST(Projector, ProjectorMatrixMapsTheFrustumOntoTheTextureSquare)
{
    ProjectorObject object;
    Projector& p = *object.projector;
    p.SetOrthographic(true);
    p.SetNearClipPlane(0.0f);
    p.SetFarClipPlane(10.0f);
    p.SetOrthographicSize(2.0f);
    Matrix4x4f m0, m1, m2, m3;
    p.ComputeMatrices(m0, m1, m2, m3);
    // The centre of the volume lands at texture (0.5, 0.5), its corner at (1, 1).
    Vector3f centre = m0.MultiplyPoint3(Vector3f(0, 0, 5));
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
    Vector3f corner = m0.MultiplyPoint3(Vector3f(2, 2, 5));
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    // Distance and clip: x is the depth over far, and 0 … 1 from near to far.
    EXPECT_NEAR(m1.MultiplyPoint3(Vector3f(0, 0, 5)).x, 0.5f, 1e-5f);
    EXPECT_NEAR(m2.MultiplyPoint3(Vector3f(0, 0, 10)).x, 1.0f, 1e-5f);
}
} // namespace
