// The entry points of the shell's displays: the published display list and its pending event,
// the cameras of a display that went, and the engine's surfaces over a display's GL buffers on
// the OpenGL ES device (Mesa, surfaceless).
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <memory>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlesContext.h"
#include "Runtime/Player/DisplayBindings.h"
#include "Runtime/Player/DisplayList.h"
#include "Runtime/Player/ShellDeferredEvents.h"
#include "Tests/Support/MesaGlesDevice.h"
#include "Tests/Support/StoredRecords.h"

TEST(DisplayEntryPoints, APublishedListIsKeptInOrderAndMarksTheEventPending)
{
    GetShellDeferredEvents() = ShellDeferredEvents();
    int main = 0, external = 0;
    const void* handles[] = {&main, &external};
    QuellinPublishDisplayList(handles, 2);
    EXPECT_EQ(GetDisplayCount(), 2);
    EXPECT_EQ(GetDisplayHandle(0), &main);
    EXPECT_EQ(GetDisplayIndex(&external), 1);
    EXPECT_EQ(GetDisplayHandle(2), nullptr);
    EXPECT_EQ(GetDisplayIndex(nullptr), -1);
    EXPECT_TRUE(GetShellDeferredEvents().displaysChanged);
    // Without a script side the event is consumed quietly at the next frame.
    ProcessDeferredShellEvents();
    EXPECT_FALSE(GetShellDeferredEvents().displaysChanged);
    QuellinPublishDisplayList(handles, 1);
    EXPECT_EQ(GetDisplayCount(), 1);
    GetShellDeferredEvents() = ShellDeferredEvents();
}

TEST(DisplayEntryPoints, CamerasOfAGoneDisplayGoBackToTheMainOne)
{
    Camera* onExternal = NewObject<Camera>();
    Camera* onThird = NewObject<Camera>();
    Camera* onMain = NewObject<Camera>();
    onExternal->SetTargetDisplay(1);
    onThird->SetTargetDisplay(2);
    QuellinDetachCamerasFromDisplay(0); // the main display never goes
    EXPECT_EQ(onExternal->GetTargetDisplay(), 1);
    QuellinDetachCamerasFromDisplay(1);
    EXPECT_EQ(onExternal->GetTargetDisplay(), 0);
    EXPECT_EQ(onThird->GetTargetDisplay(), 2);
    EXPECT_EQ(onMain->GetTargetDisplay(), 0);
    for (Camera* camera : {onExternal, onThird, onMain})
        Object::Destroy(camera);
}

TEST(DisplayEntryPoints, CamerasDrawingIntoADisplaysSurfacesLoseThemWhenItHasNoDrawable)
{
    RenderSurfaceBase color = {}, depth = {}, other = {};
    Camera* onColor = NewObject<Camera>();
    Camera* onDepth = NewObject<Camera>();
    Camera* elsewhere = NewObject<Camera>();
    RenderSurfaceBase* colors[] = {&color, &other, &other};
    onColor->SetTargetBuffers(0, 1, &colors[0], &other, nullptr);
    onDepth->SetTargetBuffers(0, 1, &colors[1], &depth, nullptr);
    elsewhere->SetTargetBuffers(0, 1, &colors[2], &other, nullptr);
    DetachCamerasFromSurfaces(nullptr, nullptr); // nothing to match
    EXPECT_EQ(onColor->GetTargetColorBuffer(0), &color);
    DetachCamerasFromSurfaces(&color, &depth);
    EXPECT_NE(onColor->GetTargetColorBuffer(0), &color);
    EXPECT_NE(onDepth->GetTargetDepthBuffer(), &depth);
    EXPECT_EQ(elsewhere->GetTargetColorBuffer(0), &other);
    EXPECT_EQ(elsewhere->GetTargetDepthBuffer(), &other);
    for (Camera* camera : {onColor, onDepth, elsewhere})
        Object::Destroy(camera);
}

namespace
{
// Sizes by handle: the main display 1280 x 720 drawn at 640 x 360, the external one 800 x 600.
int s_Main = 0, s_External = 0;
void SystemSize(const void* handle, int32_t* w, int32_t* h)
{
    *w = handle == &s_Main ? 1280 : handle == &s_External ? 800 : 0;
    *h = handle == &s_Main ? 720 : handle == &s_External ? 600 : 0;
}
void RenderingSize(const void* handle, int32_t* w, int32_t* h)
{
    *w = handle == &s_Main ? 640 : handle == &s_External ? 800 : 0;
    *h = handle == &s_Main ? 360 : handle == &s_External ? 600 : 0;
}
} // namespace

TEST(DisplayEntryPoints, RenderingSizeRecordsExistForListedDisplaysUpToEight)
{
    GetShellDeferredEvents() = ShellDeferredEvents();
    const void* handles[] = {&s_Main, &s_External};
    QuellinPublishDisplayList(handles, 2);
    SetDisplaySizeQueries(&SystemSize, &RenderingSize);
    struct Case
    {
        int32_t index;
        bool exists;
        int32_t renderingWidth, systemWidth;
    };
    const Case cases[] = {
        {0, true, 640, 1280}, {1, true, 800, 800}, {2, false, 0, 0}, {8, false, 0, 0}, {-1, false, 0, 0}};
    for (const Case& c : cases)
    {
        const DisplayRenderingRecord* record = GetDisplayRenderingSize(c.index);
        ASSERT_EQ(record != nullptr, c.exists) << "display " << c.index;
        if (record == nullptr)
            continue;
        EXPECT_EQ(record->handle, handles[c.index]);
        EXPECT_EQ(record->renderingWidth, c.renderingWidth);
        EXPECT_EQ(record->systemWidth, c.systemWidth);
    }
    // Nine listed screens: the ninth (index 8) still has no record.
    const void* many[9] = {&s_Main,     &s_External, &s_External, &s_External, &s_External,
                           &s_External, &s_External, &s_External, &s_External};
    QuellinPublishDisplayList(many, 9);
    EXPECT_NE(GetDisplayRenderingSize(7), nullptr);
    EXPECT_EQ(GetDisplayRenderingSize(8), nullptr);
    // After the external display went its record is gone.
    QuellinPublishDisplayList(handles, 1);
    EXPECT_EQ(GetDisplayRenderingSize(1), nullptr);
    SetDisplaySizeQueries(nullptr, nullptr);
    GetShellDeferredEvents() = ShellDeferredEvents();
}

namespace
{
class DisplayEngineSurfaces : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!mesa.Open(kGlesLevelES3))
            GTEST_SKIP() << "no surfaceless Mesa context";
        ASSERT_NE(mesa.device, nullptr);
        device = mesa.device.get();
        device->SetBackBufferWithFramebuffer({0, device->GetApi().GetCurrentContextHandle()}, 64, 48);
        liveBefore = device->GetLiveGLObjectCount();
    }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(2, renderbuffers);
        mesa.Close();
    }
    // The shell's part: a colour and a depth renderbuffer of the size and a framebuffer over them.
    void MakeShellBuffers(int32_t width, int32_t height)
    {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(2, renderbuffers);
        glGenRenderbuffers(2, renderbuffers);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glGenFramebuffers(1, &framebuffer);
        QuellinFramebufferBind(0, framebuffer);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
        ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER));
    }
    void MakeEngineSurfaces(int32_t width, int32_t height)
    {
        QuellinSurfaceDescriptor d;
        d.width = width;
        d.height = height;
        color = CreateRenderSurfaceGLES(color, true, 0, renderbuffers[0], GL_RGBA8, d);
        depth = CreateRenderSurfaceGLES(depth, false, 0, renderbuffers[1], GL_DEPTH24_STENCIL8, d);
        QuellinRegisterFramebuffer(color, depth, framebuffer);
    }
    static GLuint Bound()
    {
        GLint bound = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        return GLuint(bound);
    }

    MesaGlesDevice mesa;
    GfxDeviceGLES* device = nullptr;
    size_t liveBefore = 0;
    GLuint renderbuffers[2] = {};
    GLuint framebuffer = 0;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
};
} // namespace

TEST_F(DisplayEngineSurfaces, TheRegisteredPairIsDrawnThroughTheShellsFramebufferWithoutANewOne)
{
    MakeShellBuffers(64, 48);
    MakeEngineSurfaces(64, 48);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->width, 64);
    const size_t cachedBefore = device->GetCurrentContext().framebuffers.size();
    device->SetBackBufferColorDepthSurface(color, depth);
    EXPECT_EQ(device->GetCurrentContext().defaultFramebuffer.name, framebuffer);
    EXPECT_EQ(device->GetCurrentContext().framebuffers.size(), cachedBefore) << "no framebuffer of the device's";
    device->ApplyPending();
    EXPECT_EQ(Bound(), framebuffer);

    // Binding through the device: it knows what is bound, so its next bind of that framebuffer
    // is no GL call, and one of another framebuffer is.
    QuellinFramebufferBind(0, 0);
    EXPECT_EQ(Bound(), 0u);
    EXPECT_EQ(device->GetApi().GetBoundFramebuffer(0).name, 0u);
    QuellinFramebufferBind(0, framebuffer);
    EXPECT_EQ(Bound(), framebuffer);
    EXPECT_EQ(device->GetApi().GetBoundFramebuffer(0).name, framebuffer);
    QuellinFramebufferBind(1, framebuffer);
    EXPECT_EQ(device->GetApi().GetBoundFramebuffer(1).name, framebuffer);
    device->SetBackBufferWithFramebuffer({0, device->GetApi().GetCurrentContextHandle()}, 64, 48);
    DestroyDisplayRenderSurface(color);
    DestroyDisplayRenderSurface(depth);
}

TEST_F(DisplayEngineSurfaces, AfterAResizeTheSameSurfacesAndNothingLeftOnceDestroyed)
{
    MakeShellBuffers(64, 48);
    MakeEngineSurfaces(64, 48);
    RenderSurfaceBase* const firstColor = color;
    RenderSurfaceBase* const firstDepth = depth;
    MakeShellBuffers(32, 24);
    MakeEngineSurfaces(32, 24);
    EXPECT_EQ(color, firstColor);
    EXPECT_EQ(depth, firstDepth);
    EXPECT_EQ(color->width, 32);
    EXPECT_EQ(depth->height, 24);
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(color)->renderbuffer, renderbuffers[0]);
    device->SetBackBufferColorDepthSurface(color, depth);
    EXPECT_EQ(device->GetCurrentContext().defaultFramebuffer.name, framebuffer);

    // Without depth: the depth surface becomes a placeholder in place.
    QuellinSurfaceDescriptor d;
    d.width = 32;
    d.height = 24;
    EXPECT_EQ(CreatePlaceholderRenderSurface(depth, false, d), firstDepth);
    EXPECT_TRUE(IsPlaceholderSurface(depth));

    device->SetBackBufferWithFramebuffer({0, device->GetApi().GetCurrentContextHandle()}, 64, 48);
    DestroyDisplayRenderSurface(color);
    DestroyDisplayRenderSurface(depth);
    EXPECT_EQ(device->GetLiveGLObjectCount(), liveBefore);
    // The shell's objects are the shell's to delete.
    EXPECT_TRUE(glIsRenderbuffer(renderbuffers[0]));
    EXPECT_TRUE(glIsFramebuffer(framebuffer));
}

TEST_F(DisplayEngineSurfaces, AHandedOverPairIsTheBackBufferDrawnThroughTheShellsFramebuffer)
{
    MakeShellBuffers(64, 48);
    MakeEngineSurfaces(64, 48);
    const size_t cachedBefore = device->GetCurrentContext().framebuffers.size();
    QuellinSurfaceReplaced(color, depth);
    EXPECT_EQ(device->GetCurrentContext().defaultFramebuffer.name, framebuffer);
    EXPECT_EQ(device->GetCurrentContext().framebuffers.size(), cachedBefore) << "no framebuffer of the device's";
    EXPECT_EQ(device->GetBackBufferColorSurface()->width, 64);
    device->ApplyPending();
    EXPECT_EQ(Bound(), framebuffer);
    // Null surfaces (no device when they were asked for) change nothing.
    QuellinSurfaceReplaced(nullptr, nullptr);
    EXPECT_EQ(device->GetCurrentContext().defaultFramebuffer.name, framebuffer);

    // Bound directly: the pair's framebuffer again after another was bound.
    QuellinFramebufferBind(0, 0);
    device->SetBackBufferWithFramebuffer({0, device->GetApi().GetCurrentContextHandle()}, 64, 48);
    device->ApplyPending();
    ASSERT_EQ(Bound(), 0u);
    SetRenderTargetDirect(color, depth);
    device->ApplyPending();
    EXPECT_EQ(Bound(), framebuffer);
    EXPECT_EQ(device->GetCurrentContext().framebuffers.size(), cachedBefore);
    device->SetBackBufferWithFramebuffer({0, device->GetApi().GetCurrentContextHandle()}, 64, 48);
    DestroyDisplayRenderSurface(color);
    DestroyDisplayRenderSurface(depth);
    EXPECT_EQ(device->GetLiveGLObjectCount(), liveBefore);
}

TEST_F(DisplayEngineSurfaces, ACameraDrawingIntoADisplaysSurfacesEndsWithANullTarget)
{
    MakeShellBuffers(32, 24);
    MakeEngineSurfaces(32, 24);
    Camera* camera = NewObject<Camera>();
    RenderSurfaceBase* colors[] = {color};
    camera->SetTargetBuffers(0, 1, colors, depth, nullptr);
    ASSERT_EQ(camera->GetTargetColorBuffer(0), color);
    DetachCamerasFromSurfaces(color, depth);
    // No target texture: the camera draws on the device's back buffer again.
    EXPECT_EQ(camera->GetTargetTexture(), 0);
    EXPECT_EQ(camera->GetTargetColorBuffer(0), device->GetBackBufferColorSurface());
    EXPECT_EQ(camera->GetTargetDepthBuffer(), device->GetBackBufferDepthSurface());
    Object::Destroy(camera);
    DestroyDisplayRenderSurface(color);
    DestroyDisplayRenderSurface(depth);
}

TEST_F(DisplayEngineSurfaces, TheShellsFramebufferOutlivesARenderingSizeThatCameAndWent)
{
    // At the drawable's size the engine pair is over the system renderbuffer, drawn through the
    // shell's system framebuffer, which is the back buffer.
    MakeShellBuffers(64, 48);
    MakeEngineSurfaces(64, 48);
    QuellinSurfaceReplaced(color, depth);
    const GLuint systemFramebuffer = framebuffer;
    // A smaller rendering size: the pair moves onto a target texture and its framebuffer, and the
    // system renderbuffer gets a pair of its own on the system framebuffer.
    GLuint target = 0, targetFramebuffer = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 24, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint targetDepth = 0;
    glGenRenderbuffers(1, &targetDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, targetDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 32, 24);
    glGenFramebuffers(1, &targetFramebuffer);
    QuellinFramebufferBind(0, targetFramebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, targetDepth);
    QuellinSurfaceDescriptor small;
    small.width = 32;
    small.height = 24;
    QuellinSurfaceDescriptor whole;
    whole.width = 64;
    whole.height = 48;
    color = CreateRenderSurfaceGLES(color, true, target, 0, GL_RGBA8, small);
    depth = CreateRenderSurfaceGLES(depth, false, 0, targetDepth, GL_DEPTH24_STENCIL8, small);
    QuellinRegisterFramebuffer(color, depth, targetFramebuffer);
    RenderSurfaceBase* systemColor = CreateRenderSurfaceGLES(nullptr, true, 0, renderbuffers[0], GL_RGBA8, whole);
    RenderSurfaceBase* systemDepth = CreatePlaceholderRenderSurface(nullptr, false, whole);
    QuellinRegisterFramebuffer(systemColor, systemDepth, systemFramebuffer);
    QuellinSurfaceReplaced(color, depth);
    EXPECT_EQ(device->GetCurrentContext().defaultFramebuffer.name, targetFramebuffer);
    // The drawable's size again: the system pair goes, the engine pair is over the system
    // renderbuffer once more.
    DestroyDisplayRenderSurface(systemColor);
    DestroyDisplayRenderSurface(systemDepth);
    MakeEngineSurfaces(64, 48);
    QuellinSurfaceReplaced(color, depth);
    // The device deleted none of the shell's framebuffers nor took their attachments away.
    for (const GLuint name : {systemFramebuffer, targetFramebuffer})
    {
        ASSERT_TRUE(glIsFramebuffer(name)) << name;
        QuellinFramebufferBind(0, name);
        EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER)) << name;
    }
    GLint attached = 0;
    QuellinFramebufferBind(0, systemFramebuffer);
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    EXPECT_EQ(GLuint(attached), renderbuffers[0]);
    EXPECT_EQ(device->GetCurrentContext().defaultFramebuffer.name, systemFramebuffer);
    device->SetBackBufferWithFramebuffer({0, device->GetApi().GetCurrentContextHandle()}, 64, 48);
    DestroyDisplayRenderSurface(color);
    DestroyDisplayRenderSurface(depth);
    color = depth = nullptr;
    glDeleteFramebuffers(1, &targetFramebuffer);
    glDeleteRenderbuffers(1, &targetDepth);
    glDeleteTextures(1, &target);
}
