// Render textures and cameras as the engine start-up connects them: a camera sizes itself by its
// target texture, reached by instance identifier, and textures find no current camera outside a
// camera's render.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
TEST(RenderTextureCameras, CamerasReachTheirTargetTexturesAndTexturesTheCurrentCamera)
{
    auto* texture =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(texture, nullptr);
    texture->SetWidth(64);
    texture->SetHeight(32);
    GameObject* go = CreateGameObjectWithTransform("Camera");
    auto* camera = static_cast<Camera*>(AddComponentOfClass(*go, TypeOf<Camera>()->persistentTypeID));
    ASSERT_NE(camera, nullptr);
    camera->SetTargetTexture(texture->GetInstanceID());
    int32_t width = 0, height = 0;
    camera->GetTargetSize(width, height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    const CameraTargetTextures& targets = GetCameraTargetTextures();
    ASSERT_NE(targets.getAntiAliasing, nullptr);
    EXPECT_EQ(targets.getAntiAliasing(texture->GetInstanceID()), texture->GetAntiAliasing());
    EXPECT_FALSE(targets.getSize(go->GetInstanceID(), width, height)) << "not a render texture";
    // Outside any camera's render there is no current camera.
    CurrentCameraInfo info;
    EXPECT_FALSE(GetCurrentCameraInfo(info));
    ASSERT_NE(GetRenderTextureCameraHooks().releaseTargetTexture, nullptr);
    DestroyObjectChecked(go, true);
    Object::Destroy(texture);
}
} // namespace
