// The depth-normals texture a forward camera makes for depth texture mode 2: drawn with the
// graphics settings' depth-normals shader as a replacement by "RenderType", between the camera's
// command-buffer events 2 and 3, read through "_CameraDepthNormalsTexture", and back in the pool
// after the render. Deferred cameras make none (their loops combine one from the G-buffer).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/RenderLoops/DeferredShadingRenderLoop.h"
#include "Runtime/RenderLoops/Tests/DrawnScene.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
using namespace DrawnSceneSupport;

// The lit cubes with a quad in front of the camera that shows the camera's depth-normals texture.
std::string ShownScene(int32_t path)
{
    std::string scene = LitCubesScene(path, false, true);
    const std::string screen = R"(,
  {"name": "Screen", "position": [0, 0, -2.5], "scale": [4, 4, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/ShowDepthNormals"]}]}
]})";
    scene.replace(scene.rfind("\n]}"), std::string::npos, screen);
    return scene;
}

class CameraDepthNormals : public DrawnScene
{
protected:
    void TearDown() override
    {
        if (Named("Eye") != nullptr)
            ForgetCameraEvents(*Named("Eye")->QueryComponent<Camera>());
        for (RenderingCommandBuffer* buffer : buffers)
            buffer->Release(kMemRenderer);
        if (copy != nullptr)
            Object::Destroy(copy);
        ReleaseDeferredShadingMaterials();
        DrawnScene::TearDown();
    }
    // Event 2 clears the active target red; event 3 copies the active target into `copy`: what
    // `copy` holds shows what was active at both events and that the draw came between them.
    void WatchEvents(Camera& camera)
    {
        copy = NewObject<RenderTexture>();
        copy->SetWidth(kWidth);
        copy->SetHeight(kHeight);
        copy->SetDepthFormat(0);
        copy->AwakeAfterLoad(0);
        ASSERT_TRUE(copy->Create());
        RenderingCommandBuffer* before = RenderingCommandBuffer::Create("Before depth normals");
        before->ClearTarget(1, Vector4f(1, 0, 0, 1), 1.0f, 0);
        RenderingCommandBuffer* after = RenderingCommandBuffer::Create("After depth normals");
        after->Blit(RenderTargetIdentifier::Active(), RenderTargetIdentifier::Texture(copy->GetInstanceID()), 0, -1);
        GetOrCreateCameraEvents(camera).Add(kCameraEventBeforeDepthNormalsTexture, before);
        GetOrCreateCameraEvents(camera).Add(kCameraEventAfterDepthNormalsTexture, after);
        buffers = {before, after};
        // Green until event 3 writes it.
        RenderTexture::SetActive(copy, 0, -1, 0, 0);
        const float green[4] = {0, 1, 0, 1};
        device->Clear(1, green, 1.0f, 0);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    }
    std::vector<uint8_t> ReadCopy()
    {
        RenderTexture::SetActive(copy, 0, -1, 0, 0);
        std::vector<uint8_t> pixels(size_t(kWidth * kHeight * 4));
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        return pixels;
    }

    std::vector<RenderingCommandBuffer*> buffers;
    RenderTexture* copy = nullptr;
};

TEST_F(CameraDepthNormals, AForwardCameraDrawsItBetweenEventsTwoAndThree)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    if (!LoadOnPath(ShownScene(1), 1))
        GTEST_SKIP() << "the device keeps no forward path";
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    camera->SetDepthTextureMode(Camera::kDepthNormalsTexture);
    WatchEvents(*camera);
    const int32_t taken = GetRenderTextureTempManager().GetTakenCount();
    const std::vector<uint8_t> pixels = Frame();
    EXPECT_EQ(taken, GetRenderTextureTempManager().GetTakenCount()) << "the texture is back in the pool";
    EXPECT_EQ(nullptr, camera->GetDepthNormalsTexture());

    // Through the screen quad: the cube's face towards the camera faces it, near; beside the
    // cubes, the cleared background (facing the camera at the far plane).
    const uint8_t* face = At(pixels, kWidth / 2, kHeight / 2);
    EXPECT_NEAR(128, face[0], 6) << "the normal faces the camera";
    EXPECT_NEAR(128, face[1], 6);
    EXPECT_LT(face[2], 200) << "near: the coarse depth is small";

    // What event 3 saw: the drawn texture over event 2's red, not the camera's picture.
    const std::vector<uint8_t> seen = ReadCopy();
    const uint8_t* seenFace = At(seen, kWidth / 2, kHeight / 2);
    EXPECT_NEAR(128, seenFace[0], 6);
    EXPECT_NEAR(128, seenFace[1], 6);
    const uint8_t* seenCorner = At(seen, kWidth - 2, kHeight - 2);
    EXPECT_GT(seenCorner[0], 250) << "event 2 cleared the texture after the camera's clear";
    EXPECT_LT(seenCorner[1], 5);

    // A second render makes it again, once.
    Frame();
    EXPECT_EQ(taken, GetRenderTextureTempManager().GetTakenCount());
}

// A lit cube's side faces turn away from the camera: their normals leave the facing value.
TEST_F(CameraDepthNormals, ACubeTurnedAwayReadsAsTurned)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    if (!LoadOnPath(ShownScene(1), 1))
        GTEST_SKIP() << "the device keeps no forward path";
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    camera->SetDepthTextureMode(Camera::kDepthNormalsTexture);
    Transform& cube = *Named("Cube")->QueryComponent<Transform>();
    cube.SetLocalEulerAngles(Vector3f(0, 40, 0));
    const std::vector<uint8_t> pixels = Frame();
    // The face that turned towards the left of the picture points left: red (x) below the middle.
    const uint8_t* face = At(pixels, kWidth / 2 - 8, kHeight / 2);
    EXPECT_LT(face[0], 110);
    EXPECT_NEAR(128, face[1], 8);
}

TEST_F(CameraDepthNormals, ADeferredCameraMakesNone)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    if (!LoadOnPath(ShownScene(3), 3))
        GTEST_SKIP() << "the device keeps no deferred path";
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    camera->SetDepthTextureMode(Camera::kDepthNormalsTexture);
    WatchEvents(*camera);
    Frame();
    const std::vector<uint8_t> seen = ReadCopy();
    const uint8_t* corner = At(seen, kWidth - 2, kHeight - 2);
    EXPECT_LT(corner[0], 5) << "events 2 and 3 never ran";
    EXPECT_GT(corner[1], 250);
}
} // namespace
