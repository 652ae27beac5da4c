// QuellinEngine.GL, Graphics and Gizmos as script code uses them, over a device that records what
// reaches it.
#include <gtest/gtest.h>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshIntermediateRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "ScriptAPI/GL.h"
#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/QuellinException.h"
#include "ScriptAPI/RenderTexture.h"
#include "scriptrt/ICall.h"
#include "scriptrt/String.h"

using scriptrt::Ref;

namespace
{
class GlDevice : public TestGfxDevice
{
public:
    void ImmediateBegin(int32_t topology, const VertexChannelsInfo*) override { topologies.push_back(topology); }
    void Clear(uint32_t flags, const float[4], float, uint32_t) override { clears.push_back(flags); }
    std::vector<int32_t> topologies;
    std::vector<uint32_t> clears;
};

class GraphicsScript : public testing::Test
{
protected:
    void SetUp() override
    {
        previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&device);
    }
    void TearDown() override { SetGfxDevice(previous); }
    GlDevice device;
    GfxDevice* previous = nullptr;
};

TEST_F(GraphicsScript, BeginTakesFourModes)
{
    using QuellinEngine::GL;
    for (int32_t mode : {GL::LINES, GL::TRIANGLES, GL::TRIANGLE_STRIP, GL::QUADS})
        GL::Begin(mode);
    EXPECT_EQ(device.topologies,
              (std::vector<int32_t>{kPrimitiveLines, kPrimitiveTriangles, kPrimitiveTriangleStrip, kPrimitiveQuads}));
    std::string message;
    try
    {
        GL::Begin(2);
    }
    catch (scriptrt::Catch<QuellinEngine::QuellinException> e)
    {
        message = ManagedText(e->get_Message().object());
    }
    EXPECT_EQ(message, "Invalid mode for GL.Begin");
    EXPECT_EQ(device.topologies.size(), 4u);
}

TEST_F(GraphicsScript, ClearFlagsFollowTheTwoSwitches)
{
    using QuellinEngine::GL;
    GL::Clear(true, false, QuellinEngine::Color(0, 0, 0, 1));
    GL::Clear(false, true, QuellinEngine::Color(0, 0, 0, 1));
    GL::Clear(true, true, QuellinEngine::Color(0, 0, 0, 1));
    ASSERT_GE(device.clears.size(), 3u);
    EXPECT_EQ(device.clears[0], 6u);
    EXPECT_EQ(device.clears[1], 1u);
    EXPECT_EQ(device.clears[2], 7u);
}

TEST_F(GraphicsScript, PushThenPopRestoresTheThreeMatrices)
{
    using QuellinEngine::GL;
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1, 2, 3));
    view.SetScale(Vector3f(2, 2, 2));
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    GL::PushMatrix();
    GL::LoadOrtho();
    device.SetWorldMatrix(Matrix4x4f::identity);
    EXPECT_NE(device.GetProjectionMatrix(), projection);
    GL::PopMatrix();
    EXPECT_EQ(device.GetWorldMatrix(), world);
    EXPECT_EQ(device.GetViewMatrix(), view);
    EXPECT_EQ(device.GetProjectionMatrix(), projection);
}

TEST_F(GraphicsScript, BlitsWithoutAMaterialRaiseAndGizmosAreRegistered)
{
    std::string message;
    try
    {
        QuellinEngine::Graphics::Blit(nullptr, Ref<QuellinEngine::RenderTexture>(), nullptr, 0);
    }
    catch (scriptrt::Catch<System::ArgumentException> e)
    {
        message = ManagedText(e->get_Message().object());
    }
    EXPECT_EQ(message, "material is null");
    EXPECT_EQ(QuellinEngine::Graphics::get_maxDrawMeshInstanceCount(), 1023);
    // Null source and destination: refused with an error, no crash.
    QuellinEngine::Graphics::Blit(nullptr, Ref<QuellinEngine::RenderTexture>());
    for (const char* name :
         {"QuellinEngine.Gizmos::INTERNAL_CALL_DrawLine", "QuellinEngine.Gizmos::INTERNAL_CALL_DrawWireSphere",
          "QuellinEngine.Gizmos::INTERNAL_CALL_DrawSphere", "QuellinEngine.Gizmos::INTERNAL_CALL_DrawWireCube",
          "QuellinEngine.Gizmos::INTERNAL_CALL_DrawCube", "QuellinEngine.Gizmos::INTERNAL_CALL_DrawIcon",
          "QuellinEngine.Gizmos::INTERNAL_set_color", "QuellinEngine.Gizmos::INTERNAL_set_matrix"})
        EXPECT_TRUE(scriptrt::HasInternalCall(name)) << name;
    // Gizmos draw nothing in the player: every member runs through to its native side and has no
    // effect, not even a log line.
    LogRecorder log;
    const QuellinEngine::Vector3 at{1, 2, 3};
    QuellinEngine::Gizmos::set_color(QuellinEngine::Color{1, 0, 0, 1});
    QuellinEngine::Gizmos::set_matrix(QuellinEngine::Matrix4x4::get_identity());
    QuellinEngine::Gizmos::DrawLine(at, QuellinEngine::Vector3{4, 5, 6});
    QuellinEngine::Gizmos::DrawWireSphere(at, 2.0f);
    QuellinEngine::Gizmos::DrawSphere(at, 2.0f);
    QuellinEngine::Gizmos::DrawWireCube(at, QuellinEngine::Vector3{1, 1, 1});
    QuellinEngine::Gizmos::DrawCube(at, QuellinEngine::Vector3{1, 1, 1});
    QuellinEngine::Gizmos::DrawIcon(at, System::String::FromUTF8("flag.png"));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(GraphicsScript, DrawMeshAsksForOneFrameOfTheMeshAndRefusesNulls)
{
    namespace Q = QuellinEngine;
    ::Mesh* mesh = NewObject<::Mesh>();
    ::Material* material = NewObject<::Material>();
    Ref<Q::Mesh> scriptMesh(static_cast<Q::Mesh*>(WrapperOf(mesh)));
    Ref<Q::Material> scriptMaterial(static_cast<Q::Material*>(WrapperOf(material)));

    EXPECT_EQ("System.ArgumentNullException: Value cannot be null.",
              RaisedBy([&] { Q::Graphics::DrawMesh(nullptr, Q::Matrix4x4::get_identity(), scriptMaterial, 0); }));
    EXPECT_EQ("System.ArgumentNullException: Value cannot be null.",
              RaisedBy([&] { Q::Graphics::DrawMesh(scriptMesh, Q::Matrix4x4::get_identity(), nullptr, 0); }));
    EXPECT_EQ(0u, GetSceneIntermediateRenderers().GetCount());

    Q::Graphics::DrawMesh(scriptMesh, Q::Vector3(1, 2, 3), Q::Quaternion::get_identity(), scriptMaterial, 40);
    Q::Graphics::DrawMesh(scriptMesh, Q::Matrix4x4::get_identity(), scriptMaterial, 3, nullptr, 0, false, false);
    const IntermediateRenderers& drawn = GetSceneIntermediateRenderers();
    ASSERT_EQ(2u, drawn.GetCount());
    auto* first = static_cast<MeshIntermediateRenderer*>(drawn.GetRenderer(0));
    EXPECT_EQ(mesh, first->GetMesh());
    EXPECT_EQ(material->GetInstanceID(), first->GetMaterialInstanceID(0));
    EXPECT_EQ(0u, first->GetLayer()); // layer 40 does not exist
    EXPECT_EQ(1u, first->GetShadowCastingMode());
    EXPECT_FLOAT_EQ(2.0f, first->GetRendererData().m_WorldMatrix.GetPosition().y);
    auto* second = static_cast<MeshIntermediateRenderer*>(drawn.GetRenderer(1));
    EXPECT_EQ(3u, second->GetLayer());
    EXPECT_EQ(0u, second->GetShadowCastingMode());
    EXPECT_FALSE(second->GetReceiveShadows());
    ClearAllIntermediateRenderers();
    Object::Destroy(mesh);
    Object::Destroy(material);
}
} // namespace
