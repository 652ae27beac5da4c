#include "Runtime/Assets/Misc/PlayerSettings.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Tests/AssetsTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// Stored values a test changes from the defaults; everything else is the default record.
struct StoredPlayerSettings
{
    int32_t activeColorSpace = 0;
    std::vector<int32_t> stackTraceTypes = std::vector<int32_t>(6, 1);
    int32_t macFullscreenMode = 2;
    float landscapeAspect = 1.0f;
    std::vector<std::pair<int32_t, float>> logos; // (path id, duration)
};

// The record laid out by hand, field by field, with the padding at each align point.
std::vector<uint8_t> PlayerSettingsRecord(bool bigEndian, const StoredPlayerSettings& s = StoredPlayerSettings())
{
    StoredBytes g(bigEndian);
    g.U32(0).U32(0).U32(0).U32(0); // productGUID
    g.Bool(false).Align();         // AndroidProfiler
    g.I32(4).I32(2);               // orientation, target device
    g.Bool(false).Align();         // on-demand resources
    g.I32(60).Align();             // accelerometer
    g.Str("").Str("");             // company, product
    g.Ref();                       // default cursor
    g.F32(0).F32(0);               // hotspot
    // Splash screen.
    g.F32(34.0f / 255.0f).F32(44.0f / 255.0f).F32(54.0f / 255.0f).F32(1.0f);
    g.Bool(true).Bool(true).Align();
    g.F32(1.0f).I32(1).I32(1).I32(0).Align();
    g.F32(1.0f).F32(1.0f).F32(s.landscapeAspect).F32(1.0f);
    g.F32(0).F32(0).F32(1).F32(1).F32(0).F32(0).F32(1).F32(1);
    g.I32(static_cast<int32_t>(s.logos.size()));
    for (const auto& logo : s.logos)
        g.Ref(logo.first, 0).F32(logo.second).Align();
    g.Ref().Ref().Ref();
    g.Ref(); // holographic tracking-loss screen
    g.I32(1024).I32(768).I32(960).I32(600);
    g.I32(0).I32(s.activeColorSpace);
    g.Bool(true).Bool(false).Align();
    g.I32(static_cast<int32_t>(s.stackTraceTypes.size()));
    for (int32_t mode : s.stackTraceTypes)
        g.I32(mode);
    g.I32(-1).I32(-1).I32(-1).I32(0).I32(1);
    g.Bool(true);                                      // HTTP download
    g.Bool(true).Bool(true).Bool(true).Bool(true);     // autorotation
    g.Bool(true).Bool(true).Bool(false).Align();       // OS autorotation, 32-bit, depth
    g.Bool(true).Bool(true);                           // full screen, native resolution
    g.Bool(false).Bool(false).Bool(false).Bool(false); // background, single screen, mute, recording
    g.Bool(true).Bool(true);                           // analytics, player log
    g.Bool(false).Bool(false).Bool(false).Bool(false); // collision meshes, single instance, resizable, reserved
    g.Bool(false).Bool(false);                         // skinning, jobs
    g.Bool(false).Bool(false).Bool(false).Bool(false).Bool(false);
    g.Bool(false).Bool(true).Align(); // visible in background, fullscreen switch
    g.I32(s.macFullscreenMode).I32(1).I32(1).Align();
    g.U32(0).Bool(false).Align();
    g.Bool(false).Align();
    g.Bool(false).Align();
    g.Bool(false).Bool(true).Bool(false).Bool(false).Bool(false).Align();
    g.I32(0).I32(0).I32(1).I32(0).I32(0);
    g.Bool(true).Align();
    g.I32(0).I32(1);
    g.Bool(false).Bool(false).Bool(false).Bool(false).Bool(false).Bool(true).Align();
    g.I32(0);
    g.Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Align(); // aspect ratios
    g.Str("com.Company.ProductName").Str("1.0");
    g.I32(0);                                // preloaded assets
    g.I32(0).Bool(true).Bool(false).Align(); // metro, pause on loss, kinect reservation
    g.Bool(false).Align().Align();           // protect graphics memory
    g.Str("").Str("").Str("");
    g.Bool(false); // cloud enabled: no padding after the last field
    return g.bytes;
}

struct PlayerSettingsScope
{
    PlayerSettingsScope() : settings(NewObject<PlayerSettings>()) {}
    ~PlayerSettingsScope() { Object::Destroy(settings); }
    PlayerSettings* operator->() const { return settings; }
    PlayerSettings* settings;
};

TEST(PlayerSettings, FreshObjectStreamsTheDefaultsInBothByteOrders)
{
    PlayerSettingsScope fresh;
    const std::vector<uint8_t> little = PlayerSettingsRecord(false);
    const std::vector<uint8_t> written = WriteBytes(*fresh.settings);
    EXPECT_EQ(FirstDifference(written, little), -1)
        << written.size() << " bytes written, " << little.size() << " expected";

    // The other byte order, read over a record whose fields were all changed, writes the defaults
    // again: every field was read from its place.
    PlayerSettingsScope changed;
    changed->m_CompanyName = "Somebody";
    changed->m_DefaultScreenWidth = 1;
    changed->m_StackTraceTypes = {2, 2};
    changed->m_BundleIdentifier = "x";
    changed->m_SplashScreenSettings.m_SplashScreenBackgroundColor = ColorRGBAf(1, 1, 1, 1);
    changed->m_WiiUAllowScreenCapture = false;
    changed->m_XboxOneLoggingLevel = 7;
    changed->m_SupportedAspectRatios.m_Others = false;
    changed->m_CloudEnabled = true;
    ASSERT_TRUE(ReadBytes(*changed.settings, PlayerSettingsRecord(true), true));
    EXPECT_EQ(FirstDifference(WriteBytes(*changed.settings), little), -1);
    EXPECT_EQ(changed->m_BundleIdentifier, "com.Company.ProductName");
    EXPECT_EQ(changed->m_BundleVersion, "1.0");
    EXPECT_EQ(changed->m_StackTraceTypes, std::vector<int32_t>(6, 1));
}

TEST(PlayerSettings, StoredValuesOutOfShapeAreCorrectedOnLoad)
{
    struct Case
    {
        const char* title;
        StoredPlayerSettings stored;
        int32_t colorSpace;
        std::vector<int32_t> stackTraces;
    };
    StoredPlayerSettings colour5;
    colour5.activeColorSpace = 5;
    StoredPlayerSettings colourNegative;
    colourNegative.activeColorSpace = -3;
    StoredPlayerSettings four;
    four.stackTraceTypes = {0, 2, 0, 2};
    StoredPlayerSettings eight;
    eight.stackTraceTypes = {0, 2, 0, 2, 0, 2, 0, 0};
    const Case cases[] = {
        {"colour space 5 reads 1", colour5, 1, std::vector<int32_t>(6, 1)},
        {"colour space -3 reads 0", colourNegative, 0, std::vector<int32_t>(6, 1)},
        {"four stack-trace entries get two of 1", four, 0, {0, 2, 0, 2, 1, 1}},
        {"eight stack-trace entries are cut to six", eight, 0, {0, 2, 0, 2, 0, 2}},
    };
    for (const Case& c : cases)
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(std::string(c.title) + (swapped ? " (swapped)" : ""));
            PlayerSettingsScope read;
            ASSERT_TRUE(ReadBytes(*read.settings, PlayerSettingsRecord(swapped, c.stored), swapped));
            read->CheckConsistency();
            EXPECT_EQ(read->GetColorSpace(), c.colorSpace);
            EXPECT_EQ(read->m_StackTraceTypes, c.stackTraces);
        }
}

TEST(PlayerSettings, MacFullscreenModeZeroBecomesOneInEveryTransferKind)
{
    StoredPlayerSettings zero;
    zero.macFullscreenMode = 0;
    const std::vector<uint8_t> little = PlayerSettingsRecord(false, zero);
    struct Kind
    {
        const char* name;
        std::function<void(PlayerSettings&)> run;
    };
    const Kind kinds[] = {
        {"binary read", [&](PlayerSettings& s) { EXPECT_TRUE(ReadBytes(s, little, false)); }},
        {"swapped binary read",
         [&](PlayerSettings& s) { EXPECT_TRUE(ReadBytes(s, PlayerSettingsRecord(true, zero), true)); }},
        {"type-tree read",
         [&](PlayerSettings& s) {
             PlayerSettingsScope source;
             EXPECT_TRUE(ReadThroughTree(s, TreeOf(*source.settings), little));
         }},
        {"binary write",
         [&](PlayerSettings& s) {
             s.m_MacFullscreenMode = 0;
             EXPECT_EQ(FirstDifference(WriteBytes(s), little), -1); // written as it was
         }},
        {"type-tree generation",
         [&](PlayerSettings& s) {
             s.m_MacFullscreenMode = 0;
             TreeOf(s);
         }},
        {"reference remapping",
         [&](PlayerSettings& s) {
             s.m_MacFullscreenMode = 0;
             RemapReferences(s);
         }},
    };
    for (const Kind& kind : kinds)
    {
        PlayerSettingsScope settings;
        kind.run(*settings.settings);
        EXPECT_EQ(settings->m_MacFullscreenMode, 1) << kind.name;
    }
}

TEST(PlayerSettings, OldFieldNamesFillTheCurrentFieldsThroughATypeTreeRead)
{
    struct Case
    {
        const char* oldName;
        const char* current;
        std::function<void(PlayerSettings&)> set;
        std::function<bool(const PlayerSettings&)> isSet;
    };
    const Case cases[] = {
        {"defaultWebScreenWidth", "defaultScreenWidthWeb", [](PlayerSettings& s) { s.m_DefaultScreenWidthWeb = 1280; },
         [](const PlayerSettings& s) { return s.m_DefaultScreenWidthWeb == 1280; }},
        {"defaultWebScreenHeight", "defaultScreenHeightWeb",
         [](PlayerSettings& s) { s.m_DefaultScreenHeightWeb = 720; },
         [](const PlayerSettings& s) { return s.m_DefaultScreenHeightWeb == 720; }},
        {"iPhoneBundleIdentifier", "bundleIdentifier", [](PlayerSettings& s) { s.m_BundleIdentifier = "com.old.id"; },
         [](const PlayerSettings& s) { return s.m_BundleIdentifier == "com.old.id"; }},
        {"iPhoneBundleVersion", "bundleVersion", [](PlayerSettings& s) { s.m_BundleVersion = "2.5"; },
         [](const PlayerSettings& s) { return s.m_BundleVersion == "2.5"; }},
        {"enableHWStatistics", "submitAnalytics", [](PlayerSettings& s) { s.m_SubmitAnalytics = false; },
         [](const PlayerSettings& s) { return !s.GetSubmitAnalytics(); }},
        {"singlePassStereoRendering", "m_StereoRenderingPath", [](PlayerSettings& s) { s.m_StereoRenderingPath = 2; },
         [](const PlayerSettings& s) { return s.m_StereoRenderingPath == 2; }},
        {"Override IPod Music", "muteOtherAudioSources", [](PlayerSettings& s) { s.m_MuteOtherAudioSources = true; },
         [](const PlayerSettings& s) { return s.m_MuteOtherAudioSources; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.oldName);
        PlayerSettingsScope source;
        c.set(*source.settings);
        TypeTree stored = TreeOf(*source.settings);
        const TypeTreeIterator field = stored.Root().FindByPath(c.current);
        ASSERT_FALSE(field.IsNull());
        stored.SetName(field, c.oldName);
        PlayerSettingsScope read;
        ASSERT_TRUE(ReadThroughTree(*read.settings, stored, WriteBytes(*source.settings)));
        EXPECT_TRUE(c.isSet(*read.settings));
        // The fields after it were found too.
        EXPECT_EQ(read->m_BundleVersion, source->m_BundleVersion);
    }
}

TEST(PlayerSettings, AutoRotationByOrientationIndex)
{
    PlayerSettingsScope settings;
    // Readers of the colour space see -1 until the manager is in the table.
    EXPECT_EQ(GetActiveColorSpace(), -1);
    settings->m_ActiveColorSpace = 1;
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings.settings);
    EXPECT_EQ(GetActiveColorSpace(), 1);
    EXPECT_EQ(GetPlayerSettings(), settings.settings);

    settings->m_AllowedAutorotate[0] = false;
    settings->m_AllowedAutorotate[2] = false;
    LogRecorder log;
    const bool expected[4] = {false, true, false, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(settings->GetAutoRotationAllowed(i), expected[i]) << i;
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(settings->GetAutoRotationAllowed(4));
    EXPECT_FALSE(settings->GetAutoRotationAllowed(-1));
    EXPECT_EQ(log.Count(kLogTypeError, "orientation out of range"), 2u);
    EXPECT_EQ(log.lines.size(), 2u);
}

// Recording hooks for the cursor and the graphics device.
struct CursorRecorder
{
    static inline bool device = false;
    static inline std::vector<std::pair<int32_t, Vector2f>> calls;
    static bool HasDevice() { return device; }
    static void SetCursor(Object* texture, const Vector2f& hotspot)
    {
        calls.push_back({texture->GetInstanceID(), hotspot});
    }

    CursorRecorder() : installed(GetPlayerSettingsHooks())
    {
        calls.clear();
        PlayerSettingsHooks hooks;
        hooks.hasGraphicsDevice = &HasDevice;
        hooks.setCursor = &SetCursor;
        SetPlayerSettingsHooks(hooks);
    }
    ~CursorRecorder() { SetPlayerSettingsHooks(installed); }
    PlayerSettingsHooks installed; // the start-up's, back after the test
};

TEST(PlayerSettings, AwakeSetsStackTraceModesAndTheCursorOnlyInPlayerLoadsWithADevice)
{
    StackTraceLogType before[6];
    for (int type = 0; type < 6; ++type)
        before[type] = GetStackTraceLogType(static_cast<LogType>(type));

    CursorRecorder recorder;
    TestTexture2D* texture = NewObject<TestTexture2D>();
    PlayerSettingsScope plain; // a reference that is no texture
    struct Case
    {
        int32_t mode;
        bool device;
        int32_t cursor; // instance id the default cursor references
        bool expectCursor;
    };
    const Case cases[] = {
        {1, true, texture->GetInstanceID(), true},   {2, true, texture->GetInstanceID(), true},
        {3, true, texture->GetInstanceID(), false},  {0, true, texture->GetInstanceID(), false},
        {1, false, texture->GetInstanceID(), false}, {2, true, 0, false},
        {2, true, plain->GetInstanceID(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " device " << c.device << " cursor " << c.cursor);
        CursorRecorder::calls.clear();
        CursorRecorder::device = c.device;
        PlayerSettingsScope settings;
        settings->m_DefaultCursor = PPtr<Object>(c.cursor);
        settings->m_CursorHotspot = Vector2f(3.0f, 4.0f);
        settings->m_StackTraceTypes = {0, 2, 1, 0, 2}; // five: brought to six first
        settings->AwakeAfterLoad(c.mode);
        ASSERT_EQ(CursorRecorder::calls.size(), c.expectCursor ? 1u : 0u);
        if (c.expectCursor)
        {
            EXPECT_EQ(CursorRecorder::calls[0].first, texture->GetInstanceID());
            EXPECT_EQ(CursorRecorder::calls[0].second.x, 3.0f);
            EXPECT_EQ(CursorRecorder::calls[0].second.y, 4.0f);
        }
        const StackTraceLogType expected[6] = {kStackTraceLogNone, kStackTraceLogFull, kStackTraceLogScriptOnly,
                                               kStackTraceLogNone, kStackTraceLogFull, kStackTraceLogScriptOnly};
        for (int type = 0; type < 6; ++type)
            EXPECT_EQ(GetStackTraceLogType(static_cast<LogType>(type)), expected[type]) << type;
    }
    Object::Destroy(texture);
    for (int type = 0; type < 6; ++type)
        SetStackTraceLogType(static_cast<LogType>(type), before[type]);
}

TEST(PlayerSettings, ResetKeepsNamesAndBringsTheStackTraceListToSix)
{
    PlayerSettingsScope settings;
    settings->m_ProductName = "Game";
    settings->m_DefaultScreenWidth = 5;
    settings->m_MacFullscreenMode = 3;
    settings->m_StackTraceTypes = {2, 0};
    settings->ResetToDefaults();
    EXPECT_EQ(settings->GetProductName(), "Game");
    EXPECT_EQ(settings->m_DefaultScreenWidth, 1024);
    EXPECT_EQ(settings->m_MacFullscreenMode, 2);
    EXPECT_EQ(settings->m_StackTraceTypes, (std::vector<int32_t>{2, 0, 1, 1, 1, 1}));
}

// ---- Splash-screen settings ------------------------------------------------------------------------

TEST(SplashScreenSettings, NegativeAspectReadsZeroInEveryTransferKind)
{
    for (float stored : {-0.5f, 0.75f})
    {
        const float expected = stored < 0.0f ? 0.0f : stored;
        StoredPlayerSettings s;
        s.landscapeAspect = stored;
        const std::vector<uint8_t> little = PlayerSettingsRecord(false, s);
        const std::function<void(PlayerSettings&)> kinds[] = {
            [&](PlayerSettings& p) { EXPECT_TRUE(ReadBytes(p, little, false)); },
            [&](PlayerSettings& p) { EXPECT_TRUE(ReadBytes(p, PlayerSettingsRecord(true, s), true)); },
            [&](PlayerSettings& p) {
                PlayerSettingsScope source;
                EXPECT_TRUE(ReadThroughTree(p, TreeOf(*source.settings), little));
            },
            [&](PlayerSettings& p) {
                p.m_SplashScreenSettings.m_SplashScreenBackgroundLandscapeAspect = stored;
                WriteBytes(p);
            },
            [&](PlayerSettings& p) {
                p.m_SplashScreenSettings.m_SplashScreenBackgroundLandscapeAspect = stored;
                RemapReferences(p);
            },
            [&](PlayerSettings& p) {
                p.m_SplashScreenSettings.m_SplashScreenBackgroundLandscapeAspect = stored;
                TreeOf(p);
            },
        };
        int index = 0;
        for (const auto& kind : kinds)
        {
            PlayerSettingsScope settings;
            kind(*settings.settings);
            EXPECT_EQ(settings->GetSplashScreenSettings().m_SplashScreenBackgroundLandscapeAspect, expected)
                << "kind " << index++ << ", stored " << stored;
        }
    }
}

TEST(SplashScreenSettings, LogosReadInStoredOrderAndSurviveAReset)
{
    StoredPlayerSettings s;
    s.logos = {{7, 0.5f}, {3, 4.0f}, {5, 2.5f}};
    for (bool swapped : {false, true})
    {
        PlayerSettingsScope settings;
        ASSERT_TRUE(ReadBytes(*settings.settings, PlayerSettingsRecord(swapped, s), swapped));
        SplashScreenSettings& splash = settings->GetSplashScreenSettings();
        ASSERT_EQ(splash.m_SplashScreenLogos.size(), 3u);
        // Without a serialized file, references carry instance identifiers in "m_FileID".
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(splash.m_SplashScreenLogos[i].logo.GetInstanceID(), s.logos[i].first) << i;
            EXPECT_EQ(splash.m_SplashScreenLogos[i].duration, s.logos[i].second) << i;
        }

        splash.m_SplashScreenBackgroundColor = ColorRGBAf(1, 0, 0, 0);
        splash.m_ShowQuellinSplashScreen = false;
        settings->ResetToDefaults();
        EXPECT_EQ(splash.m_SplashScreenBackgroundColor.r, 0.13333334f);
        EXPECT_EQ(splash.m_SplashScreenBackgroundColor.g, 0.17254902f);
        EXPECT_EQ(splash.m_SplashScreenBackgroundColor.b, 0.21176471f);
        EXPECT_EQ(splash.m_SplashScreenBackgroundColor.a, 1.0f);
        EXPECT_TRUE(splash.GetShowSplashScreen());
        EXPECT_EQ(splash.m_SplashScreenLogos.size(), 3u);
        EXPECT_EQ(splash.GetOwner(), settings.settings);
    }
}
} // namespace
