// Full-screen video against the engine fake: the aspect-fill test, playbacks of both kinds ending
// by a tap, at the movie's end, on a damaged movie and by their stop functions (each resuming the
// engine exactly once), the composed screen picture, and the video player's remote URL and frame
// textures on a surfaceless OpenGL ES context.
#include "Classes/FullScreenVideo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "Classes/CVTextureCache.h"
#include "Kits/SystemShell/AVFoundation/MovieFile.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/Seam/Fakes/EngineFake.h"
#include "Tests/Support/LoopbackHttpServer.h"

namespace
{
namespace fs = std::filesystem;
constexpr uint32_t kWidth = 8, kHeight = 4;

std::vector<uint8_t> Picture(uint32_t f)
{
    std::vector<uint8_t> pixels(kWidth * kHeight * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = uint8_t(10 * f);          // B
        pixels[i + 1] = uint8_t(i);           // G
        pixels[i + 2] = uint8_t(200 - 5 * f); // R
        pixels[i + 3] = 255;
    }
    return pixels;
}

// `frames` frames at 30 fps with a quiet tone.
std::string MovieBytes(uint32_t frames)
{
    plat::MovieWriter writer(kWidth, kHeight, 30, 1, 8000, 1);
    writer.setKeyInterval(5);
    const std::vector<int16_t> samples(267, 500);
    for (uint32_t f = 0; f < frames; ++f)
        writer.addFrame(Picture(f).data(), samples.data(), samples.size());
    return writer.bytes();
}

bool RunUntil(const std::function<bool()>& done, double seconds = 30)
{
    const double giveUp = plat::Clock::realClock().now() + seconds;
    while (!done() && plat::Clock::realClock().now() < giveUp)
        plat::RunLoop::main().runMode(plat::RunLoop::kDefaultMode, plat::RunLoop::main().clock().now() + 0.01);
    return done();
}

class FullScreenVideoTest : public testing::Test
{
public:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-video-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        EngineFakeRecorder().reset();
        root = std::make_shared<plat::View>(plat::Rect{0, 0, 64, 32});
        rootController = std::make_shared<plat::ViewController>();
        rootController->setView(root);
        SetFullScreenVideoRoot(root, rootController);
    }
    void TearDown() override
    {
        MPVideoPlaybackStop();
        AVKitVideoPlaybackStop();
        SetFullScreenVideoRoot(nullptr, nullptr);
        fs::remove_all(folder);
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = folder / name;
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path.string();
    }
    size_t Resumes() const { return EngineFakeRecorder().count("QuellinPause") - Pauses(); }
    size_t Pauses() const
    {
        size_t pauses = 0;
        for (const std::string& call : EngineFakeRecorder().calls())
            pauses += call == "QuellinPause(1)";
        return pauses;
    }

    fs::path folder;
    std::shared_ptr<plat::View> root;
    std::shared_ptr<plat::ViewController> rootController;
};

bool Showing(int kind)
{
    return kind == 0 ? CurrentMPVideoPlayback() != nullptr : CurrentAVKitVideoPlayback() != nullptr;
}

// The cancel view of the current playback, once the movie started.
std::shared_ptr<CancelOnTouchView> CancelView(int kind)
{
    if (kind == 0)
        return CurrentMPVideoPlayback() ? CurrentMPVideoPlayback()->cancelOnTouchView() : nullptr;
    return CurrentAVKitVideoPlayback() ? CurrentAVKitVideoPlayback()->cancelOnTouchView() : nullptr;
}

// The playback's picture is up: the movie player has a ready item.
bool Playing(int kind)
{
    std::shared_ptr<plat::Player> player;
    if (kind == 0 && CurrentMPVideoPlayback() && CurrentMPVideoPlayback()->moviePlayer())
        player = CurrentMPVideoPlayback()->moviePlayer()->player();
    if (kind == 1 && CurrentAVKitVideoPlayback() && CurrentAVKitVideoPlayback()->videoPlayer())
        player = CurrentAVKitVideoPlayback()->videoPlayer()->player();
    return player && player->currentItem()->status() == plat::PlayerItem::kStatusReadyToPlay && player->rate() != 0;
}
} // namespace

// The suites are named after the classes they test; inside this namespace the names are the
// fixture, outside it the classes.
namespace video_suites
{
using MPVideoPlayback = FullScreenVideoTest;
using AVKitVideoPlayback = FullScreenVideoTest;
using VideoPlayer = FullScreenVideoTest;
using FullScreenVideoShell = FullScreenVideoTest;

TEST_F(VideoPlayer, FillsWhenTheAspectsMatchToAPixel)
{
    struct Case
    {
        plat::Size video, screen;
        bool fill;
    };
    const Case cases[] = {
        {{1920, 1080}, {1920, 1080}, true}, {{1920, 1080}, {2048, 1536}, false}, {{1280, 720}, {1920, 1080}, true},
        {{640, 480}, {1136, 640}, false},   {{160, 120}, {1024, 768}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(::VideoPlayer::CheckScalingModeAspectFill(c.video, c.screen), c.fill)
            << c.video.width << "x" << c.video.height << " on " << c.screen.width << "x" << c.screen.height;
}

TEST_F(FullScreenVideoShell, EveryEndFinishesOnceAndResumesTheEngineOnce)
{
    const std::string movie = Write("short.qmov", MovieBytes(3));   // a tenth of a second
    const std::string longer = Write("long.qmov", MovieBytes(900)); // half a minute
    const std::string damaged = Write("damaged.qmov", MovieBytes(3).substr(0, 60));
    struct Case
    {
        const char* name;
        int kind;
        std::string path;
        bool cancel;
        std::function<void(int)> end; // what ends the playback once it plays
    };
    const auto tap = [](int kind) {
        ASSERT_TRUE(CancelView(kind));
        FullScreenVideoTouch(0);
        FullScreenVideoTouch(1);
        EXPECT_TRUE(Showing(kind)) << "only a touch that ends finishes";
        FullScreenVideoTouch(2);
        FullScreenVideoTouch(2);
    };
    const auto stop = [](int kind) {
        kind == 0 ? MPVideoPlaybackStop() : AVKitVideoPlaybackStop();
        kind == 0 ? MPVideoPlaybackStop() : AVKitVideoPlaybackStop();
    };
    const auto wait = [](int kind) { EXPECT_TRUE(RunUntil([kind] { return !Showing(kind); })); };
    const Case cases[] = {
        {"a tap on the movie player", 0, longer, true, tap}, {"a tap on the player view", 1, longer, true, tap},
        {"the movie player's end", 0, movie, false, wait},   {"the player view's end", 1, movie, false, wait},
        {"the movie player's stop", 0, longer, false, stop}, {"the player view's stop", 1, longer, false, stop},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineFakeRecorder().reset();
        PlayFullScreenVideo(c.path, 0xFF000000u, 0, 1, c.cancel, c.kind);
        EXPECT_TRUE(QuellinIsApplicationPaused());
        ASSERT_TRUE(FullScreenVideoShowing());
        ASSERT_TRUE(RunUntil([&] { return Playing(c.kind) || !Showing(c.kind); }));
        c.end(c.kind);
        RunUntil([&] { return !Showing(c.kind); }, 5);
        EXPECT_FALSE(Showing(c.kind));
        EXPECT_FALSE(QuellinIsApplicationPaused());
        EXPECT_EQ(Pauses(), 1u);
        EXPECT_EQ(Resumes(), 1u);
        EXPECT_TRUE(root->subviews().empty()) << "the movie's views are gone";
        EXPECT_FALSE(rootController->presentedViewController());
    }
    for (int kind : {0, 1})
    {
        SCOPED_TRACE(kind == 0 ? "a damaged movie on the movie player" : "a damaged movie on the player view");
        EngineFakeRecorder().reset();
        testing::internal::CaptureStdout();
        PlayFullScreenVideo(damaged, 0xFF000000u, 0, 1, false, kind);
        EXPECT_TRUE(RunUntil([&] { return !Showing(kind); }));
        const std::string printed = testing::internal::GetCapturedStdout();
        if (kind == 1)
        {
            EXPECT_NE(printed.find("[prepareAsset]Error: Item cannot be played\n"), std::string::npos) << printed;
        }
        EXPECT_EQ(Resumes(), 1u);
        EXPECT_FALSE(QuellinIsApplicationPaused());
    }
}

TEST_F(AVKitVideoPlayback, PresentsOnTheTopControllerAndEndsWhenDismissed)
{
    ASSERT_TRUE(::AVKitVideoPlayback::IsSupported());
    PlayFullScreenVideo(Write("long.qmov", MovieBytes(900)), 0xFF102030u, 1, 2, false, 1);
    ASSERT_TRUE(RunUntil([] { return Playing(1); }));
    std::shared_ptr<::AVKitVideoPlayback> playback = CurrentAVKitVideoPlayback();
    std::shared_ptr<plat::PlayerViewController> controller = playback->videoViewController();
    EXPECT_EQ(rootController->presentedViewController(), controller);
    EXPECT_TRUE(controller->showsPlaybackControls());
    EXPECT_EQ(controller->videoGravity(), plat::PlayerLayer::kResizeAspectFill);
    EXPECT_EQ(controller->playerView().backgroundColor(), (plat::Color{16 / 255.0, 32 / 255.0, 48 / 255.0, 1}));
    controller->dismiss(false);
    EXPECT_FALSE(Showing(1));
    EXPECT_TRUE(playback->finished());
    EXPECT_EQ(Resumes(), 1u);
}

TEST_F(MPVideoPlayback, AMovieOfTheScreensAspectSwitchesToFill)
{
    // 8 x 4 on a 64 x 32 root view: the same aspect.
    PlayFullScreenVideo(Write("long.qmov", MovieBytes(900)), 0xFF000000u, 0, 1, false, 0);
    ASSERT_TRUE(RunUntil([] { return Playing(0); }));
    EXPECT_EQ(CurrentMPVideoPlayback()->scalingMode(), plat::MoviePlayerController::kScalingAspectFill);
    EXPECT_EQ(CurrentMPVideoPlayback()->moviePlayer()->view()->frame().width, 64);
}

TEST_F(FullScreenVideoShell, TheScreenShowsTheFrameFittedOverTheBackground)
{
    root->setBounds({0, 0, 64, 64}); // another aspect than the movie's: it stays fitted
    PlayFullScreenVideo(Write("long.qmov", MovieBytes(900)), 0xFF00FF00u, 0, 1, false, 0);
    ASSERT_TRUE(RunUntil([] { return Playing(0); }));
    CurrentMPVideoPlayback()->moviePlayer()->pause();
    CurrentMPVideoPlayback()->moviePlayer()->player()->seekToTime(plat::MediaTime::zero());
    // 8 x 4 fitted into 16 x 16: rows 4 to 11 show it doubled, green above and below.
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(ComposeFullScreenVideoFrame(16, 16, rgba));
    const std::vector<uint8_t> picture = Picture(0);
    auto at = [&](int x, int y) { return std::vector<uint8_t>(&rgba[(y * 16 + x) * 4], &rgba[(y * 16 + x) * 4 + 4]); };
    EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(at(15, 15), (std::vector<uint8_t>{0, 255, 0, 255}));
    for (auto [x, y] : {std::pair{0, 4}, std::pair{5, 7}, std::pair{15, 11}})
    {
        const uint8_t* s = &picture[((y - 4) / 2 * kWidth + x / 2) * 4];
        EXPECT_EQ(at(x, y), (std::vector<uint8_t>{s[2], s[1], s[0], 255})) << x << "," << y;
    }
}

TEST_F(VideoPlayer, ARemoteMoviePlaysInAViewButNotIntoTextures)
{
    LoopbackHttpServer server;
    server.setRoute("/intro.qmov", 200, {}, MovieBytes(900));
    struct Delegate : VideoPlayerDelegate
    {
        int ready = 0, finished = 0, errors = 0;
        void onPlayerReady() override { ++ready; }
        void onPlayerDidFinishPlayingVideo() override { ++finished; }
        void onPlayerError(const VideoPlayerError*) override { ++errors; }
    } delegate;
    auto player = std::make_shared<::VideoPlayer>();
    player->delegate = &delegate;
    ASSERT_TRUE(player->loadVideo(server.url("/intro.qmov")));
    ASSERT_TRUE(RunUntil([&] { return delegate.ready > 0 || delegate.errors > 0; }));
    ASSERT_EQ(delegate.ready, 1);
    EXPECT_EQ(player->videoSize(), (plat::Size{kWidth, kHeight}));
    EXPECT_DOUBLE_EQ(player->durationSeconds(), 30.0);
    EXPECT_FALSE(::VideoPlayer::CanPlayToTexture(server.url("/intro.qmov")));

    VideoPlayerView view(plat::Rect{0, 0, 8, 4});
    EXPECT_TRUE(player->playToView(&view));
    EXPECT_EQ(view.player(), player->player());
    EXPECT_TRUE(player->isPlaying());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(player->playToTexture());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareReader]Error: non-file url. no video to texture.\n");
    EXPECT_EQ(delegate.errors, 1);
    EXPECT_EQ(player->curFrameTexture(), 0);
    player->unloadPlayer();
    EXPECT_FALSE(player->readyToPlay());
    EXPECT_EQ(player->durationSeconds(), 0.0);
}

TEST_F(VideoPlayer, FrameTexturesHoldTheMoviesPixelsAndOneTimeDecodesOnce)
{
    std::shared_ptr<plat::GLContext> context = plat::GLContext::create(2);
    if (!context)
        GTEST_SKIP() << "no surfaceless OpenGL ES context";
    ASSERT_TRUE(plat::GLContext::setCurrentContext(context.get()));
    struct Delegate : VideoPlayerDelegate
    {
        int ready = 0;
        void onPlayerReady() override { ++ready; }
        void onPlayerDidFinishPlayingVideo() override {}
        void onPlayerError(const VideoPlayerError*) override {}
    } delegate;
    auto player = std::make_shared<::VideoPlayer>();
    player->delegate = &delegate;
    ASSERT_TRUE(player->loadVideo("file://" + Write("long.qmov", MovieBytes(900))));
    ASSERT_TRUE(RunUntil([&] { return delegate.ready > 0; }));
    ASSERT_TRUE(player->playToTexture());
    player->pause();
    player->seekToTimestamp(plat::MediaTime::make(7, 30)); // frame 7's time

    const intptr_t first = player->curFrameTexture();
    ASSERT_NE(first, 0);
    const uint64_t made = player->texturesMade();
    EXPECT_EQ(player->curFrameTexture(), first) << "the same player time";
    EXPECT_EQ(player->texturesMade(), made) << "nothing new decoded";

    // Read back through a framebuffer: the pixels of the first frame later than the time asked.
    using GenFn = void (*)(int32_t, uint32_t*);
    using BindFn = void (*)(uint32_t, uint32_t);
    using AttachFn = void (*)(uint32_t, uint32_t, uint32_t, uint32_t, int32_t);
    using ReadFn = void (*)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*);
    auto gen = reinterpret_cast<GenFn>(plat::GLContext::getProcAddress("glGenFramebuffers"));
    auto bind = reinterpret_cast<BindFn>(plat::GLContext::getProcAddress("glBindFramebuffer"));
    auto attach = reinterpret_cast<AttachFn>(plat::GLContext::getProcAddress("glFramebufferTexture2D"));
    auto read = reinterpret_cast<ReadFn>(plat::GLContext::getProcAddress("glReadPixels"));
    uint32_t framebuffer = 0;
    gen(1, &framebuffer);
    bind(0x8D40, framebuffer);
    attach(0x8D40, 0x8CE0, 0x0DE1, uint32_t(first), 0);
    std::vector<uint8_t> rgba(kWidth * kHeight * 4);
    read(0, 0, int32_t(kWidth), int32_t(kHeight), 0x1908, 0x1401, rgba.data());
    bind(0x8D40, 0);
    const std::vector<uint8_t> bgra = Picture(8);
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        ASSERT_EQ(rgba[i], bgra[i + 2]) << i;
        ASSERT_EQ(rgba[i + 1], bgra[i + 1]) << i;
        ASSERT_EQ(rgba[i + 2], bgra[i]) << i;
    }
    player->unloadPlayer();
    plat::GLContext::setCurrentContext(nullptr);
}

TEST(CVTextureCache, TexturesRestoreTheBindingAndRefuseShortBuffers)
{
    std::shared_ptr<plat::GLContext> context = plat::GLContext::create(2);
    if (!context)
        GTEST_SKIP() << "no surfaceless OpenGL ES context";
    ASSERT_TRUE(plat::GLContext::setCurrentContext(context.get()));
    using GenFn = void (*)(int32_t, uint32_t*);
    using BindFn = void (*)(uint32_t, uint32_t);
    using GetFn = void (*)(uint32_t, int32_t*);
    auto gen = reinterpret_cast<GenFn>(plat::GLContext::getProcAddress("glGenTextures"));
    auto bind = reinterpret_cast<BindFn>(plat::GLContext::getProcAddress("glBindTexture"));
    auto get = reinterpret_cast<GetFn>(plat::GLContext::getProcAddress("glGetIntegerv"));
    uint32_t mine = 0;
    gen(1, &mine);
    bind(0x0DE1, mine);

    void* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    void* buffer = nullptr;
    void* texture = CreateTextureCacheBackedTexture(cache, 4, 2, &buffer);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_NE(GetGLTextureFromCVTextureCache(texture), 0u);
    EXPECT_EQ(GetTextureFromCVTextureCache(texture),
              reinterpret_cast<void*>(uintptr_t(GetGLTextureFromCVTextureCache(texture))));
    int32_t bound = 0;
    get(0x8069, &bound);
    EXPECT_EQ(uint32_t(bound), mine) << "the caller's binding is back";
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateTextureFromCVTextureCache(cache, buffer, 8, 2), nullptr) << "wider than the buffer";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661\n");
    ReleaseCVTextureCacheTexture(texture);
    ReleasePixelBuffer(buffer);
    FlushCVTextureCache(cache);
    ReleaseCVTextureCache(cache);
    plat::GLContext::setCurrentContext(nullptr);
}
} // namespace video_suites
