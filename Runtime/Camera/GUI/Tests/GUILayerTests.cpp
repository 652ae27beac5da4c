// The GUI element registry and the GUI layer's hit tests, and the geometry of GUI textures and
// immediate screen-texture draws (no device needed: nothing here draws).
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/GUI/GUITexture.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
constexpr int32_t kGUITextureClassID = 131;
constexpr int32_t kGUILayerClassID = 92;

class GUILayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearGUIElementRegistry();
        cameraObject = MakeCameraObject("Eye", &camera);
        layer = static_cast<GUILayer*>(AddComponentOfClass(*cameraObject, kGUILayerClassID));
        ASSERT_NE(layer, nullptr);
    }
    void TearDown() override
    {
        for (GameObject* go : objects)
            DestroyObject(go);
        DestroyObject(cameraObject);
        ClearGUIElementRegistry();
    }

    // An element covering the viewport rectangle (x, y) .. (x + w, y + h) in viewport units.
    GUITexture* Element(const char* name, float x, float y, float w, float h, float z, uint32_t layerIndex = 0)
    {
        GameObject* go = CreateGameObjectWithTransform(name);
        go->SetLayer(layerIndex);
        auto* transform = static_cast<Transform*>(go->GetTransformComponent());
        transform->SetLocalPosition(Vector3f(x + w / 2, y + h / 2, z));
        transform->SetLocalScale(Vector3f(w, h, 1));
        objects.push_back(go);
        return static_cast<GUITexture*>(AddComponentOfClass(*go, kGUITextureClassID));
    }
    void Render() { GUILayer::RenderGUILayer(camera->GetCullingMask(), state(), camera->GetScreenViewportRect()); }
    GlobalShaderState& state()
    {
        if (GetGlobalShaderState() == nullptr)
            GlobalShaderState::Create();
        return *GetGlobalShaderState();
    }

    ScreenScope screen{640, 480};
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    GUILayer* layer = nullptr;
    std::vector<GameObject*> objects;
};

TEST_F(GUILayerTest, ChangesWaitForTheNextRenderAndApplyInOrder)
{
    GUITexture* element = Element("A", 0, 0, 1, 1, 0);
    // Enabled on creation: queued, not a member, so a hit test before any render finds nothing.
    EXPECT_EQ(GetPendingGUIElementChangeCount(), 1u);
    EXPECT_TRUE(GetGUIElementMembers().empty());
    EXPECT_EQ(layer->HitTest(Vector2f(320, 240)), nullptr);
    Render();
    EXPECT_EQ(GetGUIElementMembers(), std::vector<int32_t>{element->GetInstanceID()});
    EXPECT_EQ(layer->HitTest(Vector2f(320, 240)), element);

    // Disabled, enabled and disabled again between two renders: the last change wins.
    element->SetEnabled(false);
    element->SetEnabled(true);
    element->SetEnabled(false);
    EXPECT_EQ(GetPendingGUIElementChangeCount(), 3u);
    EXPECT_EQ(layer->HitTest(Vector2f(320, 240)), element); // the set as of the last render
    Render();
    EXPECT_TRUE(GetGUIElementMembers().empty());
    EXPECT_EQ(GetPendingGUIElementChangeCount(), 0u);

    // Enabled and disabled between renders: never a member.
    element->SetEnabled(true);
    element->SetEnabled(false);
    Render();
    EXPECT_TRUE(GetGUIElementMembers().empty());
}

TEST_F(GUILayerTest, HitTestsPickTheLargestZAndSkipLayerTwo)
{
    GUITexture* low = Element("Low", 0, 0, 0.5f, 0.5f, 1);
    GUITexture* high = Element("High", 0, 0, 0.5f, 0.5f, 2);
    GUITexture* ignored = Element("Ignored", 0, 0, 0.5f, 0.5f, 5, 2);
    GUITexture* equalA = Element("EqualA", 0.5f, 0.5f, 0.5f, 0.5f, 3);
    GUITexture* equalB = Element("EqualB", 0.5f, 0.5f, 0.5f, 0.5f, 3);
    Render();
    ASSERT_EQ(GetGUIElementMembers().size(), 5u);
    (void)low;
    (void)ignored;
    struct Case
    {
        Vector2f screen;
        GUIElement* want;
    };
    GUIElement* lowerID = equalA->GetInstanceID() < equalB->GetInstanceID() ? equalA : equalB;
    const Case cases[] = {
        {Vector2f(100, 100), high},    // z 2 over z 1; the layer-2 element with z 5 never receives hits
        {Vector2f(500, 400), lowerID}, // equal z: the lower instance ID
        {Vector2f(500, 100), nullptr}, // no element there
        {Vector2f(640, 100), nullptr}, // viewport coordinate 1 on the right edge
        {Vector2f(100, 480), nullptr}, // and on the top edge
        {Vector2f(-1, 100), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layer->HitTest(c.screen), c.want) << c.screen.x << ", " << c.screen.y;

    // A destroyed element stops resolving and is skipped.
    DestroyObject(objects[1]);
    objects.erase(objects.begin() + 1);
    Render();
    EXPECT_EQ(layer->HitTest(Vector2f(100, 100)), low);
}

TEST_F(GUILayerTest, ElementsOutsideTheCullingMaskAreNotHit)
{
    GUITexture* element = Element("Far", 0, 0, 1, 1, 0, 8);
    Render();
    EXPECT_EQ(layer->HitTest(Vector2f(10, 10)), element);
    camera->SetCullingMask(~(1u << 8));
    EXPECT_EQ(layer->HitTest(Vector2f(10, 10)), nullptr);
}

TEST_F(GUILayerTest, PixelInsetPlacesASquareOfFixedSize)
{
    GUITexture* element = Element("Square", 0.5f, 0.5f, 0, 0, 0);
    auto* transform = static_cast<Transform*>(element->GetGameObjectPtr()->GetTransformComponent());
    transform->SetLocalPosition(Vector3f(0.5f, 0.5f, 0));
    transform->SetLocalScale(Vector3f(0, 0, 1));
    element->SetPixelInset(Rectf{-32, -32, 64, 64});
    const Rectf r = element->GetScreenRect(Rectf{0, 0, 640, 480});
    EXPECT_FLOAT_EQ(r.x, 288);
    EXPECT_FLOAT_EQ(r.y, 208);
    EXPECT_FLOAT_EQ(r.width, 64);
    EXPECT_FLOAT_EQ(r.height, 64);
    Render();
    EXPECT_EQ(layer->HitTest(Vector2f(288, 208)), element);
    EXPECT_EQ(layer->HitTest(Vector2f(351.5f, 271.5f)), element);
    EXPECT_EQ(layer->HitTest(Vector2f(352, 240)), nullptr);
}

TEST_F(GUILayerTest, BordersKeepTheCornersTheirPixelSize)
{
    Texture2D* texture = CreateTexture2D(64, 64, kTexFormatRGBA32, false);
    ASSERT_NE(texture, nullptr);
    GUITexture* element = Element("Panel", 0, 0, 1, 1, 0);
    element->SetTexture(texture);
    element->SetBorders(10, 10, 10, 10);
    ScreenTextureVertex v[16];
    ASSERT_TRUE(element->BuildVertices(Rectf{20.4f, 30.6f, 200, 100}, v));
    // Columns 20, 30, 210, 220 and rows 31, 41, 121, 131 (edges rounded first).
    const float xs[4] = {20, 30, 210, 220}, ys[4] = {31, 41, 121, 131};
    const float inner[4] = {0, 10.0f / 64, 54.0f / 64, 1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const ScreenTextureVertex& vertex = v[row * 4 + column];
            EXPECT_FLOAT_EQ(vertex.x, xs[column]);
            EXPECT_FLOAT_EQ(vertex.y, ys[row]);
            EXPECT_FLOAT_EQ(vertex.u, inner[column]);
            EXPECT_FLOAT_EQ(vertex.v, inner[row]);
            EXPECT_EQ(vertex.color.r, 128); // the default grey
            EXPECT_EQ(vertex.color.a, 128);
        }
    // Every cell is two triangles over its four corners.
    for (int cell = 0; cell < 9; ++cell)
    {
        const int k = (cell / 3) * 4 + cell % 3;
        const uint16_t* t = &kNineSliceIndices[cell * 6];
        EXPECT_EQ((std::vector<int>{t[0], t[1], t[2], t[3], t[4], t[5]}),
                  (std::vector<int>{k, k + 4, k + 1, k + 1, k + 4, k + 5}));
    }
    element->SetTexture(nullptr);
    EXPECT_FALSE(element->BuildVertices(Rectf{0, 0, 10, 10}, v));
    Object::Destroy(texture);
}

TEST(ScreenTextureGeometry, QuadsAndNineSlicesFromASourceRectangle)
{
    Texture2D* texture = CreateTexture2D(64, 32, kTexFormatRGBA32, false);
    ASSERT_NE(texture, nullptr);
    const ColorRGBA32 white(255, 255, 255, 255);
    ScreenTextureGeometry quad;
    ASSERT_TRUE(
        BuildScreenTextureGeometry(Rectf{10, 20, 100, 50}, *texture, Rectf{0, 0, 1, 1}, 0, 0, 0, 0, white, 1, quad));
    EXPECT_EQ(quad.vertexCount, 4);
    EXPECT_EQ(quad.indexCount, 6);
    // y grows downwards: the first two vertices are on the bottom edge (y 70) with v 0.
    EXPECT_FLOAT_EQ(quad.vertices[0].y, 70);
    EXPECT_FLOAT_EQ(quad.vertices[0].v, 0);
    EXPECT_FLOAT_EQ(quad.vertices[3].x, 110);
    EXPECT_FLOAT_EQ(quad.vertices[3].y, 20);
    EXPECT_FLOAT_EQ(quad.vertices[3].u, 1);
    EXPECT_FLOAT_EQ(quad.vertices[3].v, 1);

    ScreenTextureGeometry sliced;
    ASSERT_TRUE(BuildScreenTextureGeometry(Rectf{0, 0, 100, 50}, *texture, Rectf{0.5f, 0, 0.5f, 1}, 4, 0, 0, 8, white,
                                           1, sliced));
    EXPECT_EQ(sliced.vertexCount, 16);
    EXPECT_EQ(sliced.indexCount, 54);
    EXPECT_FLOAT_EQ(sliced.vertices[1].x, 4);
    EXPECT_FLOAT_EQ(sliced.vertices[1].u, 0.5f + 4.0f / 64);
    EXPECT_FLOAT_EQ(sliced.vertices[4].y, 42); // bottom edge 50 minus the bottom border
    EXPECT_FLOAT_EQ(sliced.vertices[4].v, 8.0f / 32);
    Object::Destroy(texture);
}
} // namespace
