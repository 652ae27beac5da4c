// Render targets per GL context, on the recording fake GL (a device started with the fake's
// entry points while the Mesa context is current): framebuffer keys, lazy binding, load and store
// actions, placeholders and the paths llvmpipe does not take (multisampled render-to-texture,
// tile-based and Adreno load handling). The same behaviours on real GL are in GfxDeviceGLESTests.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesContext.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
class GlesContextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetGlesCaps();
        if (MesaContext() == nullptr)
            GTEST_SKIP() << "no surfaceless Mesa context";
        device = std::make_unique<GfxDeviceGLES>();
        device->GetApi().SetProcLookup(&fake);
        ASSERT_TRUE(device->Init(Level()));
        GlesCaps& gles = GetGlesCaps();
        gles.hasDrawBuffers = true;
        gles.hasInvalidateFramebuffer = true;
        gles.canRenderToMipLevels = true;
        GetGraphicsCaps().maxMRTs = 8;
        device->SetBackBufferWithFramebuffer({0, device->GetApi().GetCurrentContextHandle()}, 64, 64);
        device->ApplyPending();
        fake.Clear();
    }
    virtual int32_t Level() const { return kGlesLevelES3; }
    void TearDown() override
    {
        for (RenderSurfaceBase* surface : surfaces)
            device->DestroyRenderSurface(surface);
        device.reset();
        ResetGlesCaps();
    }

    // A surface record with GL names of its own (the fake does not need real storage).
    RenderSurfaceGLES* Surface(bool color, int32_t dimension = kTexDim2D, int32_t samples = 1, uint32_t flags = 0)
    {
        auto* surface = static_cast<RenderSurfaceGLES*>(device->AllocRenderSurface(color, nullptr));
        surface->textureID = device->CreateTextureID();
        surface->width = surface->height = 16;
        surface->depth = 1;
        surface->dim = dimension;
        surface->samples = samples;
        surface->flags = flags;
        if ((flags & 0x40) == 0)
            surface->texture = 1000 + uint32_t(surfaces.size());
        surface->formatRow = color ? 3 : 0;
        surface->referenceCount = new std::atomic<int32_t>(1);
        surfaces.push_back(surface);
        return surface;
    }
    static RenderTargetSetup Setup(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t face = -1)
    {
        RenderTargetSetup setup = MakeBackBufferSetup(color, depth);
        setup.cubemapFace = face;
        setup.depthSlice = -1;
        return setup;
    }
    RenderTargetSetup Back() const
    {
        return MakeBackBufferSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    }

    FakeGl fake;
    std::unique_ptr<GfxDeviceGLES> device;
    std::vector<RenderSurfaceBase*> surfaces;
};

TEST(FramebufferKey, OrderAndEquality)
{
    RenderSurfaceGLES a = {}, b = {}, placeholder = {};
    a.textureID = 5;
    a.texture = 1;
    b.textureID = 6;
    b.renderbuffer = 9;
    placeholder.flags = 0x40;
    placeholder.colorSurface = 1;
    const RenderTargetSetup one = MakeBackBufferSetup(&a, nullptr);
    struct Case
    {
        const char* name;
        RenderTargetSetup setup;
        bool equalToOne;
    };
    RenderTargetSetup face0 = one, face1 = one, mip = one, depth = one, slice = one, empty = one;
    face0.cubemapFace = 0;
    face1.cubemapFace = 1;
    mip.mipLevel = 1;
    depth.depth = &b;
    slice.depthSlice = 2;
    empty.color[0] = &placeholder;
    const Case cases[] = {
        {"same", one, true},     {"cube face", face0, false}, {"mip", mip, false},
        {"depth", depth, false}, {"slice", slice, false},     {"placeholder colour", empty, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.equalToOne, MakeFramebufferKey(c.setup) == MakeFramebufferKey(one)) << c.name;
    EXPECT_FALSE(MakeFramebufferKey(face0) == MakeFramebufferKey(face1));
    EXPECT_TRUE(MakeFramebufferKey(face0) < MakeFramebufferKey(face1));
    // One placeholder colour keys as no colour at all.
    EXPECT_EQ(0u, MakeFramebufferKey(empty).colorCount);
    EXPECT_TRUE(MakeFramebufferKey(depth).NamesRenderbuffer(9));
    EXPECT_TRUE(MakeFramebufferKey(depth).NamesTexture(5));
    EXPECT_FALSE(MakeFramebufferKey(one).NamesTexture(6));
}

TEST(GlesContextRegistry, ASurfaceForgottenInOtherContextsIsQueuedThereAndLeavesTheirSetups)
{
    GlesContextRegistry registry;
    GlesContext& first = registry.MakeCurrent(10);
    GlesContext& second = registry.MakeCurrent(20);
    EXPECT_EQ(&first, registry.GetMain());
    RenderSurfaceGLES gone = {}, kept = {};
    gone.textureID = 5;
    gone.texture = 1;
    gone.renderbuffer = 7;
    gone.stencilRenderbuffer = 8;
    kept.textureID = 6;
    kept.texture = 2;
    RenderTargetSetup both = MakeBackBufferSetup(&gone, nullptr);
    both.color[1] = &kept;
    both.colorCount = 2;
    for (GlesContext* context : {&first, &second})
    {
        context->requested = context->bound = both;
        context->requestedValid = context->boundValid = true;
    }
    // The second context is current: only the first queues the names and loses the surface.
    registry.ForgetSurfaceInOtherContexts(gone);
    EXPECT_EQ(std::vector<uint32_t>{5}, first.pendingTextureDeletes);
    EXPECT_EQ((std::vector<uint32_t>{7, 8}), first.pendingRenderbufferDeletes);
    EXPECT_EQ(1, first.requested.colorCount);
    EXPECT_EQ(&kept, first.requested.color[0]);
    EXPECT_EQ(nullptr, first.requested.color[1]);
    EXPECT_FALSE(first.requestedValid);
    EXPECT_FALSE(first.boundValid);
    EXPECT_TRUE(second.pendingTextureDeletes.empty());
    EXPECT_EQ(2, second.requested.colorCount);
    EXPECT_TRUE(second.requestedValid);

    // After a reset the next MakeCurrent looks the context up again and finds the same entry.
    first.framebuffers[MakeFramebufferKey(both)] = GlesFramebuffer{3, 10};
    registry.ResetAll();
    EXPECT_TRUE(first.framebuffers.empty());
    EXPECT_EQ(nullptr, registry.GetCurrentContext());
    EXPECT_EQ(&second, &registry.MakeCurrent(20));
}

TEST_F(GlesContextTest, FramebuffersPerAttachmentSet)
{
    RenderSurfaceGLES* cube = Surface(true, kTexDimCube);
    RenderSurfaceGLES* depth = Surface(false);
    struct Case
    {
        const char* name;
        RenderTargetSetup setup;
        size_t newFramebuffers;
    };
    const Case cases[] = {
        {"face 0", Setup(cube, depth, 0), 1},
        {"face 1", Setup(cube, depth, 1), 1},
        {"face 0 again", Setup(cube, depth, 0), 0},
        {"face 1 without depth", Setup(cube, nullptr, 1), 1},
    };
    for (const Case& c : cases)
    {
        fake.Clear();
        device->SetRenderTargets(c.setup);
        EXPECT_EQ(c.newFramebuffers, fake.Count("glGenFramebuffers")) << c.name;
    }
    // Face targets of a cube, in the order of the faces.
    fake.Clear();
    device->SetRenderTargets(Setup(cube, nullptr, 5));
    const std::vector<FakeGl::Call> attaches = fake.CallsOf("glFramebufferTexture2D");
    ASSERT_EQ(1u, attaches.size());
    EXPECT_EQ(double(GL_TEXTURE_CUBE_MAP_POSITIVE_X + 5), attaches[0].args[2]);
}

TEST_F(GlesContextTest, AnIdenticalSetupMakesNoGLCallAndStaysPending)
{
    RenderSurfaceGLES* color = Surface(true);
    device->SetRenderTargets(Setup(color, nullptr));
    EXPECT_TRUE(device->GetCurrentContext().pending);
    fake.Clear();
    device->SetRenderTargets(Setup(color, nullptr));
    EXPECT_TRUE(fake.calls.empty()) << fake.Names()[0];
    EXPECT_TRUE(device->GetCurrentContext().pending);
    // Binding waits for the draw, clear or read.
    EXPECT_EQ(0u, fake.Count("glBindFramebuffer"));
    device->ApplyPending();
    EXPECT_FALSE(device->GetCurrentContext().pending);
    EXPECT_EQ(2u, fake.Count("glBindFramebuffer")); // for drawing and for reading
}

TEST_F(GlesContextTest, APlaceholderColourGetsOneNoneDrawBufferWhereES2ShadersAreNeeded)
{
    GetGlesCaps().needsES2CompatibleShaders = true;
    RenderSurfaceGLES* placeholder = Surface(true, kTexDim2D, 1, 0x40);
    RenderSurfaceGLES* depth = Surface(false);
    device->SetRenderTargets(Setup(placeholder, depth));
    const std::vector<FakeGl::Call> drawBuffers = fake.CallsOf("glDrawBuffers");
    ASSERT_EQ(1u, drawBuffers.size());
    EXPECT_EQ(1.0, drawBuffers[0].args[0]);
    const auto* buffers = reinterpret_cast<const GLenum*>(uintptr_t(drawBuffers[0].args[1]));
    EXPECT_EQ(GLenum(GL_NONE), buffers[0]);
    // No colour attachment at all; the depth texture is attached.
    for (const FakeGl::Call& call : fake.CallsOf("glFramebufferTexture2D"))
        EXPECT_EQ(double(GL_DEPTH_ATTACHMENT), call.args[1]);
    EXPECT_EQ(1u, fake.Count("glFramebufferTexture2D"));
}

TEST_F(GlesContextTest, MultisampledTexturesRenderDirectlyWhereTheContextOffersIt)
{
    GetGlesCaps().hasMSAARenderToTexture = true;
    device->GetApi().gl.glFramebufferTexture2DMultisample =
        reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC>(
            fake.FunctionFor("glFramebufferTexture2DMultisampleEXT"));
    RenderSurfaceGLES* color = Surface(true, kTexDim2D, 4);
    device->SetRenderTargets(Setup(color, nullptr));
    const std::vector<FakeGl::Call> attaches = fake.CallsOf("glFramebufferTexture2DMultisampleEXT");
    ASSERT_EQ(1u, attaches.size());
    EXPECT_EQ(4.0, attaches[0].args[5]);
    EXPECT_EQ(0u, fake.Count("glFramebufferTexture2D"));
}

TEST_F(GlesContextTest, LoadAndStoreActions)
{
    RenderSurfaceGLES* color = Surface(true);
    RenderSurfaceGLES* depth = Surface(false);
    const float black[4] = {0, 0, 0, 1};
    struct Case
    {
        const char* name;
        bool tileBased, adreno, fullClear;
        size_t clears, invalidations;
    };
    const Case cases[] = {
        {"tile-based load clear", true, false, false, 1, 0},
        {"tile-based full clear covers the load clear", true, false, true, 1, 0},
        {"not tile-based: no load clear", false, false, false, 0, 0},
        {"Adreno invalidates first", true, true, false, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGlesCaps().isTileBased = c.tileBased;
        GetGlesCaps().isAdrenoES = c.adreno;
        GetGlesCaps().discardContentsClears = true;
        device->SetRenderTargets(Back());
        device->ApplyPending();
        device->DiscardContents(color);
        device->DiscardContents(depth);
        fake.Clear();
        device->SetRenderTargets(Setup(color, depth));
        EXPECT_EQ(0u, fake.Count("glClear"));
        if (c.fullClear)
            device->Clear(kGfxClearAll, black, 1.0f, 0);
        else
            device->ApplyPending();
        EXPECT_EQ(c.clears, fake.Count("glClear"));
        EXPECT_EQ(c.invalidations, fake.Count("glInvalidateFramebuffer"));
    }
    // Discarded while bound: invalidated together when the target is left.
    device->DiscardContents(color);
    device->DiscardContents(depth);
    fake.Clear();
    device->SetRenderTargets(Back());
    const std::vector<FakeGl::Call> invalidations = fake.CallsOf("glInvalidateFramebuffer");
    ASSERT_EQ(1u, invalidations.size());
    EXPECT_EQ(3.0, invalidations[0].args[1]);
    EXPECT_EQ(0, color->storeAction);
    EXPECT_EQ(0, depth->storeAction);
}

TEST_F(GlesContextTest, EndFrameInvalidatesTheBackBuffersDepthOnlyWhenItIsBound)
{
    RenderSurfaceGLES* color = Surface(true);
    struct Case
    {
        const char* name;
        bool backBound;
        size_t invalidations;
    };
    const Case cases[] = {{"render texture bound", false, 0}, {"back buffer bound", true, 1}};
    for (const Case& c : cases)
    {
        device->SetRenderTargets(c.backBound ? Back() : Setup(color, nullptr));
        device->ApplyPending();
        fake.Clear();
        device->EndFrame();
        EXPECT_EQ(c.invalidations, fake.Count("glInvalidateFramebuffer")) << c.name;
        if (c.invalidations != 0) // depth and stencil
        {
            EXPECT_EQ(2.0, fake.CallsOf("glInvalidateFramebuffer")[0].args[1]);
        }
        device->BeginFrame();
    }
}

TEST_F(GlesContextTest, DestroyingTargetsRepairsTheRequestedAndBoundSetups)
{
    RenderSurfaceGLES* requested = Surface(true);
    RenderSurfaceGLES* other = Surface(true);
    device->SetRenderTargets(Setup(other, nullptr));
    device->ApplyPending();
    device->SetRenderTargets(Setup(requested, nullptr));
    // Neither requested nor bound: only its framebuffer goes.
    RenderSurfaceGLES* idle = Surface(true);
    device->SetRenderTargets(Setup(idle, nullptr));
    device->SetRenderTargets(Setup(requested, nullptr));
    fake.Clear();
    RenderSurfaceBase* gone = idle;
    surfaces.erase(std::find(surfaces.begin(), surfaces.end(), gone));
    device->DestroyRenderSurface(gone);
    EXPECT_EQ(1u, fake.Count("glDeleteFramebuffers"));
    EXPECT_EQ(requested, device->GetActiveRenderColorSurface(0));
    // The bound one goes: the requested one is bound at once.
    fake.Clear();
    gone = other;
    surfaces.erase(std::find(surfaces.begin(), surfaces.end(), gone));
    device->DestroyRenderSurface(gone);
    EXPECT_FALSE(device->GetCurrentContext().pending);
    EXPECT_EQ(requested, device->GetCurrentContext().bound.color[0]);
    // The requested one goes: the back buffer takes over.
    gone = requested;
    surfaces.erase(std::find(surfaces.begin(), surfaces.end(), gone));
    device->DestroyRenderSurface(gone);
    EXPECT_EQ(device->GetBackBufferColorSurface(), device->GetActiveRenderColorSurface(0));
    EXPECT_EQ(device->GetBackBufferColorSurface(), device->GetCurrentContext().bound.color[0]);
}
TEST_F(GlesContextTest, DepthWithoutPackedStencilGetsAStencilRenderbufferOfItsOwn)
{
    struct Case
    {
        const char* name;
        bool packed;
        size_t renderbuffers;
    };
    const Case cases[] = {{"packed depth-stencil", true, 1}, {"separate stencil", false, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGlesCaps().hasPackedDepthStencil = c.packed;
        GetGlesCaps().maxSamples = 4;
        fake.Clear();
        RenderSurfaceBase* depth = device->CreateRenderDepthSurface(0, 16, 16, 8, kTexDim2D, 2, 0);
        ASSERT_EQ(0u, depth->flags & kSurfaceCreateFailed);
        EXPECT_EQ(4, depth->samples); // clamped to what the device offers
        EXPECT_EQ(c.renderbuffers, fake.Count("glGenRenderbuffers"));
        auto* gles = static_cast<RenderSurfaceGLES*>(depth);
        EXPECT_EQ(!c.packed, gles->stencilRenderbuffer != 0);
        // Attached to the depth and the stencil points apart.
        RenderSurfaceGLES* color = Surface(true);
        fake.Clear();
        device->SetRenderTargets(Setup(color, depth));
        size_t stencilAttachments = 0;
        for (const FakeGl::Call& call : fake.CallsOf("glFramebufferRenderbuffer"))
            stencilAttachments += call.args[1] == double(GL_STENCIL_ATTACHMENT) ? 1 : 0;
        EXPECT_EQ(c.packed ? 0u : 1u, stencilAttachments);
        device->SetRenderTargets(Back());
        fake.Clear();
        device->DestroyRenderSurface(depth);
        EXPECT_EQ(c.packed ? 1u : 2u, fake.Count("glDeleteRenderbuffers"));
    }
}
TEST_F(GlesContextTest, EachContextHasItsOwnVertexArrayAndHandleOneIsTheMainContext)
{
    GetGlesCaps().isES31OrDesktop = true;
    GlesApi& api = device->GetApi();
    GlesContext* main = &device->GetCurrentContext();
    const uint64_t mainHandle = api.GetCurrentContextHandle();
    const uint32_t mainArray = device->GetDefaultVertexArray();
    EXPECT_NE(0u, mainArray);
    EXPECT_EQ(mainArray, device->GetDefaultVertexArray());
    EXPECT_EQ(1u, fake.Count("glGenVertexArrays"));

    device->SetActiveContext(reinterpret_cast<void*>(uintptr_t(0x5000)));
    EXPECT_NE(main, &device->GetCurrentContext());
    EXPECT_EQ(0x5000u, device->GetCurrentContext().handle);
    const uint32_t secondArray = device->GetDefaultVertexArray();
    EXPECT_NE(mainArray, secondArray);

    // Handle 1 names the main context, whatever its native handle.
    device->SetActiveContext(reinterpret_cast<void*>(uintptr_t(kGlesMainContextHandle)));
    EXPECT_EQ(main, &device->GetCurrentContext());
    EXPECT_EQ(mainHandle, api.GetCurrentContextHandle());
    EXPECT_EQ(mainArray, device->GetDefaultVertexArray());

    // A vertex array GL no longer knows (a lost context) is made again.
    fake.goneVertexArrays.insert(mainArray);
    fake.Clear();
    const uint32_t remade = device->GetDefaultVertexArray();
    EXPECT_NE(mainArray, remade);
    EXPECT_EQ(1u, fake.Count("glGenVertexArrays"));
}

TEST_F(GlesContextTest, ReloadingResourcesForgetsTheContextsFramebuffersAndMakesTheRequestedOneAgain)
{
    GetGlesCaps().isES31OrDesktop = true;
    device->GetDefaultVertexArray();
    RenderSurfaceGLES* color = Surface(true);
    RenderSurfaceGLES* other = Surface(true);
    device->SetRenderTargets(Setup(other, nullptr));
    device->SetRenderTargets(Setup(color, nullptr));
    device->ApplyPending();
    ASSERT_EQ(2u, device->GetCurrentContext().framebuffers.size());
    fake.Clear();
    device->ReloadResources();
    // The lost context's framebuffers are dropped without GL calls; its vertex array is deleted.
    EXPECT_EQ(0u, fake.Count("glDeleteFramebuffers"));
    EXPECT_EQ(1u, fake.Count("glDeleteVertexArrays"));
    EXPECT_EQ(1u, device->GetCurrentContext().framebuffers.size());
    EXPECT_EQ(1u, fake.Count("glGenFramebuffers"));
    device->ApplyPending();
    EXPECT_FALSE(device->GetCurrentContext().pending);
    EXPECT_EQ(color, device->GetCurrentContext().bound.color[0]);
    EXPECT_EQ(device->GetCurrentContext().framebuffers.begin()->second, device->GetCurrentContext().boundFramebuffer);
}

TEST_F(GlesContextTest, PlaceholderAndNativeSurfaces)
{
    GetGlesCaps().maxSamples = 4;
    // A placeholder colour: no GL storage, keyed as no colour, nothing deleted when it goes.
    RenderSurfaceGLES* placeholder = device->CreatePlaceholderSurfaceGLES(true, {16, 16, 1, 1, false});
    EXPECT_TRUE(IsPlaceholderSurface(placeholder));
    EXPECT_EQ(16, placeholder->width);
    EXPECT_EQ(1, placeholder->referenceCount->load());
    RenderSurfaceGLES* depth = Surface(false);
    EXPECT_EQ(0u, MakeFramebufferKey(Setup(placeholder, depth)).colorCount);
    fake.Clear();
    RenderSurfaceBase* gone = placeholder;
    device->DestroyRenderSurface(gone);
    EXPECT_EQ(0u, fake.Count("glDeleteTextures") + fake.Count("glDeleteRenderbuffers"));

    // A GL texture made outside the device, drawn into as a render surface.
    EXPECT_EQ(0u, device->RegisterNativeSurfaceTexture(nullptr, 0, {32, 16, 1, 1, false}));
    const TextureID texture = device->RegisterNativeSurfaceTexture(nullptr, 77, {32, 16, 1, 1, false});
    ASSERT_NE(0u, texture);
    const TextureRecordGLES* record = device->FindTextureRecord(texture);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(77u, record->name);
    EXPECT_EQ(32, record->width);
    EXPECT_EQ(16, record->height);
    RenderSurfaceGLES* native = device->CreateSurfaceFromNativeFormatGLES(nullptr, true, kTexDim2D, texture, 0,
                                                                          GL_RGB565, 0, {32, 16, 1, 8, false});
    surfaces.push_back(native);
    EXPECT_EQ(77u, native->texture);
    EXPECT_EQ(GlesTranslate::FindFormatRow(GL_RGB565), native->formatRow);
    EXPECT_EQ(4, native->samples); // clamped to what the device offers
    native->samples = 1;
    fake.Clear();
    device->SetRenderTargets(Setup(native, nullptr));
    const std::vector<FakeGl::Call> attaches = fake.CallsOf("glFramebufferTexture2D");
    ASSERT_EQ(1u, attaches.size());
    EXPECT_EQ(77.0, attaches[0].args[3]);

    // A renderbuffer made outside the device.
    RenderSurfaceGLES* buffer =
        device->CreateSurfaceFromNativeGLES(nullptr, true, kTexDim2D, 0, 55, 3, 0, {32, 16, 1, 1, false});
    surfaces.push_back(buffer);
    fake.Clear();
    device->SetRenderTargets(Setup(buffer, nullptr));
    bool attachedRenderbuffer = false;
    for (const FakeGl::Call& call : fake.CallsOf("glFramebufferRenderbuffer"))
        attachedRenderbuffer = attachedRenderbuffer || call.args[3] == 55.0;
    EXPECT_TRUE(attachedRenderbuffer);

    // Flag 0x40 asks for a placeholder, whatever names come with it.
    RenderSurfaceGLES* asked =
        device->CreateSurfaceFromNativeGLES(nullptr, false, kTexDim2D, texture, 55, 3, 0x40, {8, 8, 1, 1, true});
    surfaces.push_back(asked);
    EXPECT_TRUE((asked->flags & 0x40) != 0);
    EXPECT_EQ(0u, asked->renderbuffer);
    EXPECT_EQ(1, asked->backBuffer);
    device->SetRenderTargets(Back());
}

class GlesContextES2Test : public GlesContextTest
{
protected:
    int32_t Level() const override { return kGlesLevelES2; }
};

// ES 2 has no combined depth-stencil attachment point: a packed buffer goes to both points, as a
// renderbuffer and as a texture (the combined point fails the attach, leaving no depth test).
TEST_F(GlesContextES2Test, PackedDepthStencilIsAttachedToTheDepthAndTheStencilPointsApart)
{
    GetGlesCaps().hasPackedDepthStencil = true;
    GetGlesCaps().maxSamples = 4;
    RenderSurfaceBase* renderbuffer = device->CreateRenderDepthSurface(0, 16, 16, 8, kTexDim2D, 2, 0);
    ASSERT_EQ(0u, renderbuffer->flags & kSurfaceCreateFailed);
    ASSERT_NE(0u, static_cast<RenderSurfaceGLES*>(renderbuffer)->renderbuffer);
    RenderSurfaceGLES* texture = Surface(false);
    texture->formatRow = 31; // depth 24, stencil 8
    struct Case
    {
        const char* name;
        RenderSurfaceBase* depth;
        const char* call;
    };
    const Case cases[] = {{"a renderbuffer", renderbuffer, "glFramebufferRenderbuffer"},
                          {"a texture", texture, "glFramebufferTexture2D"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderSurfaceGLES* color = Surface(true);
        fake.Clear();
        device->SetRenderTargets(Setup(color, c.depth));
        std::vector<double> points;
        for (const FakeGl::Call& call : fake.CallsOf(c.call))
            if (call.args[1] != double(GL_COLOR_ATTACHMENT0))
                points.push_back(call.args[1]);
        EXPECT_EQ((std::vector<double>{double(GL_DEPTH_ATTACHMENT), double(GL_STENCIL_ATTACHMENT)}), points);
        device->SetRenderTargets(Back());
    }
    device->DestroyRenderSurface(renderbuffer);
}

TEST_F(GlesContextES2Test, MultisampledTargetsResolveThroughTheAppleResolve)
{
    ASSERT_EQ(kGlesLevelES2, device->GetDeviceLevel());
    GetGraphicsCaps().hasMultiSample = true;
    GlesCaps& gles = GetGlesCaps();
    gles.hasMSAARenderToTexture = false;
    gles.hasBlitFramebuffer = false;
    gles.maxSamples = 4;
    device->GetApi().gl.glResolveMultisampleFramebufferAPPLE =
        reinterpret_cast<PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC>(
            fake.FunctionFor("glResolveMultisampleFramebufferAPPLE"));
    RenderSurfaceBase* source =
        device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 4, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* destination =
        device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 1, kTexDim2D, 0, 0);
    ASSERT_EQ(0u, (source->flags | destination->flags) & kSurfaceCreateFailed);
    surfaces.push_back(static_cast<RenderSurfaceGLES*>(source));
    surfaces.push_back(static_cast<RenderSurfaceGLES*>(destination));
    struct Case
    {
        const char* name;
        int32_t x, y, width, height;
        size_t resolves, copies;
    };
    const Case cases[] = {{"whole surface: one resolve", 0, 0, 16, 16, 1, 0},
                          {"a part: a resolved copy, then a texture copy", 4, 4, 8, 8, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device->SetRenderTargets(Setup(source, nullptr));
        device->ApplyPending();
        fake.Clear();
        device->GrabIntoRenderTexture(destination, c.x, c.y, c.width, c.height);
        EXPECT_EQ(c.resolves, fake.Count("glResolveMultisampleFramebufferAPPLE"));
        EXPECT_EQ(c.copies, fake.Count("glCopyTexSubImage2D"));
        EXPECT_EQ(0u, fake.Count("glBlitFramebuffer"));
    }
    fake.Clear();
    device->ResolveColorSurface(source, destination);
    EXPECT_EQ(1u, fake.Count("glResolveMultisampleFramebufferAPPLE"));
    EXPECT_EQ(0u, fake.Count("glBlitFramebuffer"));
    device->SetRenderTargets(Back());
}
TEST_F(GlesContextTest, RenderSurfacesSetAsTheBackBufferAreDrawnThroughTheirFramebuffer)
{
    RenderSurfaceGLES* color = Surface(true);
    RenderSurfaceGLES* depth = Surface(false);
    fake.Clear();
    device->SetBackBufferColorDepthSurface(color, depth);
    const GlesFramebuffer framebuffer = device->GetCurrentContext().defaultFramebuffer;
    EXPECT_NE(0u, framebuffer.name);
    bool attachedColor = false;
    for (const FakeGl::Call& call : fake.CallsOf("glFramebufferTexture2D"))
        attachedColor = attachedColor || call.args[3] == double(color->texture);
    EXPECT_TRUE(attachedColor);
    EXPECT_EQ(16, device->GetBackBufferColorSurface()->width);
    device->BeginFrame();
    device->ApplyPending();
    EXPECT_EQ(device->GetBackBufferColorSurface(), device->GetCurrentContext().bound.color[0]);
    EXPECT_EQ(framebuffer, device->GetCurrentContext().boundFramebuffer);
    // The frame's end invalidates that framebuffer's depth, by attachment.
    fake.Clear();
    device->EndFrame();
    const std::vector<FakeGl::Call> invalidates = fake.CallsOf("glInvalidateFramebuffer");
    ASSERT_EQ(1u, invalidates.size());
    EXPECT_EQ(2.0, invalidates[0].args[1]);

    // The shell's framebuffer again: the records describe it alone.
    device->SetBackBufferWithFramebuffer({0, device->GetApi().GetCurrentContextHandle()}, 64, 64);
    device->ApplyPending();
    EXPECT_EQ(0u, device->GetCurrentContext().boundFramebuffer.name);
    EXPECT_EQ(0u, device->GetBackBufferColorSurface()->textureID);
}

TEST_F(GlesContextTest, ARegisteredFramebufferIsBoundWithoutANewOneAndOnlyForgottenWithItsSurfaces)
{
    RenderSurfaceGLES* color = Surface(true);
    RenderSurfaceGLES* depth = Surface(false);
    const uint64_t handle = device->GetApi().GetCurrentContextHandle();
    device->RegisterFramebuffer(Setup(color, depth), 77, handle);
    fake.Clear();
    device->SetRenderTargets(Setup(color, depth));
    device->ApplyPending();
    EXPECT_EQ(0u, fake.Count("glGenFramebuffers"));
    EXPECT_EQ((GlesFramebuffer{77, handle}), device->GetCurrentContext().boundFramebuffer);

    // The shell made it and deletes it: destroying a surface it draws forgets it without a GL
    // call on its name, so a framebuffer GL later gives that name is not taken for it.
    device->SetRenderTargets(Back());
    device->ApplyPending();
    fake.Clear();
    surfaces.erase(std::find(surfaces.begin(), surfaces.end(), color));
    RenderSurfaceBase* gone = color;
    device->DestroyRenderSurface(gone);
    EXPECT_EQ(0u, fake.Count("glDeleteFramebuffers"));
    for (const FakeGl::Call& call : fake.CallsOf("glBindFramebuffer"))
        EXPECT_NE(77.0, call.args[1]);
    for (const auto& entry : device->GetCurrentContext().framebuffers)
        EXPECT_NE(77u, entry.second.name);
    EXPECT_TRUE(device->GetCurrentContext().registeredFramebuffers.empty());

    // A framebuffer the device made itself still goes with its surface.
    RenderSurfaceGLES* own = Surface(true);
    device->SetRenderTargets(Setup(own, depth));
    device->ApplyPending();
    device->SetRenderTargets(Back());
    device->ApplyPending();
    fake.Clear();
    surfaces.erase(std::find(surfaces.begin(), surfaces.end(), own));
    gone = own;
    device->DestroyRenderSurface(gone);
    EXPECT_EQ(1u, fake.Count("glDeleteFramebuffers"));
}

TEST_F(GlesContextTest, ANameGLGivesAgainAfterTheShellsFramebufferIsTheDevicesOwn)
{
    RenderSurfaceGLES* shells = Surface(true);
    RenderSurfaceGLES* depth = Surface(false);
    RenderSurfaceGLES* own = Surface(true);
    const uint64_t handle = device->GetApi().GetCurrentContextHandle();
    device->RegisterFramebuffer(Setup(shells, depth), 77, handle);
    // The shell deleted its framebuffer 77 (its pair is not destroyed yet), and GL gives the name
    // to the framebuffer the device makes for another pair.
    fake.nextName = 77;
    device->SetRenderTargets(Setup(own, depth));
    device->ApplyPending();
    ASSERT_EQ((GlesFramebuffer{77, handle}), device->GetCurrentContext().boundFramebuffer);
    device->SetRenderTargets(Back());
    device->ApplyPending();

    // The device's framebuffer goes with its surface, whatever its name; the shell's entry is
    // only forgotten with the shell's surface.
    struct Step
    {
        RenderSurfaceGLES* surface;
        size_t deletes;
    };
    for (const Step& step : {Step{own, 1}, Step{shells, 0}})
    {
        fake.Clear();
        surfaces.erase(std::find(surfaces.begin(), surfaces.end(), step.surface));
        RenderSurfaceBase* gone = step.surface;
        device->DestroyRenderSurface(gone);
        EXPECT_EQ(step.deletes, fake.Count("glDeleteFramebuffers"));
    }
    for (const auto& entry : device->GetCurrentContext().framebuffers)
        EXPECT_NE(77u, entry.second.name);
    EXPECT_TRUE(device->GetCurrentContext().registeredFramebuffers.empty());
}

TEST_F(GlesContextTest, DisplaySurfacesAreUpdatedInPlaceAndLeaveTheShellsObjectsWhenDestroyed)
{
    const size_t liveBefore = device->GetLiveGLObjectCount();
    const uint64_t handle = device->GetApi().GetCurrentContextHandle();
    GlesSurfaceSize size;
    size.width = 320;
    size.height = 240;
    RenderSurfaceGLES* color = device->CreateDisplaySurfaceGLES(nullptr, true, 0, 501, GL_RGBA8, size);
    RenderSurfaceGLES* depth = device->CreateDisplaySurfaceGLES(nullptr, false, 0, 502, GL_DEPTH24_STENCIL8, size);
    RenderSurfaceGLES* texture = device->CreateDisplaySurfaceGLES(nullptr, true, 503, 0, GL_RGBA8, size);
    ASSERT_NE(nullptr, color);
    EXPECT_EQ(501u, color->renderbuffer);
    uint32_t name = 0;
    int32_t dimension = 0;
    ASSERT_TRUE(device->FindTextureName(texture->textureID, name, dimension));
    EXPECT_EQ(503u, name) << "the identifier names the shell's texture";
    EXPECT_EQ(503u, texture->texture);
    device->RegisterFramebuffer(Setup(color, depth), 77, handle);

    // A new size: the same records over the shell's new objects; the old pair's framebuffer is
    // forgotten, not deleted, and the new pair's is the one registered next.
    fake.Clear();
    size.width = 160;
    size.height = 120;
    EXPECT_EQ(color, device->CreateDisplaySurfaceGLES(color, true, 0, 511, GL_RGBA8, size));
    EXPECT_EQ(depth, device->CreateDisplaySurfaceGLES(depth, false, 0, 0, 0, size));
    EXPECT_EQ(texture, device->CreateDisplaySurfaceGLES(texture, true, 513, 0, GL_RGBA8, size));
    EXPECT_EQ(160, color->width);
    EXPECT_EQ(511u, color->renderbuffer);
    EXPECT_TRUE(IsPlaceholderSurface(depth)) << "no depth renderbuffer any more";
    ASSERT_TRUE(device->FindTextureName(texture->textureID, name, dimension));
    EXPECT_EQ(513u, name);
    EXPECT_EQ(0u, fake.Count("glDeleteFramebuffers"));
    EXPECT_EQ(0u, fake.Count("glDeleteRenderbuffers"));
    EXPECT_TRUE(device->GetCurrentContext().framebuffers.empty());
    device->RegisterFramebuffer(Setup(color, depth), 78, handle);
    device->SetRenderTargets(Setup(color, depth));
    device->ApplyPending();
    EXPECT_EQ(0u, fake.Count("glGenFramebuffers"));
    EXPECT_EQ((GlesFramebuffer{78, handle}), device->GetCurrentContext().boundFramebuffer);

    device->SetRenderTargets(Back());
    device->ApplyPending();
    fake.Clear();
    for (RenderSurfaceGLES* surface : {color, depth, texture})
    {
        RenderSurfaceBase* gone = surface;
        device->DestroyRenderSurface(gone);
    }
    EXPECT_EQ(0u, fake.Count("glDeleteFramebuffers"));
    EXPECT_EQ(0u, fake.Count("glDeleteRenderbuffers"));
    EXPECT_EQ(0u, fake.Count("glDeleteTextures"));
    EXPECT_EQ(liveBefore, device->GetLiveGLObjectCount());
}
} // namespace
