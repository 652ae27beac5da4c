#pragma once
// The launch splash screen and the activity indicator: between launch and the first frame the
// window shows the launch artwork that matches the device, its screen size, scale and orientation,
// with an optional spinner over it, and reports its size and orientation to the engine.
//
// Interface storyboards and nibs do not exist here: a launch storyboard name ("UILaunchStoryboardName")
// names a PNG of that name in the bundle, shown scaled to fit. Asset-catalog images are the
// PNG files of <bundle>/AssetCatalog. Launch image files follow the platform's name rules
// (LaunchImageName).
//
//     CreateLaunchSplash(window);                 // createUI
//     ShowLoadingSpinner(SplashScreen::Instance(), style);
//     ...
//     HideLoadingSpinner(); RemoveLaunchSplash();  // showGameUI
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/QuellinViewControllers.h"
#include "Kits/SystemShell/UIKit/View.h"

namespace plat
{
class GLContext;
class HostSurface;
class Window;
} // namespace plat

// A decoded image: RGBA, top row first.
struct SplashImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
    bool empty() const { return width <= 0 || height <= 0; }
};
// The largest side of a launch image: the largest screen's launch artwork (2732 pixels) with room
// to spare. A file claiming more is refused before its pixels are allocated.
constexpr uint32_t kMaxSplashImageSide = 4096;
// Decodes a PNG file; an empty image (and false) for a missing or corrupt file, or one whose width
// or height passes kMaxSplashImageSide.
bool LoadSplashImage(const std::string& path, SplashImage& out);

// What the launch-image choice depends on.
struct LaunchImageContext
{
    bool pad = false;        // the pad idiom, else phone
    plat::Size screenPoints; // the main screen's bounds
    double scale = 2;        // the main screen's scale
    bool ios7 = true;        // system 7 or later
    bool rotatingSplash = false;
    bool portrait = false, portraitUpsideDown = false, landscapeRight = false, landscapeLeft = false;
};
// The asset-catalog name tried first from system 7 on ("LaunchImage~568h", ...).
std::string LaunchImageAssetName(const LaunchImageContext& context);
// The file name (without ".png") of the launch image for the orientation.
std::string LaunchImageName(const LaunchImageContext& context, int32_t orientation);

class SplashScreen : public plat::View
{
public:
    explicit SplashScreen(plat::Rect frame) : plat::View(frame) {}
    static SplashScreen* InstancePointer();
    static std::shared_ptr<SplashScreen> Instance();

    void updateOrientation(int32_t orientation);
    void layoutSubviews() override {}
    void FreeSubviews();

    // The image shown: the storyboard's, else the launch image; empty when none was found.
    const SplashImage& image() const { return m_XibImage.empty() ? m_Image : m_XibImage; }
    // The resource name last looked for ("LaunchImage-700-568h@2x.png", "LaunchScreen-iPhone.png").
    const std::string& chosenName() const { return m_ChosenName; }

private:
    SplashImage m_Image;    // the launch image (m_ImageView's)
    SplashImage m_XibImage; // the storyboard's (m_XibView's)
    std::string m_ChosenName;
};

class SplashScreenController : public QuellinViewControllerBase
{
public:
    static SplashScreenController* Instance();
    void create(const std::shared_ptr<plat::Window>& window);
    uint32_t supportedInterfaceOrientations() const override;

    void willRotateToInterfaceOrientation(int32_t to, double duration) override;
    void didRotateFromInterfaceOrientation(int32_t from) override;
    void viewWillTransitionToSize(plat::Size size, plat::TransitionCoordinator* coordinator) override;

    const LaunchImageContext& context() const { return m_Context; }
    bool storyboardInUse() const { return m_StoryboardInUse; }
    bool landscapeStoryboard() const { return m_LandscapeStoryboard; }

private:
    LaunchImageContext m_Context;
    bool m_StoryboardInUse = false;
    bool m_LandscapeStoryboard = false;
};

void CreateLaunchSplash(const std::shared_ptr<plat::Window>& window);
void RemoveLaunchSplash();

class ActivityIndicator : public plat::View
{
public:
    ActivityIndicator(int32_t style);
    void show(const std::shared_ptr<plat::View>& parent);
    void layoutSubviews() override;
    void stopAnimating() { m_Animating = false; }
    bool isAnimating() const { return m_Animating; }
    int32_t style() const { return m_Style; }
    plat::Size center() const { return m_Center; }
    static ActivityIndicator* Instance();

private:
    std::weak_ptr<plat::View> m_Parent;
    int32_t m_Style;
    bool m_Animating = false;
    plat::Size m_Center;
};

void ShowLoadingSpinner(const std::shared_ptr<plat::View>& parent, int32_t style);
void HideLoadingSpinner();

// Draws the splash (scaled to fit, black around it) and the spinner's twelve spokes into an RGBA
// picture of `width` x `height` pixels, bottom row first (as GL reads). `phase` turns the spokes.
void ComposeSplashPicture(const SplashImage& image, bool spinner, int32_t phase, int32_t width, int32_t height,
                          std::vector<uint8_t>& out);
// Shows the current splash (and spinner) on a window surface; false when there is nothing to show
// or the window refused.
bool PresentLaunchSplash(plat::HostSurface& surface, plat::GLContext& context, int32_t phase);

// The Info.plist "UILaunchStoryboardName" of the main bundle (empty: none), read once and kept.
const char* QuellinLaunchStoryboardName();
