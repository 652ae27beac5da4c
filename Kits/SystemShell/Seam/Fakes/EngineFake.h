#pragma once
// Recording fake of the engine (EngineEntryPoints.h) for shell-side tests: link
// quellin_engine_fake. Each call is recorded; queries answer what the test set.
//
//     EngineFakeRecorder().reset();
//     EngineFakeRecorder().setAnswer("QuellinSelectRenderingAPIs",
//         plat::Value::array({plat::Value::numberWithInt(3), plat::Value::numberWithInt(2)}));
//     ... shell code ...
//     EXPECT_EQ(EngineFakeRecorder().count("QuellinRunFrame"), 60u);
//
// Default answers: QuellinSelectRenderingAPIs gives one candidate, 2 (OpenGL ES 2);
// QuellinIsApplicationPaused false until QuellinPause sets the state (the fake keeps it);
// ShellAppInBackgroundBehavior 0; ShellTargetFrameRate 30 (the clamped default target).

#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/Seam/SeamRecorder.h"

plat::SeamRecorder& EngineFakeRecorder();

#include <cstdint>
#include <functional>
#include <vector>

// The frame the fake's QuellinRunFrame runs after recording itself (none by default): a test
// stands in for the engine's frame with it, as a graphics device would begin, draw and present.
void SetEngineFakeFrame(std::function<void()> frame);

// The picture of the last QuellinWriteScreenCapture (RGBA, bottom row first; empty when it had none).
const std::vector<uint8_t>& EngineFakeLastScreenCapture();

// The engine surfaces the fake makes for the display surface calls: what each holds, so tests
// can check the textures and GL objects a display hands the engine. The fake keeps a reference to
// each Metal texture.
struct EngineFakeSurface
{
    int32_t serial = 0;
    bool color = true;
    bool placeholder = false;
    mtl::Texture* texture = nullptr;
    mtl::Texture* secondTexture = nullptr;
    uint32_t glTexture = 0, glRenderbuffer = 0, glFormat = 0;
    QuellinSurfaceDescriptor descriptor;
    // The framebuffer registered for the pair this surface is the colour of (0: none).
    uint32_t registeredFramebuffer = 0;
};
const EngineFakeSurface* EngineFakeSurfaceOf(const RenderSurfaceBase* surface);
// The same as a reference: an empty record (serial 0) for null or a surface the fake did not make.
const EngineFakeSurface& EngineFakeSurfaceOrNone(const RenderSurfaceBase* surface);
// Surfaces made and not yet destroyed.
int32_t EngineFakeLiveSurfaces();
// The command buffer GetMetalCurrentCommandBuffer answers (null by default; not owned).
void SetEngineFakeMetalCommandBuffer(mtl::CommandBuffer* buffer);
