#include "Classes/SplashScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <png.h>

#include "Classes/QuellinAppController.h"
#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/UIKit/Device.h"
#include "Kits/SystemShell/UIKit/HostWindow.h"
#include "Kits/SystemShell/UIKit/Screen.h"

namespace
{
std::shared_ptr<SplashScreen> s_Splash;
std::shared_ptr<SplashScreenController> s_Controller;
std::shared_ptr<ActivityIndicator> s_Indicator;

bool IsPad()
{
    return plat::Device::hardwareModel().rfind("iPad", 0) == 0;
}

bool HasSide(const plat::Size& size, double side)
{
    return size.width == side || size.height == side;
}

std::string BundleFile(const std::string& name)
{
    const std::shared_ptr<plat::Bundle> bundle = plat::Bundle::mainBundle();
    const std::string folder = bundle ? bundle->bundlePath() : plat::Bundle::mainBundleFolder();
    return folder + "/" + name;
}

std::string StoryboardName()
{
    return QuellinLaunchStoryboardName();
}
} // namespace

const char* QuellinLaunchStoryboardName()
{
    // Read once per main bundle: the Info.plist does not change under a running application.
    static std::weak_ptr<plat::Bundle> s_ReadFrom;
    static std::string s_Name;
    static bool s_Read = false;
    const std::shared_ptr<plat::Bundle> bundle = plat::Bundle::mainBundle();
    if (!s_Read || s_ReadFrom.lock() != bundle)
    {
        const plat::Value* value = bundle ? bundle->objectForInfoDictionaryKey("UILaunchStoryboardName") : nullptr;
        s_Name = value != nullptr && value->isString() ? value->stringValue() : std::string();
        s_ReadFrom = bundle;
        s_Read = true;
    }
    return s_Name.c_str();
}

// ---- Images ----------------------------------------------------------------------------------------

bool LoadSplashImage(const std::string& path, SplashImage& out)
{
    out = SplashImage();
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    // Launch artwork is at most a few screens large; anything beyond is not a launch image, and its
    // claimed size alone would cost up to a gigabyte of pixels.
    if (image.width == 0 || image.height == 0 || image.width > kMaxSplashImageSide ||
        image.height > kMaxSplashImageSide)
    {
        png_image_free(&image);
        return false;
    }
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    out.width = int32_t(image.width);
    out.height = int32_t(image.height);
    out.rgba = std::move(pixels);
    return true;
}

// ---- Names ------------------------------------------------------------------------------------------

std::string LaunchImageAssetName(const LaunchImageContext& c)
{
    if (c.pad)
        return "LaunchImage~iPad";
    if (HasSide(c.screenPoints, 568))
        return "LaunchImage~568h";
    if (HasSide(c.screenPoints, 667))
        return "LaunchImage~667h";
    if (HasSide(c.screenPoints, 736))
        return "LaunchImage~736h";
    return "LaunchImage";
}

std::string LaunchImageName(const LaunchImageContext& c, int32_t o)
{
    std::string orientation;
    if (c.rotatingSplash)
    {
        const bool portraitFlag = c.portrait || c.portraitUpsideDown;
        const bool landscapeFlag = c.landscapeRight || c.landscapeLeft;
        if ((o == 1 || o == 2) && portraitFlag)
            orientation = "-Portrait";
        else if ((o == 3 || o == 4) && landscapeFlag)
            orientation = "-Landscape";
        else
            orientation = portraitFlag ? "-Portrait" : "-Landscape";
    }
    if (c.pad)
    {
        const double s = std::min(c.scale, 2.0);
        return std::string("LaunchImage") + (c.ios7 ? "-700" : "") + orientation + (s > 1 ? "@2x" : "") + "~ipad";
    }
    const double s = std::min(c.scale, 3.0);
    std::string scale = s <= 1 ? "" : (s <= 2 ? "@2x" : "@3x");
    std::string system, size;
    if (HasSide(c.screenPoints, 568))
        size = "-568h", system = c.ios7 ? "-700" : "";
    else if (HasSide(c.screenPoints, 667))
    {
        size = "-667h", system = "-800";
        if (c.scale > 2)
            scale = "@2x";
    }
    else if (HasSide(c.screenPoints, 736))
        size = "-736h", system = "-800";
    else
        system = c.ios7 ? "-700" : "";
    return "LaunchImage" + system + orientation + size + scale;
}

// ---- SplashScreen ----------------------------------------------------------------------------------

SplashScreen* SplashScreen::InstancePointer()
{
    return s_Splash.get();
}

std::shared_ptr<SplashScreen> SplashScreen::Instance()
{
    return s_Splash;
}

void SplashScreen::updateOrientation(int32_t o)
{
    const double scale = ScreenScale(*plat::Screen::mainScreen());
    QuellinNoteScreenChange(int32_t(bounds().width * scale), int32_t(bounds().height * scale), o);
    const bool pad = IsPad();
    const std::string nib = pad ? "LaunchScreen-iPad" : "LaunchScreen-iPhone";
    SplashScreenController* controller = SplashScreenController::Instance();
    const bool storyboard = controller != nullptr && controller->storyboardInUse();
    if (storyboard && std::filesystem::is_regular_file(BundleFile(nib + ".png")))
    {
        if (m_XibImage.empty())
        {
            m_ChosenName = nib + ".png";
            LoadSplashImage(BundleFile(m_ChosenName), m_XibImage);
        }
        return;
    }
    LaunchImageContext context = controller != nullptr ? controller->context() : LaunchImageContext();
    SplashImage image;
    bool found = false;
    if (context.ios7)
    {
        const std::string asset = "AssetCatalog/" + LaunchImageAssetName(context) + ".png";
        if (std::filesystem::is_regular_file(BundleFile(asset)))
        {
            m_ChosenName = asset;
            found = LoadSplashImage(BundleFile(asset), image);
        }
    }
    if (!found)
    {
        m_ChosenName = LaunchImageName(context, o) + ".png";
        LoadSplashImage(BundleFile(m_ChosenName), image);
    }
    // A missing or unreadable image leaves the splash empty.
    m_Image = std::move(image);
}

void SplashScreen::FreeSubviews()
{
    m_Image = SplashImage();
    m_XibImage = SplashImage();
}

// ---- SplashScreenController ----------------------------------------------------------------------

SplashScreenController* SplashScreenController::Instance()
{
    return s_Controller.get();
}

void SplashScreenController::create(const std::shared_ptr<plat::Window>& window)
{
    const std::shared_ptr<plat::Bundle> bundle = plat::Bundle::mainBundle();
    const plat::Value* list = bundle ? bundle->objectForInfoDictionaryKey("UISupportedInterfaceOrientations") : nullptr;
    auto listed = [list](const char* name) {
        if (list == nullptr || !list->isArray())
            return false;
        for (const plat::Value& entry : list->arrayValue())
            if (entry.isString() && entry.stringValue() == name)
                return true;
        return false;
    };
    const bool pad = IsPad();
    const plat::Rect screen = plat::Screen::mainScreen()->bounds();
    m_Context.pad = pad;
    m_Context.screenPoints = screen.size();
    m_Context.scale = plat::Screen::mainScreen()->scale();
    m_Context.ios7 = plat::SystemIsIOS7OrLater();
    m_Context.portrait = listed("UIInterfaceOrientationPortrait");
    m_Context.portraitUpsideDown = listed("UIInterfaceOrientationPortraitUpsideDown");
    m_Context.landscapeRight = listed("UIInterfaceOrientationLandscapeRight");
    m_Context.landscapeLeft = listed("UIInterfaceOrientationLandscapeLeft");
    m_Context.rotatingSplash = pad || HasSide(screen.size(), 736);
    const std::string storyboard = StoryboardName();
    m_StoryboardInUse = !storyboard.empty() && plat::SystemIsIOS8OrLater() &&
                        ((storyboard == "LaunchScreen-iPad" && pad) || (storyboard == "LaunchScreen-iPhone" && !pad));
    m_LandscapeStoryboard = m_StoryboardInUse && !m_Context.portrait && !m_Context.portraitUpsideDown;

    s_Splash = std::make_shared<SplashScreen>(screen);
    s_Splash->setContentScaleFactor(plat::Screen::mainScreen()->scale());
    if (m_Context.rotatingSplash)
        s_Splash->setAutoresizingMask(plat::View::kFlexibleWidthAndHeight);
    else
    {
        if (m_Context.portrait || m_Context.portraitUpsideDown)
            m_Context.landscapeRight = m_Context.landscapeLeft = false;
        if (m_Context.landscapeRight && m_StoryboardInUse)
            m_Context.landscapeLeft = false;
    }
    setView(s_Splash);
    setWantsFullScreenLayout(true);
    // The interface shows the controller in the device's orientation when it supports it, else
    // in the first orientation it supports.
    QuellinAppController* app = QuellinAppController::current();
    const int32_t device = app != nullptr && app->deviceOrientation() != 0 ? app->deviceOrientation() : 1;
    const uint32_t mask = supportedInterfaceOrientations();
    int32_t shown = device;
    if ((mask & (1u << device)) == 0)
        for (int32_t o : {1, 2, 3, 4})
            if ((mask & (1u << o)) != 0)
            {
                shown = o;
                break;
            }
    setInterfaceOrientation(shown);
    if (window)
    {
        window->addSubview(s_Splash);
        window->setRootViewController(shared_from_this());
        window->bringSubviewToFront(s_Splash.get());
    }
    const int32_t o = ControllerOrientation(*this);
    s_Splash->updateOrientation(o);
    ApplyOrientationTransform(*this, *s_Splash, m_Context.rotatingSplash ? o : (m_LandscapeStoryboard ? 3 : 1));
}

uint32_t SplashScreenController::supportedInterfaceOrientations() const
{
    uint32_t mask = 0;
    if (m_Context.portrait)
        mask |= 2;
    if (m_Context.portraitUpsideDown)
        mask |= 4;
    if (m_Context.landscapeRight)
        mask |= 8;
    if (m_Context.landscapeLeft)
        mask |= 16;
    return mask;
}

void SplashScreenController::willRotateToInterfaceOrientation(int32_t to, double duration)
{
    if (m_Context.rotatingSplash && s_Splash)
        s_Splash->updateOrientation(ClampOrientation(to));
    plat::ViewController::willRotateToInterfaceOrientation(to, duration);
}

void SplashScreenController::didRotateFromInterfaceOrientation(int32_t from)
{
    if (!m_Context.rotatingSplash && s_Splash)
        ApplyOrientationTransform(*this, *s_Splash, m_LandscapeStoryboard ? 3 : 1);
    plat::ViewController::didRotateFromInterfaceOrientation(from);
}

void SplashScreenController::viewWillTransitionToSize(plat::Size size, plat::TransitionCoordinator* coordinator)
{
    const plat::AffineTransform t =
        coordinator != nullptr ? coordinator->targetTransform() : plat::AffineTransform{0, 0, 0, 0, 0, 0};
    const int32_t next = OrientationAfterTransform(ControllerOrientation(*this), t);
    if (m_Context.rotatingSplash && s_Splash)
        s_Splash->updateOrientation(next);
    if (coordinator != nullptr)
        coordinator->animateAlongsideTransition([this] {
            if (!m_Context.rotatingSplash && s_Splash)
                ApplyOrientationTransform(*this, *s_Splash, m_LandscapeStoryboard ? 3 : 1);
        });
    plat::ViewController::viewWillTransitionToSize(size, coordinator);
}

void CreateLaunchSplash(const std::shared_ptr<plat::Window>& window)
{
    s_Controller = std::make_shared<SplashScreenController>();
    s_Controller->create(window);
}

void RemoveLaunchSplash()
{
    if (!s_Splash)
        return;
    s_Splash->removeFromSuperview();
    s_Splash->FreeSubviews();
    s_Splash.reset();
    s_Controller.reset();
}

// ---- ActivityIndicator ----------------------------------------------------------------------------

ActivityIndicator::ActivityIndicator(int32_t style)
    : plat::View({0, 0, style == 0 ? 37.0 : 20.0, style == 0 ? 37.0 : 20.0}), m_Style(style)
{
}

ActivityIndicator* ActivityIndicator::Instance()
{
    return s_Indicator.get();
}

void ActivityIndicator::show(const std::shared_ptr<plat::View>& parent)
{
    m_Parent = parent;
    if (parent)
        parent->addSubview(shared_from_this());
    m_Animating = true;
    layoutSubviews();
}

void ActivityIndicator::layoutSubviews()
{
    if (const std::shared_ptr<plat::View> parent = m_Parent.lock())
        m_Center = {parent->bounds().width * 0.5, parent->bounds().height * 0.5};
}

void ShowLoadingSpinner(const std::shared_ptr<plat::View>& parent, int32_t style)
{
    if (s_Indicator || style < 0)
        return;
    s_Indicator = std::make_shared<ActivityIndicator>(style);
    s_Indicator->setContentScaleFactor(plat::Screen::mainScreen()->scale());
    s_Indicator->show(parent);
}

void HideLoadingSpinner()
{
    if (!s_Indicator)
        return;
    s_Indicator->stopAnimating();
    s_Indicator->removeFromSuperview();
    s_Indicator.reset();
}

// ---- Showing it -------------------------------------------------------------------------------------

void ComposeSplashPicture(const SplashImage& image, bool spinner, int32_t phase, int32_t width, int32_t height,
                          std::vector<uint8_t>& out)
{
    out.assign(size_t(width) * size_t(height) * 4, 0);
    for (size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    if (!image.empty())
    {
        const double s = std::min(double(width) / image.width, double(height) / image.height);
        const int32_t w = std::max(1, int32_t(image.width * s)), h = std::max(1, int32_t(image.height * s));
        const int32_t x0 = (width - w) / 2, y0 = (height - h) / 2;
        for (int32_t y = 0; y < h; ++y)
        {
            const int32_t sy = std::min(image.height - 1, int32_t(y / s));
            // GL rows run bottom up; the image's top up.
            uint8_t* row = &out[(size_t(height - 1 - (y0 + y)) * size_t(width) + size_t(x0)) * 4];
            for (int32_t x = 0; x < w; ++x)
            {
                const int32_t sx = std::min(image.width - 1, int32_t(x / s));
                const uint8_t* p = &image.rgba[(size_t(sy) * size_t(image.width) + size_t(sx)) * 4];
                const uint32_t a = p[3];
                for (int c = 0; c < 3; ++c)
                    row[x * 4 + c] = uint8_t((p[c] * a) / 255);
            }
        }
    }
    if (!spinner)
        return;
    // Twelve spokes about the centre, the leading one brightest.
    const double radius = std::min(width, height) * 0.05 + 8;
    const double cx = width * 0.5, cy = height * 0.5;
    for (int k = 0; k < 12; ++k)
    {
        const double angle = (k + phase) * M_PI / 6;
        const uint8_t level = uint8_t(255 - k * 16);
        for (double r = radius * 0.45; r <= radius; r += 0.5)
            for (double t = -1.5; t <= 1.5; t += 0.5)
            {
                const int32_t x = int32_t(cx + r * std::cos(angle) - t * std::sin(angle));
                const int32_t y = int32_t(cy + r * std::sin(angle) + t * std::cos(angle));
                if (x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                uint8_t* p = &out[(size_t(y) * size_t(width) + size_t(x)) * 4];
                p[0] = p[1] = p[2] = level;
            }
    }
}

bool PresentLaunchSplash(plat::HostSurface& surface, plat::GLContext& context, int32_t phase)
{
    if (!s_Splash)
        return false;
    const plat::Size size = surface.pixelSize();
    const int32_t width = int32_t(size.width), height = int32_t(size.height);
    if (width <= 0 || height <= 0)
        return false;
    std::vector<uint8_t> picture;
    ComposeSplashPicture(s_Splash->image(), s_Indicator != nullptr, phase, width, height, picture);
    using GenFn = void (*)(int32_t, uint32_t*);
    using BindFn = void (*)(uint32_t, uint32_t);
    auto genTextures = reinterpret_cast<GenFn>(plat::GLContext::getProcAddress("glGenTextures"));
    auto bindTexture = reinterpret_cast<BindFn>(plat::GLContext::getProcAddress("glBindTexture"));
    auto texImage = reinterpret_cast<void (*)(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t,
                                              const void*)>(plat::GLContext::getProcAddress("glTexImage2D"));
    auto genFramebuffers = reinterpret_cast<GenFn>(plat::GLContext::getProcAddress("glGenFramebuffers"));
    auto bindFramebuffer = reinterpret_cast<BindFn>(plat::GLContext::getProcAddress("glBindFramebuffer"));
    auto attach = reinterpret_cast<void (*)(uint32_t, uint32_t, uint32_t, uint32_t, int32_t)>(
        plat::GLContext::getProcAddress("glFramebufferTexture2D"));
    auto deleteTextures =
        reinterpret_cast<void (*)(int32_t, const uint32_t*)>(plat::GLContext::getProcAddress("glDeleteTextures"));
    auto deleteFramebuffers =
        reinterpret_cast<void (*)(int32_t, const uint32_t*)>(plat::GLContext::getProcAddress("glDeleteFramebuffers"));
    auto pixelStore = reinterpret_cast<void (*)(uint32_t, int32_t)>(plat::GLContext::getProcAddress("glPixelStorei"));
    if (plat::GLContext::currentContext() == nullptr && !plat::GLContext::setCurrentContext(&context))
        return false;
    uint32_t texture = 0, framebuffer = 0;
    genTextures(1, &texture);
    bindTexture(0x0DE1, texture);
    pixelStore(0x0CF5, 1);
    texImage(0x0DE1, 0, 0x1908, width, height, 0, 0x1908, 0x1401, picture.data());
    genFramebuffers(1, &framebuffer);
    bindFramebuffer(0x8D40, framebuffer);
    attach(0x8D40, 0x8CE0, 0x0DE1, texture, 0);
    const bool shown = surface.present(context, framebuffer, width, height);
    bindFramebuffer(0x8D40, 0);
    bindTexture(0x0DE1, 0);
    deleteFramebuffers(1, &framebuffer);
    deleteTextures(1, &texture);
    return shown;
}
