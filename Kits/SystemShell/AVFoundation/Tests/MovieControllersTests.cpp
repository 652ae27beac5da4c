// The movie controller's notifications (a sound movie, a damaged one, the end) and the player view
// controller found by name behind its framework, presented and dismissed.
#include "Kits/SystemShell/AVFoundation/MovieControllers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "Kits/SystemShell/AVFoundation/MovieFile.h"
#include "Kits/SystemShell/Foundation/ClassRegistry.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"

namespace
{
namespace fs = std::filesystem;

std::string WriteMovie(const fs::path& path, bool damaged)
{
    plat::MovieWriter writer(4, 4, 10, 1, 8000, 1);
    const std::vector<uint8_t> pixels(64, 7);
    const std::vector<int16_t> samples(800, 0);
    for (int f = 0; f < 5; ++f)
        writer.addFrame(pixels.data(), samples.data(), 800);
    std::string bytes = writer.bytes();
    if (damaged)
        bytes.resize(100);
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return "file://" + path.string();
}

// The names of the movie notifications posted for `object`, in order.
class Recorder
{
public:
    explicit Recorder(const void* object)
    {
        for (const char* name :
             {plat::kMoviePlayerPlaybackDidFinishNotification, plat::kMovieSourceTypeAvailableNotification,
              plat::kMovieMediaTypesAvailableNotification, plat::kMovieNaturalSizeAvailableNotification})
            m_Tokens.push_back(plat::NotificationCenter::defaultCenter().addObserverForName(
                name, object, [this](const plat::Notification& n) {
                    std::string entry = n.name;
                    if (const plat::Value* reason = n.userInfo.objectForKey(plat::kMoviePlaybackDidFinishReasonKey))
                        entry += " " + std::to_string(reason->longLongValue());
                    names.push_back(entry);
                }));
    }
    ~Recorder()
    {
        for (const plat::ObserverToken& token : m_Tokens)
            plat::NotificationCenter::defaultCenter().removeObserver(token);
    }
    std::vector<std::string> names;

private:
    std::vector<plat::ObserverToken> m_Tokens;
};

void RunUntil(const std::function<bool()>& done)
{
    const double giveUp = plat::Clock::realClock().now() + 30;
    while (!done() && plat::Clock::realClock().now() < giveUp)
        plat::RunLoop::main().runMode(plat::RunLoop::kDefaultMode, plat::RunLoop::main().clock().now() + 0.01);
}
} // namespace

TEST(MoviePlayerController, ReportsWhatTheMovieHoldsAndItsEnd)
{
    const fs::path folder = fs::temp_directory_path() / ("quellin-moviecontroller-" + std::to_string(getpid()));
    fs::create_directories(folder);
    struct Case
    {
        const char* name;
        bool damaged;
        std::vector<std::string> posted;
    };
    const std::string finish = plat::kMoviePlayerPlaybackDidFinishNotification;
    const Case cases[] = {
        {"a movie",
         false,
         {plat::kMovieSourceTypeAvailableNotification, plat::kMovieMediaTypesAvailableNotification,
          plat::kMovieNaturalSizeAvailableNotification, finish + " 0"}},
        {"a damaged movie",
         true,
         {plat::kMovieSourceTypeAvailableNotification, plat::kMovieMediaTypesAvailableNotification, finish + " 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        plat::Clock clock(plat::Clock::Kind::Virtual);
        auto movie = std::make_shared<plat::MoviePlayerController>(
            WriteMovie(folder / (std::string(c.name) + ".qmov"), c.damaged), &clock);
        Recorder recorder(movie.get());
        movie->setScalingMode(plat::MoviePlayerController::kScalingAspectFill);
        EXPECT_EQ(movie->view()->playerLayer().videoGravity(), plat::PlayerLayer::kResizeAspectFill);
        movie->prepareToPlay();
        movie->play();
        RunUntil([&] { return !recorder.names.empty(); });
        plat::RunLoop::main().runMode(plat::RunLoop::kDefaultMode, 0.0); // the item's status
        if (!c.damaged)
        {
            EXPECT_EQ(movie->movieSourceType(), plat::MoviePlayerController::kSourceTypeFile);
            EXPECT_EQ(movie->movieMediaTypes(),
                      plat::MoviePlayerController::kMediaTypeVideo | plat::MoviePlayerController::kMediaTypeAudio);
            EXPECT_EQ(movie->naturalSize(), (plat::Size{4, 4}));
            ASSERT_TRUE(movie->player());
            movie->player()->play(); // the item became ready after play() was asked for
            clock.advanceBy(plat::Clock::secondsToTicks(0.6));
            movie->player()->tick();
        }
        else
        {
            EXPECT_EQ(movie->movieSourceType(), plat::MoviePlayerController::kSourceTypeUnknown);
            EXPECT_EQ(movie->movieMediaTypes(), plat::MoviePlayerController::kMediaTypeNone);
        }
        EXPECT_EQ(recorder.names, c.posted);
    }
    fs::remove_all(folder);
}

TEST(PlayerViewController, IsFoundByNameOnceItsFrameworkLoadsAndDismissesOnce)
{
    plat::ClassRegistry& classes = plat::ClassRegistry::shared();
    EXPECT_FALSE(plat::LoadFramework("/System/Library/Frameworks/Nothing.framework"));
    ASSERT_TRUE(plat::LoadFramework(plat::kAVKitFrameworkPath));
    std::shared_ptr<plat::PlayerViewController> controller =
        classes.create<plat::PlayerViewController>("AVPlayerViewController");
    ASSERT_TRUE(controller);

    plat::ViewController root;
    root.setView(std::make_shared<plat::View>(plat::Rect{0, 0, 320, 240}));
    int dismissed = 0;
    controller->setDismissalHandler([&] { ++dismissed; });
    controller->presentFrom(root, false);
    EXPECT_EQ(root.presentedViewController(), controller);
    EXPECT_EQ(controller->view()->superview(), root.view().get());
    EXPECT_EQ(controller->view()->frame().width, 320);
    controller->dismiss(false);
    controller->dismiss(false);
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(root.presentedViewController());
    EXPECT_EQ(controller->view()->superview(), nullptr);

    plat::PlayerViewController::setSupportedOrientationsProvider([] { return 24u; });
    EXPECT_EQ(controller->supportedInterfaceOrientations(), 24u);
    plat::PlayerViewController::setSupportedOrientationsProvider(nullptr);

    plat::UnloadFramework(plat::kAVKitFrameworkPath);
    EXPECT_FALSE(classes.create<plat::PlayerViewController>("AVPlayerViewController"));
}
