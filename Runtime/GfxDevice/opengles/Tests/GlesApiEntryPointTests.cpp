// GlesApi: entry-point loading, extension queries, driver strings, context handle, labels.
#include <algorithm>

#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
bool WasLookedUp(const FakeGl& fake, const std::string& name)
{
    return std::find(fake.extensionLookups.begin(), fake.extensionLookups.end(), name) != fake.extensionLookups.end();
}
} // namespace

TEST_F(FakeGlesTest, NoExtensionsSwitchMakesEveryExtensionAbsent)
{
    fake.extensions = {"GL_EXT_debug_label", "GL_KHR_debug", "GL_EXT_multisampled_render_to_texture",
                       "GL_OES_vertex_array_object"};
    EXPECT_TRUE(api.HasExtension("GL_KHR_debug"));
    {
        ScopedCommandLine commandLine({"-No-Extensions"}); // switches ignore ASCII case
        EXPECT_FALSE(api.HasExtension("GL_KHR_debug"));
        EXPECT_FALSE(api.HasExtension("GL_EXT_debug_label"));

        fake.extensionLookups.clear();
        GlesApi fresh;
        fresh.SetProcLookup(&fake);
        fresh.LoadEntryPoints(kGlesLevelES3);
        // Guarded fallbacks are not even looked up: the platform's lookup answers for any name.
        EXPECT_TRUE(fake.extensionLookups.empty());
        EXPECT_EQ(nullptr, fresh.gl.glFramebufferTexture2DMultisample);
        EXPECT_EQ(nullptr, fresh.gl.glLabelObjectEXT);
        // Core names still come from the process.
        EXPECT_NE(nullptr, fresh.gl.glBindBuffer);
    }
    EXPECT_TRUE(api.HasExtension("GL_KHR_debug"));
}

TEST_F(FakeGlesTest, ES2MatchesOnlyWholeNames)
{
    api.SetLevel(kGlesLevelES2);
    struct Case
    {
        std::vector<std::string> list;
        bool found;
    };
    const Case cases[] = {
        {{"GL_EXT_texture_storage_more"}, false},
        {{"GL_EXT_texture_storage", "GL_OES_a"}, true},
        {{"GL_OES_a", "GL_EXT_texture_storage", "GL_OES_b"}, true},
        {{"GL_OES_a", "GL_EXT_texture_storage"}, true},
        {{"XGL_EXT_texture_storage"}, false},
        {{"GL_EXT_texture_storage_more", "GL_EXT_texture_storage"}, true},
        {{}, false},
    };
    for (const Case& c : cases)
    {
        fake.extensions = c.list;
        EXPECT_EQ(c.found, api.HasExtension("GL_EXT_texture_storage")) << testing::PrintToString(c.list);
    }
    // ES 2 asks the one string, never the indexed list.
    EXPECT_EQ(0u, fake.Count("glGetStringi"));
}

TEST_F(FakeGlesTest, ES3ComparesIndexedNamesExactly)
{
    fake.extensions = {"GL_EXT_texture_storage_more", "GL_OES_a"};
    EXPECT_FALSE(api.HasExtension("GL_EXT_texture_storage"));
    EXPECT_TRUE(api.HasExtension("GL_OES_a"));
    EXPECT_EQ(0u, fake.Count("glGetString"));
}

TEST_F(FakeGlesTest, ExtensionStringOfES3StartsWithABlankAndES2IsTheDriversText)
{
    fake.extensions = {"GL_A", "GL_B"};
    EXPECT_STREQ(" GL_A GL_B", api.GetExtensionString().c_str());
    api.SetLevel(kGlesLevelES2);
    EXPECT_STREQ("GL_A GL_B", api.GetExtensionString().c_str());
}

TEST_F(FakeGlesTest, NullDriverStringsGiveEmptyTextsAndNoExtensions)
{
    fake.extensions = {"GL_A"};
    fake.nullStrings = true;
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_TRUE(api.GetDriverString(kind).empty()) << kind;
    EXPECT_FALSE(api.HasExtension("GL_A"));
    EXPECT_TRUE(api.GetExtensionString().empty() || api.GetExtensionString() == EngineString(" "));
    api.SetLevel(kGlesLevelES2);
    EXPECT_FALSE(api.HasExtension("GL_A"));
    EXPECT_TRUE(api.GetExtensionString().empty());
}

TEST_F(FakeGlesTest, DriverStringsFollowTheKind)
{
    EXPECT_STREQ("Fake Vendor", api.GetDriverString(0).c_str());
    EXPECT_STREQ("Fake Renderer", api.GetDriverString(1).c_str());
    EXPECT_STREQ("OpenGL ES 3.2 Fake", api.GetDriverString(2).c_str());
}

TEST_F(FakeGlesTest, NoContextHandleIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(api.SetCurrentContextHandle(42));
    EXPECT_FALSE(api.SetCurrentContextHandle(0xDEADDEADDEADDEADull));
    EXPECT_EQ(42u, api.GetCurrentContextHandle());
}

TEST_F(FakeGlesTest, ExtMultisampleStorageReplacesTheCoreFunction)
{
    fake.extensions = {"GL_EXT_multisampled_render_to_texture"};
    GlesApi fresh;
    fresh.SetProcLookup(&fake);
    fresh.LoadEntryPoints(kGlesLevelES3);
    EXPECT_EQ(fake.FunctionFor("glRenderbufferStorageMultisampleEXT"),
              reinterpret_cast<void*>(fresh.gl.glRenderbufferStorageMultisample));
    EXPECT_EQ(fake.FunctionFor("glFramebufferTexture2DMultisampleEXT"),
              reinterpret_cast<void*>(fresh.gl.glFramebufferTexture2DMultisample));
}

TEST_F(FakeGlesTest, DebugFunctionsComeFromKhrNamesOnESAndCoreNamesOnDesktop)
{
    fake.extensions = {"GL_KHR_debug"};
    fake.missing = {"glDebugMessageInsert", "glObjectLabel"};
    struct Case
    {
        int32_t level;
        const char* insert;
    };
    const Case cases[] = {{3, "glDebugMessageInsertKHR"}, {7, nullptr}, {0, nullptr}};
    for (const Case& c : cases)
    {
        GlesApi fresh;
        fresh.SetProcLookup(&fake);
        fresh.LoadEntryPoints(c.level);
        const void* expected = c.insert != nullptr ? fake.FunctionFor(c.insert) : nullptr;
        EXPECT_EQ(expected, reinterpret_cast<void*>(fresh.gl.glDebugMessageInsert)) << c.level;
    }
    // Desktop levels take the unsuffixed names through the process lookup.
    fake.missing.clear();
    GlesApi desktop;
    desktop.SetProcLookup(&fake);
    desktop.LoadEntryPoints(7);
    EXPECT_EQ(fake.FunctionFor("glObjectLabel"), reinterpret_cast<void*>(desktop.gl.glObjectLabel));
}

TEST_F(FakeGlesTest, FallbacksFillOnlyEmptySlotsOfAdvertisedExtensions)
{
    fake.missing = {"glBindVertexArray", "glGenQueries", "glDrawBuffers"};
    fake.extensions = {"GL_OES_vertex_array_object", "GL_NV_draw_buffers"};
    GlesApi fresh;
    fresh.SetProcLookup(&fake);
    fresh.LoadEntryPoints(kGlesLevelES3);
    EXPECT_EQ(fake.FunctionFor("glBindVertexArrayOES"), reinterpret_cast<void*>(fresh.gl.glBindVertexArray));
    EXPECT_EQ(fake.FunctionFor("glDrawBuffersNV"), reinterpret_cast<void*>(fresh.gl.glDrawBuffers));
    // No timer-query extension: the slot stays empty, its suffixed name is never asked.
    EXPECT_EQ(nullptr, fresh.gl.glGenQueries);
    EXPECT_FALSE(WasLookedUp(fake, "glGenQueriesEXT"));
    // A filled core slot is kept.
    EXPECT_FALSE(WasLookedUp(fake, "glTexImage3DOES"));
}

TEST_F(FakeGlesTest, LabelsAndDebugMessagesReachGLOnlyWithTheCapability)
{
    GlesCaps& gles = GetGlesCaps();
    fake.extensions = {"GL_KHR_debug", "GL_EXT_debug_label"};
    api.LoadEntryPoints(kGlesLevelES3);
    fake.Clear();
    char label[16] = {};
    int32_t length = 0;
    api.ObjectLabel(7, 3, -1, "tex");
    api.GetObjectLabel(7, 3, 16, &length, label);
    api.DebugMessageInsert("hello");
    EXPECT_TRUE(fake.calls.empty());

    gles.hasDebugLabel = true;
    api.translate.Init(GetGraphicsCaps(), gles, kGlesLevelES3);
    api.ObjectLabel(0, 3, -1, "buffer");
    ASSERT_EQ(1u, fake.Count("glLabelObjectEXT"));
    EXPECT_EQ(double(GL_BUFFER_OBJECT_EXT), fake.CallsOf("glLabelObjectEXT")[0].args[0]);
    api.DebugMessageInsert("hello");
    EXPECT_EQ(0u, fake.Count("glDebugMessageInsertKHR"));

    gles.hasKHRDebug = true;
    api.translate.Init(GetGraphicsCaps(), gles, kGlesLevelES3);
    api.ObjectLabel(0, 3, -1, "buffer");
    ASSERT_EQ(1u, fake.Count("glObjectLabelKHR"));
    EXPECT_EQ(double(GL_BUFFER), fake.CallsOf("glObjectLabelKHR")[0].args[0]);
    api.DebugMessageInsert("hello");
    ASSERT_EQ(1u, fake.Count("glDebugMessageInsertKHR"));
    const std::vector<double> args = fake.CallsOf("glDebugMessageInsertKHR")[0].args;
    EXPECT_EQ(double(GL_DEBUG_SOURCE_APPLICATION), args[0]);
    EXPECT_EQ(double(GL_DEBUG_TYPE_OTHER), args[1]);
    EXPECT_EQ(double(GL_DEBUG_SEVERITY_NOTIFICATION), args[3]);
    EXPECT_EQ(-1.0, args[4]);
}

TEST_F(MesaGlesTest, EveryCoreEntryOfES32IsFoundAndSuffixedNamesAreNotGuessed)
{
    EXPECT_NE(nullptr, api->gl.glBlitFramebuffer);
    EXPECT_NE(nullptr, api->gl.glDrawElementsBaseVertex);
    EXPECT_NE(nullptr, api->gl.glDebugMessageInsert);
    // Mesa advertises no APPLE multisample extension: the slot stays empty although
    // eglGetProcAddress would have answered.
    EXPECT_EQ(nullptr, api->gl.glResolveMultisampleFramebufferAPPLE);
    EXPECT_EQ(api.get(), GetCurrentGlesApi());
    EXPECT_EQ(plat::GLContext::currentContext()->handle(), api->GetCurrentContextHandle());
}
