// The audio-visual roles over movie files (one fixture): assets loaded on a worker and published on the main
// run loop, player items, the player's time on a virtual clock with its end, the pictures it
// shows, the layer's placement and the asset reader.
#include "Kits/SystemShell/AVFoundation/Media.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "Kits/SystemShell/AVFoundation/MovieFile.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Tests/Support/LoopbackHttpServer.h"

namespace
{
namespace fs = std::filesystem;
constexpr uint32_t kWidth = 4, kHeight = 2, kFrames = 10; // 10 frames at 10 fps: one second

std::vector<uint8_t> Picture(uint32_t f)
{
    std::vector<uint8_t> pixels(kWidth * kHeight * 4, uint8_t(f * 20));
    pixels[0] = uint8_t(255 - f);
    return pixels;
}

std::string MovieBytes(bool sound = true)
{
    plat::MovieWriter writer(kWidth, kHeight, 10, 1, sound ? 8000 : 0, sound ? 1 : 0);
    writer.setKeyInterval(4);
    const std::vector<int16_t> samples(800, 1000);
    for (uint32_t f = 0; f < kFrames; ++f)
        writer.addFrame(Picture(f).data(), samples.data(), sound ? 800 : 0);
    return writer.bytes();
}

class Media : public testing::Test
{
public:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-media-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = folder / name;
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return "file://" + path.string();
    }

    // Loads the asset as a player would and runs the main loop until its completion ran.
    std::shared_ptr<plat::URLAsset> Load(const std::string& url, bool* onMain = nullptr)
    {
        auto asset = plat::URLAsset::create(url);
        bool done = false;
        asset->loadValuesAsynchronously({"tracks", "playable"}, [&] {
            done = true;
            if (onMain)
                *onMain = plat::RunLoop::isMainThread();
        });
        EXPECT_EQ(asset->statusOfValue("tracks"), plat::URLAsset::kLoading);
        const double giveUp = plat::Clock::realClock().now() + 30;
        while (!done && plat::Clock::realClock().now() < giveUp)
            plat::RunLoop::main().runMode(plat::RunLoop::kDefaultMode, plat::RunLoop::main().clock().now() + 0.01);
        EXPECT_TRUE(done);
        return asset;
    }

    // The item made ready the way a player makes it: the status changes on the next turn.
    std::shared_ptr<plat::Player> ReadyPlayer(const std::shared_ptr<plat::URLAsset>& asset, plat::Clock* clock)
    {
        auto player = plat::Player::create(plat::PlayerItem::create(asset), clock);
        plat::RunLoop::main().runMode(plat::RunLoop::kDefaultMode, 0.0);
        EXPECT_EQ(player->currentItem()->status(), plat::PlayerItem::kStatusReadyToPlay);
        return player;
    }

    fs::path folder;
};
// Suites named after the class each tests, over the one fixture.
using URLAsset = Media;
using PlayerItem = Media;
using Player = Media;
using AssetReader = Media;
} // namespace

TEST_F(URLAsset, AssetsLoadOnAWorkerAndCompleteOnTheMainLoop)
{
    struct Case
    {
        const char* name;
        std::function<std::string(Media&)> url;
        bool playable;
        const char* failure;
    };
    const Case cases[] = {
        {"a movie", [](Media& m) { return m.Write("good.qmov", MovieBytes()); }, true, ""},
        {"a plain path", [](Media& m) { return m.Write("plain.qmov", MovieBytes()).substr(7); }, true, ""},
        {"a damaged movie", [](Media& m) { return m.Write("bad.qmov", MovieBytes().substr(0, 200)); }, false,
         "the movie's index is longer than the file"},
        {"no file", [](Media& m) { return "file://" + (m.folder / "missing.qmov").string(); }, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool onMain = false;
        std::shared_ptr<plat::URLAsset> asset = Load(c.url(*this), &onMain);
        EXPECT_TRUE(onMain);
        EXPECT_EQ(asset->isPlayable(), c.playable);
        EXPECT_EQ(asset->statusOfValue("playable"), plat::URLAsset::kLoaded);
        // Only a movie that cannot be read fails its keys; a damaged one loads with no tracks.
        EXPECT_EQ(asset->statusOfValue("tracks"),
                  *c.failure || c.playable ? plat::URLAsset::kLoaded : plat::URLAsset::kFailed);
        if (!c.playable)
        {
            EXPECT_TRUE(asset->tracksWithMediaType("vide").empty());
        }
        if (c.playable)
        {
            const std::vector<plat::AssetTrack> video = asset->tracksWithMediaType("vide");
            ASSERT_EQ(video.size(), 1u);
            EXPECT_EQ(video[0].naturalSize, (plat::Size{4, 2}));
            EXPECT_EQ(asset->tracksWithMediaType("soun").size(), 1u);
            EXPECT_DOUBLE_EQ(asset->duration().seconds(), 1.0);
        }
        else if (*c.failure)
            EXPECT_EQ(asset->failure(), c.failure);
        else
            EXPECT_NE(asset->failure().find("cannot be opened"), std::string::npos) << asset->failure();
        std::string error;
        EXPECT_EQ(asset->statusOfValue("lyrics", &error), plat::URLAsset::kFailed);
        EXPECT_EQ(error, "the key \"lyrics\" is not known");
    }
}

TEST_F(URLAsset, ARemoteMovieIsFetchedWhole)
{
    LoopbackHttpServer server;
    server.setRoute("/intro.qmov", 200, {{"Content-Type", "video/quicktime"}}, MovieBytes());
    server.setRoute("/gone.qmov", 404, {}, "");
    std::shared_ptr<plat::URLAsset> asset = Load(server.url("/intro.qmov"));
    EXPECT_TRUE(asset->isPlayable()) << asset->failure();
    EXPECT_EQ(asset->tracksWithMediaType("vide").size(), 1u);
    std::shared_ptr<plat::URLAsset> gone = Load(server.url("/gone.qmov"));
    EXPECT_FALSE(gone->isPlayable());
    EXPECT_FALSE(gone->failure().empty());
}

TEST_F(PlayerItem, AnItemOfAnUnplayableAssetFails)
{
    std::shared_ptr<plat::URLAsset> asset = Load(Write("bad.qmov", "QMOV"));
    auto item = plat::PlayerItem::create(asset);
    std::vector<plat::PlayerItem::Status> seen;
    item->addStatusObserver([&](plat::PlayerItem::Status status) { seen.push_back(status); }, true);
    auto player = plat::Player::create(item);
    EXPECT_EQ(item->status(), plat::PlayerItem::kStatusUnknown) << "ready or failed on the next turn";
    plat::RunLoop::main().runMode(plat::RunLoop::kDefaultMode, 0.0);
    EXPECT_EQ(seen, (std::vector<plat::PlayerItem::Status>{plat::PlayerItem::kStatusUnknown,
                                                           plat::PlayerItem::kStatusFailed}));
    EXPECT_EQ(item->error(), "not a movie file");
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    EXPECT_FALSE(player->currentPicture(pixels, width, height));
}

TEST_F(Player, ThePlayersTimeRunsOnItsClockAndStopsAtTheEnd)
{
    plat::Clock clock(plat::Clock::Kind::Virtual);
    std::shared_ptr<plat::Player> player = ReadyPlayer(Load(Write("m.qmov", MovieBytes())), &clock);
    int ends = 0;
    const plat::ObserverToken token = plat::NotificationCenter::defaultCenter().addObserverForName(
        plat::kPlayerItemDidPlayToEndTimeNotification, player->currentItem().get(),
        [&](const plat::Notification&) { ++ends; });
    struct Step
    {
        const char* what;
        std::function<void()> act;
        double seconds; // the player's time afterwards
        int ends;
    };
    const Step steps[] = {
        {"not playing", [&] { clock.advanceBy(plat::Clock::secondsToTicks(0.5)); }, 0.0, 0},
        {"playing", [&] { player->play(), clock.advanceBy(plat::Clock::secondsToTicks(0.25)); }, 0.25, 0},
        {"paused", [&] { player->pause(), clock.advanceBy(plat::Clock::secondsToTicks(0.5)); }, 0.25, 0},
        {"seeking", [&] { player->seekToTime(plat::MediaTime::make(3, 4)); }, 0.75, 0},
        {"to the end", [&] { player->play(), clock.advanceBy(plat::Clock::secondsToTicks(2)), player->tick(); }, 1.0,
         1},
        {"past it", [&] { clock.advanceBy(plat::Clock::secondsToTicks(1)), player->tick(); }, 1.0, 1},
        {"again from the start",
         [&] {
             player->seekToTime(plat::MediaTime::zero()), clock.advanceBy(plat::Clock::secondsToTicks(1.5)),
                 player->tick();
         },
         1.0, 2},
    };
    for (const Step& step : steps)
    {
        step.act();
        EXPECT_NEAR(player->currentTime().seconds(), step.seconds, 1e-6) << step.what;
        EXPECT_EQ(ends, step.ends) << step.what;
    }
    plat::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(Player, ThePictureIsDecodedOncePerFrameShown)
{
    plat::Clock clock(plat::Clock::Kind::Virtual);
    std::shared_ptr<plat::Player> player = ReadyPlayer(Load(Write("m.qmov", MovieBytes(false))), &clock);
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    player->play();
    struct Step
    {
        double advance;
        uint32_t frame;
        uint64_t decoded;
    };
    const Step steps[] = {{0, 0, 1}, {0.05, 0, 1}, {0.05, 1, 2}, {0.35, 4, 3}, {0.6, 9, 4}, {1, 9, 4}};
    for (const Step& step : steps)
    {
        clock.advanceBy(plat::Clock::secondsToTicks(step.advance));
        ASSERT_TRUE(player->currentPicture(pixels, width, height));
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        EXPECT_EQ(pixels, Picture(step.frame)) << step.frame;
        EXPECT_EQ(player->picturesDecoded(), step.decoded) << step.frame;
    }
}

TEST_F(AssetReader, TheReaderHandsOutEveryPictureOfItsRangeInOrder)
{
    std::shared_ptr<plat::URLAsset> asset = Load(Write("m.qmov", MovieBytes()));
    struct Case
    {
        const char* name;
        plat::MediaTime start, duration;
        uint32_t first, end;
    };
    const Case cases[] = {
        {"whole", plat::MediaTime::invalid(), plat::MediaTime::invalid(), 0, kFrames},
        {"zero to the duration", plat::MediaTime::zero(), plat::MediaTime::make(1, 1), 0, kFrames},
        {"the middle", plat::MediaTime::make(3, 10), plat::MediaTime::make(4, 10), 3, 7},
        {"between frames", plat::MediaTime::make(25, 100), plat::MediaTime::make(10, 100), 3, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        std::unique_ptr<plat::AssetReader> reader = plat::AssetReader::create(asset, &error);
        ASSERT_TRUE(reader) << error;
        if (c.start.isValid())
            reader->setTimeRange(c.start, c.duration);
        auto output = std::make_shared<plat::AssetReaderTrackOutput>(asset->tracksWithMediaType("vide")[0],
                                                                     plat::AssetReaderTrackOutput::kPixelFormat32BGRA);
        ASSERT_TRUE(reader->canAddOutput(*output));
        reader->addOutput(output);
        ASSERT_TRUE(reader->startReading());
        for (uint32_t f = c.first; f < c.end; ++f)
        {
            std::shared_ptr<plat::SampleBuffer> sample = output->copyNextSampleBuffer();
            ASSERT_TRUE(sample) << f;
            EXPECT_EQ(plat::CompareMediaTime(sample->presentationTime, plat::MediaTime::make(f, 10)), 0) << f;
            EXPECT_EQ(sample->pixels->bgra, Picture(f)) << f;
        }
        EXPECT_FALSE(output->copyNextSampleBuffer());
        EXPECT_EQ(reader->status(), plat::AssetReader::kCompleted);
    }
}

TEST_F(AssetReader, TheReaderRefusesOtherOutputsAndStopsAtADamagedPicture)
{
    std::string bytes = MovieBytes(false);
    // Frame 2's deflated picture loses its tail: it no longer inflates to a whole picture.
    const size_t entry = 48 + 2 * 32;
    uint32_t size = 0;
    std::memcpy(&size, &bytes[entry + 8], 4);
    size -= 4;
    std::memcpy(&bytes[entry + 8], &size, 4);
    std::shared_ptr<plat::URLAsset> asset = Load(Write("m.qmov", bytes));
    ASSERT_TRUE(asset->isPlayable()) << asset->failure();
    std::unique_ptr<plat::AssetReader> reader = plat::AssetReader::create(asset, nullptr);
    ASSERT_TRUE(reader);
    const plat::AssetTrack video = asset->tracksWithMediaType("vide")[0];
    EXPECT_FALSE(reader->canAddOutput(plat::AssetReaderTrackOutput(video, 0x34323076))) << "another format";
    plat::AssetTrack sound;
    sound.mediaType = "soun";
    EXPECT_FALSE(
        reader->canAddOutput(plat::AssetReaderTrackOutput(sound, plat::AssetReaderTrackOutput::kPixelFormat32BGRA)));
    auto output =
        std::make_shared<plat::AssetReaderTrackOutput>(video, plat::AssetReaderTrackOutput::kPixelFormat32BGRA);
    reader->addOutput(output);
    ASSERT_TRUE(reader->startReading());
    EXPECT_TRUE(output->copyNextSampleBuffer());
    EXPECT_TRUE(output->copyNextSampleBuffer());
    EXPECT_FALSE(output->copyNextSampleBuffer());
    EXPECT_EQ(reader->status(), plat::AssetReader::kFailed);
    EXPECT_EQ(reader->error(), "frame 2: the picture does not inflate to the movie's size");

    std::unique_ptr<plat::AssetReader> silent =
        plat::AssetReader::create(plat::URLAsset::create("file:///nowhere"), nullptr);
    EXPECT_FALSE(silent) << "an asset never loaded holds no movie";
}

TEST(PlayerLayer, PicturesArePlacedByTheirGravity)
{
    struct Case
    {
        plat::Size picture;
        plat::Rect bounds;
        const char* gravity;
        plat::Rect placed;
    };
    const Case cases[] = {
        {{160, 120}, {0, 0, 320, 240}, plat::PlayerLayer::kResizeAspect, {0, 0, 320, 240}},
        {{160, 120}, {0, 0, 400, 240}, plat::PlayerLayer::kResizeAspect, {40, 0, 320, 240}},
        {{160, 120}, {0, 0, 400, 240}, plat::PlayerLayer::kResizeAspectFill, {0, -30, 400, 300}},
        {{160, 120}, {10, 10, 400, 240}, plat::PlayerLayer::kResize, {10, 10, 400, 240}},
        {{1920, 1080}, {0, 0, 2048, 1536}, plat::PlayerLayer::kResizeAspect, {0, 192, 2048, 1152}},
    };
    for (const Case& c : cases)
    {
        const plat::Rect placed = plat::PlayerLayer::placement(c.picture, c.bounds, c.gravity);
        EXPECT_DOUBLE_EQ(placed.x, c.placed.x) << c.gravity;
        EXPECT_DOUBLE_EQ(placed.y, c.placed.y) << c.gravity;
        EXPECT_DOUBLE_EQ(placed.width, c.placed.width) << c.gravity;
        EXPECT_DOUBLE_EQ(placed.height, c.placed.height) << c.gravity;
    }
}
