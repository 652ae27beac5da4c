#include "Classes/SplashScreen.h"

#include <png.h>

#include <cstring>
#include <fstream>

#include "Classes/QuellinView.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/Tests/WindowShellFixture.h"

using plat::Value;

namespace
{
LaunchImageContext Phone(double width, double height, double scale, bool ios7 = true)
{
    LaunchImageContext c;
    c.screenPoints = {width, height};
    c.scale = scale;
    c.ios7 = ios7;
    c.rotatingSplash = width == 736 || height == 736;
    return c;
}

// A solid-colour PNG file.
void WritePng(const std::filesystem::path& path, int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = r, pixels[i + 1] = g, pixels[i + 2] = b, pixels[i + 3] = 255;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
}

class LaunchSplash : public WindowShellFixture
{
protected:
    void launch(const char* device, plat::Size points, double scale, const char* iosVersion)
    {
        const std::string screen = std::to_string(int(points.width)) + "x" + std::to_string(int(points.height));
        plat::ProcessInfo::setArguments(
            {"quellin_shell_tests", "-clock", "virtual", "-device", device, "-ios-version", iosVersion});
        plat::Device::resetCaches();
        plat::Screen::configureMain(points, scale);
        const std::shared_ptr<plat::Screen>& main = plat::Screen::mainScreen();
        window = std::make_shared<plat::Window>(main->bounds(), main);
        CreateLaunchSplash(window);
    }
    void TearDown() override
    {
        plat::ProcessInfo::setArguments({"quellin_shell_tests", "-clock", "virtual"});
        plat::Device::resetCaches();
        WindowShellFixture::TearDown();
    }
    static Value Orientations(std::initializer_list<const char*> names)
    {
        Value::Array list;
        for (const char* name : names)
            list.push_back(Value::string(name));
        return Value::array(list);
    }
    std::shared_ptr<plat::Window> window;
};
} // namespace

TEST(LaunchImageNames, FollowTheScreenScaleSystemAndOrientation)
{
    struct Case
    {
        const char* what;
        LaunchImageContext context;
        int32_t orientation;
        const char* name;
    };
    LaunchImageContext pad;
    pad.pad = true;
    pad.screenPoints = {1024, 768};
    pad.scale = 2;
    pad.rotatingSplash = true;
    pad.landscapeLeft = pad.landscapeRight = true;
    LaunchImageContext plus = Phone(414, 736, 3);
    plus.portrait = true;
    LaunchImageContext plusLandscapeOnly = Phone(414, 736, 3);
    plusLandscapeOnly.landscapeRight = true;
    const Case cases[] = {
        {"4-inch phone at 2x on iOS 9", Phone(320, 568, 2), 1, "LaunchImage-700-568h@2x"},
        {"4-inch phone before iOS 7", Phone(320, 568, 2, false), 1, "LaunchImage-568h@2x"},
        {"zoomed larger phone at 3x", Phone(375, 667, 3), 1, "LaunchImage-800-667h@2x"},
        {"larger phone in portrait", plus, 1, "LaunchImage-800-Portrait-736h@3x"},
        {"larger phone asked for landscape but supporting portrait only", plus, 3, "LaunchImage-800-Portrait-736h@3x"},
        {"larger phone supporting landscape only", plusLandscapeOnly, 1, "LaunchImage-800-Landscape-736h@3x"},
        {"pad in landscape", pad, 3, "LaunchImage-700-Landscape@2x~ipad"},
        {"small screen at 1x on iOS 6", Phone(320, 480, 1, false), 1, "LaunchImage"},
        {"small screen at 2x on iOS 7", Phone(320, 480, 2), 1, "LaunchImage-700@2x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchImageName(c.context, c.orientation), c.name) << c.what;
    EXPECT_EQ(LaunchImageAssetName(Phone(320, 568, 2)), "LaunchImage~568h");
    EXPECT_EQ(LaunchImageAssetName(Phone(667, 375, 2)), "LaunchImage~667h");
    EXPECT_EQ(LaunchImageAssetName(Phone(320, 480, 2)), "LaunchImage");
    EXPECT_EQ(LaunchImageAssetName(pad), "LaunchImage~iPad");
}

TEST_F(LaunchSplash, PicksTheLaunchImageFileOfTheDeviceAndReportsTheSize)
{
    writeInfo({{"UISupportedInterfaceOrientations",
                Orientations({"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft",
                              "UIInterfaceOrientationLandscapeRight"})}});
    WritePng(bundleFolder() / "LaunchImage-700-568h@2x.png", 8, 16, 200, 10, 10);
    launch("small", {320, 568}, 2, "9.0");
    SplashScreen* splash = SplashScreen::InstancePointer();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->chosenName(), "LaunchImage-700-568h@2x.png");
    EXPECT_EQ(splash->image().width, 8);
    EXPECT_EQ(splash->image().height, 16);
    // A phone that supports portrait and landscape shows the splash in portrait only.
    EXPECT_EQ(SplashScreenController::Instance()->supportedInterfaceOrientations(), 2u);
    EXPECT_EQ(callsOf("QuellinNoteScreenChange"), (std::vector<std::string>{"QuellinNoteScreenChange(640, 1136, 1)"}));
}

TEST_F(LaunchSplash, AnAssetCatalogImageComesFirstAndAStoryboardPictureReplacesBoth)
{
    std::filesystem::create_directories(bundleFolder() / "AssetCatalog");
    WritePng(bundleFolder() / "AssetCatalog" / "LaunchImage~667h.png", 4, 4, 0, 0, 255);
    WritePng(bundleFolder() / "LaunchImage-800-667h@2x.png", 4, 4, 255, 0, 0);
    launch("iphone", {375, 667}, 2, "10.0");
    EXPECT_EQ(SplashScreen::InstancePointer()->chosenName(), "AssetCatalog/LaunchImage~667h.png");
    RemoveLaunchSplash();

    writeInfo({{"UILaunchStoryboardName", Value::string("LaunchScreen-iPhone")}});
    WritePng(bundleFolder() / "LaunchScreen-iPhone.png", 6, 3, 0, 255, 0);
    launch("iphone", {375, 667}, 2, "10.0");
    EXPECT_TRUE(SplashScreenController::Instance()->storyboardInUse());
    EXPECT_EQ(SplashScreen::InstancePointer()->chosenName(), "LaunchScreen-iPhone.png");
    EXPECT_EQ(SplashScreen::InstancePointer()->image().width, 6);
    RemoveLaunchSplash();

    // Before iOS 8 the storyboard is not used.
    launch("iphone", {375, 667}, 2, "7.1");
    EXPECT_FALSE(SplashScreenController::Instance()->storyboardInUse());
    EXPECT_EQ(SplashScreen::InstancePointer()->chosenName(), "AssetCatalog/LaunchImage~667h.png");
}

TEST_F(LaunchSplash, AMissingOrCorruptImageLeavesTheSplashEmpty)
{
    launch("iphone", {375, 667}, 2, "10.0");
    EXPECT_TRUE(SplashScreen::InstancePointer()->image().empty());
    RemoveLaunchSplash();
    std::ofstream(bundleFolder() / "LaunchImage-800-667h@2x.png") << "\x89PNG\r\n\x1a\n not really";
    launch("iphone", {375, 667}, 2, "10.0");
    EXPECT_TRUE(SplashScreen::InstancePointer()->image().empty());
    SplashImage image;
    EXPECT_FALSE(LoadSplashImage((bundleFolder() / "LaunchImage-800-667h@2x.png").string(), image));
    EXPECT_FALSE(LoadSplashImage((bundleFolder() / "absent.png").string(), image));
}

TEST_F(LaunchSplash, ImagesPastTheLargestLaunchArtworkAreRefused)
{
    struct Case
    {
        int32_t width, height;
        bool loads;
    };
    const Case cases[] = {{int32_t(kMaxSplashImageSide), 2, true},
                          {2, int32_t(kMaxSplashImageSide), true},
                          {int32_t(kMaxSplashImageSide) + 1, 1, false},
                          {1, int32_t(kMaxSplashImageSide) + 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::filesystem::path path = bundleFolder() / "Sized.png";
        WritePng(path, c.width, c.height, 10, 20, 30);
        SplashImage image;
        EXPECT_EQ(LoadSplashImage(path.string(), image), c.loads);
        EXPECT_EQ(image.empty(), !c.loads);
        if (c.loads)
        {
            EXPECT_EQ(image.rgba.size(), size_t(c.width) * size_t(c.height) * 4);
        }
    }
}

TEST_F(LaunchSplash, TheSpinnerShowsOnlyWithAStyleAndTheGameUIRemovesBoth)
{
    const std::shared_ptr<plat::Screen>& main = plat::Screen::mainScreen();
    controller->setWindow(std::make_shared<plat::Window>(main->bounds(), main));
    controller->createQuellinView();
    controller->createUI();
    EXPECT_NE(SplashScreen::InstancePointer(), nullptr);
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
    controller->showGameUI();
    EXPECT_EQ(SplashScreen::InstancePointer(), nullptr);

    writeInfo({{"Quellin_LoadingActivityIndicatorStyle", Value::numberWithInt(1)}});
    GetShellFlags() = ShellFlags();
    controller = std::make_shared<QuellinAppController>();
    plat::Application::shared().setDelegate(controller);
    controller->setWindow(std::make_shared<plat::Window>(main->bounds(), main));
    controller->createQuellinView();
    EngineFakeRecorder().clearCalls();
    controller->createUI();
    ASSERT_NE(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(ActivityIndicator::Instance()->style(), 1);
    EXPECT_TRUE(ActivityIndicator::Instance()->isAnimating());
    EXPECT_EQ(ActivityIndicator::Instance()->center(), (plat::Size{375 * 0.5, 667 * 0.5}));
    controller->showGameUI();
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(SplashScreen::InstancePointer(), nullptr);
    EXPECT_TRUE(GetShellFlags().started);
    // The splash reported the screen before the first frame ran.
    const std::vector<std::string> calls = EngineFakeRecorder().calls();
    const auto report = std::find_if(calls.begin(), calls.end(),
                                     [](const std::string& c) { return c.rfind("QuellinNoteScreenChange", 0) == 0; });
    const auto frame = std::find(calls.begin(), calls.end(), "QuellinRunFrame()");
    ASSERT_NE(report, calls.end());
    ASSERT_NE(frame, calls.end());
    EXPECT_LT(report, frame);
}

TEST(SplashPicture, ScalesTheImageToFitAndDrawsTheSpinnerOverIt)
{
    SplashImage image;
    image.width = 2;
    image.height = 1;
    image.rgba = {255, 0, 0, 255, 0, 0, 255, 255}; // red, blue
    std::vector<uint8_t> out;
    ComposeSplashPicture(image, false, 0, 40, 40, out);
    auto at = [&](int x, int y) {
        return std::array<uint8_t, 3>{out[(y * 40 + x) * 4], out[(y * 40 + x) * 4 + 1], out[(y * 40 + x) * 4 + 2]};
    };
    EXPECT_EQ(at(5, 20), (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(at(35, 20), (std::array<uint8_t, 3>{0, 0, 255}));
    EXPECT_EQ(at(20, 2), (std::array<uint8_t, 3>{0, 0, 0})); // letterbox
    std::vector<uint8_t> withSpinner;
    ComposeSplashPicture(image, true, 0, 40, 40, withSpinner);
    EXPECT_NE(withSpinner, out);
}

// ---- Render plug-in delegates -------------------------------------------------------------------------

namespace
{
class Recorder : public RenderPluginDelegate
{
public:
    explicit Recorder(uint32_t methods, std::vector<std::string>& log, const char* name)
        : RenderPluginDelegate(methods), m_Log(log), m_Name(name)
    {
    }
    void onFrameResolved() override { m_Log.push_back(m_Name + " resolved"); }
    void onAfterMainDisplaySurfaceRecreate() override { m_Log.push_back(m_Name + " after"); }
    void willResignActive(const plat::Notification&) override { m_Log.push_back(m_Name + " resign"); }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};
} // namespace

TEST(RenderPluginArrayDelegate, ForwardsOnlyWhatEachMemberImplements)
{
    std::vector<std::string> log;
    auto resolvedOnly = std::make_shared<Recorder>(RenderPluginDelegate::kOnFrameResolved, log, "a");
    auto more = std::make_shared<Recorder>(
        RenderPluginDelegate::kOnAfterMainDisplaySurfaceRecreate | RenderPluginDelegate::kWillResignActive, log, "b");
    auto array = std::make_shared<RenderPluginArrayDelegate>();
    array->setDelegateArray({resolvedOnly, more});
    EXPECT_FALSE(array->implements(RenderPluginDelegate::kDidFinishLaunching));
    array->mainDisplayInited(nullptr);
    array->onFrameResolved();
    array->onAfterMainDisplaySurfaceRecreate();
    array->onFrameResolved();
    EXPECT_EQ(log, (std::vector<std::string>{"a resolved", "b after", "a resolved"}));
    // Life-cycle notifications: the array registered at mainDisplayInited and forwards them; the
    // member it passed mainDisplayInited on registered itself as well.
    log.clear();
    plat::NotificationCenter::defaultCenter().post(plat::kApplicationWillResignActiveNotification, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"b resign", "b resign"}));
    // Gone delegates hear nothing.
    array.reset();
    more.reset();
    resolvedOnly.reset();
    log.clear();
    plat::NotificationCenter::defaultCenter().post(plat::kApplicationWillResignActiveNotification, nullptr);
    EXPECT_TRUE(log.empty());
}
