#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"

#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.memoryManager = true;
    options.memoryManagerShutdown = false;
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

std::shared_ptr<plat::GLContext> s_Context;
bool s_ContextTried = false;
} // namespace

void ResetGlesCaps()
{
    GetGraphicsCaps().ResetToDefaults();
    ResetGraphicsCapsGLES(GetGlesCaps());
}

plat::GLContext* MesaContext()
{
    if (!s_ContextTried)
    {
        s_ContextTried = true;
        s_Context = plat::GLContext::create(3);
    }
    if (s_Context == nullptr || !plat::GLContext::setCurrentContext(s_Context.get()))
        return nullptr;
    return s_Context.get();
}

ScopedCommandLine::ScopedCommandLine(std::vector<std::string> switches)
{
    std::vector<const char*> argv = {"gles_tests"};
    for (const std::string& s : switches)
        argv.push_back(s.c_str());
    SetupCommandLine(int(argv.size()), argv.data());
}

ScopedCommandLine::~ScopedCommandLine()
{
    const char* argv[] = {"gles_tests"};
    SetupCommandLine(1, argv);
}

void FakeGlesTest::SetUp()
{
    ResetGlesCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    GlesCaps& gles = GetGlesCaps();
    gles.level = kGlesLevelES3;
    gles.maxTextureUnits = 8;
    gles.maxVertexAttribs = 15;
    gles.hasSamplerObjects = true;
    gles.hasCopyBuffer = true;
    gles.transferBufferTarget = 2;
    gles.hasUniformBuffer = true;
    gles.maxUniformBufferBindings = 64;
    gles.hasReadDrawFramebuffers = true;
    gles.hasBlitFramebuffer = true;
    gles.hasTextureStorage = true;
    gles.hasTextureBaseLevel = true;
    gles.hasES2Compatibility = true;
    gles.isLevel2Plus = true;
    gles.hasMapBufferRange = true;
    caps.hasMipMaxLevel = true;
    caps.supports3DTextures = true;
    caps.supports2DArrayTextures = true;
    caps.hasMultiSample = true;
    caps.supportsInstancing = true;
    caps.hasSRGBReadWrite = true;
    caps.maxMRTs = 4;
    api.SetProcLookup(&fake);
    api.LoadEntryPoints(kGlesLevelES3);
    api.translate.Init(caps, gles, kGlesLevelES3);
    SetCurrentGlesApi(&api);
    fake.Clear();
}

void FakeGlesTest::TearDown()
{
    ReleaseBufferManagerGLES();
    SetCurrentGlesApi(nullptr);
    ResetGlesCaps();
}

void FakeGlesTest::StartCaching()
{
    api.InitCachedState();
    fake.Clear();
}

void MesaGlesTest::SetUp()
{
    ResetGlesCaps();
    if (MesaContext() == nullptr)
        GTEST_SKIP() << "no surfaceless Mesa context";
    api = std::make_unique<GlesApi>();
    api->Init(kGlesLevelES3);
    api->InitCachedState();
    ASSERT_TRUE(api->CheckErrors("start", __FILE__, __LINE__));
}

void MesaGlesTest::TearDown()
{
    ReleaseBufferManagerGLES();
    api.reset();
    ResetGlesCaps();
}
