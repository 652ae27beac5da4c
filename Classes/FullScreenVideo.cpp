#include "Classes/FullScreenVideo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <png.h>

#include "Classes/QuellinAppController.h"
#include "Kits/AudioKit/Output.h"
#include "Kits/SystemShell/Foundation/ClassRegistry.h"
#include "Kits/SystemShell/Foundation/NotificationNames.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/UIKit/Screen.h"
#include "Kits/SystemShell/UIKit/ViewController.h"

namespace
{
std::shared_ptr<plat::View> s_TestRoot;
std::shared_ptr<plat::ViewController> s_TestTop;
std::shared_ptr<MPVideoPlayback> s_CurrentMP;
std::shared_ptr<AVKitVideoPlayback> s_CurrentAVKit;
bool s_AVKitInitialized = false;
bool s_AVKitFound = false;

plat::Rect RootBounds()
{
    std::shared_ptr<plat::View> root = FullScreenVideoRootView();
    return root ? root->bounds() : plat::Rect{};
}

void ResumeEngine()
{
    if (QuellinIsApplicationPaused())
        QuellinPause(0);
}

// The top-most visible player view below `view`, the later subview winning.
plat::PlayerView* TopPlayerView(plat::View& view)
{
    if (view.isHidden())
        return nullptr;
    const std::vector<std::shared_ptr<plat::View>>& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (plat::PlayerView* found = TopPlayerView(**it))
            return found;
    return dynamic_cast<plat::PlayerView*>(&view);
}

std::shared_ptr<plat::Player> ShownPlayer()
{
    if (s_CurrentAVKit && s_CurrentAVKit->videoPlayer() && s_CurrentAVKit->videoPlayer()->player())
        return s_CurrentAVKit->videoPlayer()->player();
    if (s_CurrentMP && s_CurrentMP->moviePlayer())
        return s_CurrentMP->moviePlayer()->player();
    return nullptr;
}
} // namespace

namespace
{
// A windowless run has no view tree: the movies show in one of the main screen's size, under a
// controller of their own.
const std::shared_ptr<plat::ViewController>& WindowlessRoot()
{
    static std::shared_ptr<plat::ViewController> s_Root;
    if (!s_Root)
    {
        const std::shared_ptr<plat::Screen>& screen = plat::Screen::mainScreen();
        s_Root = std::make_shared<plat::ViewController>();
        s_Root->setView(std::make_shared<plat::View>(screen ? screen->bounds() : plat::Rect{0, 0, 667, 375}));
    }
    return s_Root;
}
} // namespace

std::shared_ptr<plat::View> FullScreenVideoRootView()
{
    if (s_TestRoot)
        return s_TestRoot;
    QuellinAppController* app = QuellinAppController::current();
    if (app && app->rootView())
        return app->rootView();
    return WindowlessRoot()->view();
}

std::shared_ptr<plat::ViewController> FullScreenVideoTopController()
{
    std::shared_ptr<plat::ViewController> top = s_TestTop;
    if (!top)
    {
        QuellinAppController* app = QuellinAppController::current();
        top = app ? app->topMostController() : nullptr;
        if (top)
            return top;
        top = WindowlessRoot();
    }
    while (top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

void SetFullScreenVideoRoot(std::shared_ptr<plat::View> view, std::shared_ptr<plat::ViewController> top)
{
    s_TestRoot = std::move(view);
    s_TestTop = std::move(top);
}

// ============================================================================================
// CancelOnTouchView
// ============================================================================================

CancelOnTouchView::CancelOnTouchView(std::function<void()> onTouch)
    : plat::View(RootBounds()), m_OnTouch(std::move(onTouch))
{
}

void CancelOnTouchView::touchesEnded()
{
    // A copy: the block may remove this view and drop its last reference.
    std::function<void()> block = m_OnTouch;
    if (block)
        block();
}

void CancelOnTouchView::onQuellinUpdateViewLayout()
{
    const plat::Rect bounds = RootBounds();
    setFrame(bounds);
    for (const std::shared_ptr<plat::View>& view : subviews())
        view->setFrame(bounds);
}

// ============================================================================================
// MPVideoPlayback
// ============================================================================================

void MPVideoPlayback::initAndPlay(const std::string& url, const plat::Color& bgColor, int64_t controls, int64_t scaling,
                                  bool cancelOnTouch)
{
    QuellinPause(1);
    m_BgColor = bgColor;
    m_ControlMode = controls;
    m_ScalingMode = scaling;
    m_CancelOnTouch = cancelOnTouch;
    std::weak_ptr<MPVideoPlayback> weak = shared_from_this();
    m_LayoutObserver = plat::NotificationCenter::defaultCenter().addObserverForName(
        plat::kQuellinViewDidLayoutSubviews, nullptr, [weak](const plat::Notification& n) {
            if (auto self = weak.lock())
                self->viewDidLayoutSubviews(n);
        });
    plat::RunLoop::main().performAfterDelay(0, [weak, url] {
        if (auto self = weak.lock())
            self->actuallyStartTheMovie(url);
    });
}

void MPVideoPlayback::actuallyStartTheMovie(const std::string& url)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_Finished)
        return;
    m_MoviePlayer = std::make_shared<plat::MoviePlayerController>(url);
    m_MoviePlayer->backgroundView()->setBackgroundColor(m_BgColor);
    m_MoviePlayer->prepareToPlay();
    m_MoviePlayer->setControlStyle(m_ControlMode);
    m_MoviePlayer->setScalingMode(m_ScalingMode);
    plat::NotificationCenter& center = plat::NotificationCenter::defaultCenter();
    std::weak_ptr<MPVideoPlayback> weak = shared_from_this();
    auto observe = [&](const char* name, const void* object,
                       void (MPVideoPlayback::*handler)(const plat::Notification&)) {
        m_Observers.push_back(center.addObserverForName(name, object, [weak, handler](const plat::Notification& n) {
            if (auto self = weak.lock())
                ((*self).*handler)(n);
        }));
    };
    const void* movie = m_MoviePlayer.get();
    observe(plat::kMoviePlayerPlaybackDidFinishNotification, movie, &MPVideoPlayback::moviePlayBackDidFinish);
    observe(plat::kMoviePlayerDidExitFullscreenNotification, movie, &MPVideoPlayback::moviePlayBackDidFinish);
    observe(plat::kMovieSourceTypeAvailableNotification, movie, &MPVideoPlayback::moviePlayBackSourceTypeAvailable);
    observe(plat::kMovieMediaTypesAvailableNotification, movie, &MPVideoPlayback::moviePlayBackMediaTypesAvailable);
    observe(plat::kMovieNaturalSizeAvailableNotification, movie, &MPVideoPlayback::moviePlayBackNaturalSizeAvailable);
    observe(plat::kAudioSessionRouteChangeNotification, nullptr, &MPVideoPlayback::audioRouteChanged);

    const std::shared_ptr<plat::View> root = FullScreenVideoRootView();
    m_MoviePlayer->view()->setFrame(RootBounds());
    std::shared_ptr<plat::View> shown = m_MoviePlayer->view();
    if (m_CancelOnTouch)
    {
        m_CancelOnTouchView = std::make_shared<CancelOnTouchView>([weak] {
            if (auto self = weak.lock())
                self->finish();
        });
        m_CancelOnTouchView->addSubview(shown);
        shown = m_CancelOnTouchView;
    }
    if (root)
        root->addSubview(shown);
    // Plays once loaded, as the system's controller does after preparing.
    m_MoviePlayer->play();
}

void MPVideoPlayback::moviePlayBackDidFinish(const plat::Notification&)
{
    finish();
}

void MPVideoPlayback::moviePlayBackSourceTypeAvailable(const plat::Notification&)
{
    if (m_MoviePlayer && m_MoviePlayer->movieSourceType() == plat::MoviePlayerController::kSourceTypeUnknown)
        finish();
}

void MPVideoPlayback::moviePlayBackMediaTypesAvailable(const plat::Notification&)
{
    if (m_MoviePlayer && m_MoviePlayer->movieMediaTypes() == plat::MoviePlayerController::kMediaTypeNone)
        finish();
}

void MPVideoPlayback::moviePlayBackNaturalSizeAvailable(const plat::Notification&)
{
    if (!m_MoviePlayer)
        return;
    const plat::Rect bounds = RootBounds();
    if (m_ScalingMode == plat::MoviePlayerController::kScalingAspectFit &&
        VideoPlayer::CheckScalingModeAspectFill(m_MoviePlayer->naturalSize(), {bounds.width, bounds.height}))
    {
        m_ScalingMode = plat::MoviePlayerController::kScalingAspectFill;
        m_MoviePlayer->setScalingMode(m_ScalingMode);
    }
}

void MPVideoPlayback::audioRouteChanged(const plat::Notification&)
{
    if (m_MoviePlayer)
        m_MoviePlayer->play();
}

void MPVideoPlayback::viewDidLayoutSubviews(const plat::Notification&)
{
    if (m_MoviePlayer)
        m_MoviePlayer->view()->setFrame(RootBounds());
}

void MPVideoPlayback::finish()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_Finished)
        return;
    m_Finished = true;
    // Kept alive to the end: forgetting the current playback may drop the last reference.
    std::shared_ptr<MPVideoPlayback> self = shared_from_this();
    plat::NotificationCenter& center = plat::NotificationCenter::defaultCenter();
    for (const plat::ObserverToken& token : m_Observers)
        center.removeObserver(token);
    m_Observers.clear();
    if (m_MoviePlayer)
    {
        m_MoviePlayer->view()->removeFromSuperview();
        m_MoviePlayer->pause();
        m_MoviePlayer->stop();
    }
    if (m_CancelOnTouchView)
        m_CancelOnTouchView->removeFromSuperview();
    m_CancelOnTouchView.reset();
    // Let go on the next turn: finish may run inside the controller's own notification.
    plat::RunLoop::main().performBlock([movie = std::move(m_MoviePlayer)] {});
    if (s_CurrentMP == self)
        s_CurrentMP.reset();
    if (m_LayoutObserver)
        center.removeObserver(m_LayoutObserver);
    m_LayoutObserver = {};
    ResumeEngine();
}

// ============================================================================================
// AVKitVideoPlayback
// ============================================================================================

void AVKitVideoPlayback::initialize()
{
    if (s_AVKitInitialized)
        return;
    s_AVKitInitialized = true;
    if (plat::LoadFramework(plat::kAVKitFrameworkPath))
        s_AVKitFound = plat::ClassRegistry::shared().contains("AVPlayerViewController");
    if (!s_AVKitFound)
    {
        plat::UnloadFramework(plat::kAVKitFrameworkPath);
        return;
    }
    // The controller turns as the root controller allows.
    plat::PlayerViewController::setSupportedOrientationsProvider([]() -> uint32_t {
        QuellinAppController* app = QuellinAppController::current();
        if (app && app->rootViewController())
            return app->rootViewController()->supportedInterfaceOrientations();
        return 2;
    });
}

bool AVKitVideoPlayback::IsSupported()
{
    initialize();
    return s_AVKitFound;
}

void AVKitVideoPlayback::initAndPlay(const std::string& url, const plat::Color& bgColor, bool showControls,
                                     const std::string& videoGravity, bool cancelOnTouch)
{
    QuellinPause(1);
    m_BgColor = bgColor;
    m_ShowControls = showControls;
    m_VideoGravity = videoGravity;
    m_CancelOnTouch = cancelOnTouch;
    std::weak_ptr<AVKitVideoPlayback> weak = shared_from_this();
    plat::RunLoop::main().performAfterDelay(0, [weak, url] {
        if (auto self = weak.lock())
            self->actuallyStartTheMovie(url);
    });
}

void AVKitVideoPlayback::actuallyStartTheMovie(const std::string& url)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_Finished)
        return;
    m_VideoViewController = plat::ClassRegistry::shared().create<plat::PlayerViewController>("AVPlayerViewController");
    if (!m_VideoViewController)
    {
        finish();
        return;
    }
    m_VideoViewController->setShowsPlaybackControls(m_ShowControls);
    m_VideoViewController->playerView().setBackgroundColor(m_BgColor);
    m_VideoViewController->setVideoGravity(m_VideoGravity);
    std::weak_ptr<AVKitVideoPlayback> weak = shared_from_this();
    m_VideoViewController->setDismissalHandler([weak] {
        if (auto self = weak.lock())
            self->animationControllerForDismissedController();
    });
    if (m_CancelOnTouch)
    {
        m_CancelOnTouchView = std::make_shared<CancelOnTouchView>([weak] {
            if (auto self = weak.lock())
                self->finish();
        });
        m_VideoViewController->view()->addSubview(m_CancelOnTouchView);
    }
    m_VideoPlayer = std::make_shared<VideoPlayer>();
    m_VideoPlayer->delegate = this;
    if (!m_VideoPlayer->loadVideo(url))
        finish();
}

void AVKitVideoPlayback::onPlayerReady()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_Finished || !m_VideoViewController)
        return;
    m_VideoViewController->setPlayer(m_VideoPlayer->player());
    const plat::Rect bounds = RootBounds();
    if (VideoPlayer::CheckScalingModeAspectFill(m_VideoPlayer->videoSize(), {bounds.width, bounds.height}) &&
        m_VideoGravity == plat::PlayerLayer::kResizeAspect)
    {
        m_VideoGravity = plat::PlayerLayer::kResizeAspectFill;
        m_VideoViewController->setVideoGravity(m_VideoGravity);
    }
    m_VideoPlayer->playVideoPlayer();
    std::shared_ptr<plat::ViewController> top = FullScreenVideoTopController();
    if (top && top != m_VideoViewController && !m_VideoViewController->isBeingPresented())
        m_VideoViewController->presentFrom(*top, false);
}

void AVKitVideoPlayback::onPlayerDidFinishPlayingVideo()
{
    finish();
}

void AVKitVideoPlayback::onPlayerError(const VideoPlayerError*)
{
    finish();
}

void AVKitVideoPlayback::animationControllerForDismissedController()
{
    finish();
}

void AVKitVideoPlayback::finish()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_Finished)
        return;
    m_Finished = true;
    std::shared_ptr<AVKitVideoPlayback> self = shared_from_this();
    if (m_VideoViewController && FullScreenVideoTopController() == m_VideoViewController &&
        !m_VideoViewController->isBeingDismissed())
        m_VideoViewController->dismiss(false);
    if (m_CancelOnTouchView)
        m_CancelOnTouchView->removeFromSuperview();
    if (m_VideoPlayer)
    {
        m_VideoPlayer->delegate = nullptr;
        m_VideoPlayer->unloadPlayer();
    }
    m_VideoViewController.reset();
    // Let go on the next turn: finish may run inside one of the player's own reports.
    plat::RunLoop::main().performBlock([player = std::move(m_VideoPlayer)] {});
    m_CancelOnTouchView.reset();
    if (s_CurrentAVKit == self)
        s_CurrentAVKit.reset();
    ResumeEngine();
}

// ============================================================================================
// The shell's entry, the stop functions and the presenting
// ============================================================================================

void MPVideoPlaybackStop()
{
    if (std::shared_ptr<MPVideoPlayback> playback = s_CurrentMP)
        playback->finish();
}

void AVKitVideoPlaybackStop()
{
    if (std::shared_ptr<AVKitVideoPlayback> playback = s_CurrentAVKit)
        playback->finish();
}

std::shared_ptr<MPVideoPlayback> CurrentMPVideoPlayback()
{
    return s_CurrentMP;
}

std::shared_ptr<AVKitVideoPlayback> CurrentAVKitVideoPlayback()
{
    return s_CurrentAVKit;
}

void PlayFullScreenVideo(const std::string& path, uint32_t argb, int32_t controls, int32_t scaling, bool cancelOnTouch,
                         int32_t kind)
{
    std::string url = path;
    if (path.find("://") == std::string::npos)
    {
        std::error_code ec;
        url = "file://" + std::filesystem::absolute(path, ec).string();
    }
    const plat::Color color{((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0, (argb & 0xff) / 255.0,
                            ((argb >> 24) & 0xff) / 255.0};
    if (kind == 1 && AVKitVideoPlayback::IsSupported())
    {
        AVKitVideoPlaybackStop();
        s_CurrentAVKit = std::make_shared<AVKitVideoPlayback>();
        s_CurrentAVKit->initAndPlay(
            url, color, controls != 0,
            scaling == 2 ? plat::PlayerLayer::kResizeAspectFill : plat::PlayerLayer::kResizeAspect, cancelOnTouch);
        return;
    }
    MPVideoPlaybackStop();
    s_CurrentMP = std::make_shared<MPVideoPlayback>();
    s_CurrentMP->initAndPlay(url, color, controls, scaling, cancelOnTouch);
}

bool FullScreenVideoShowing()
{
    return s_CurrentMP != nullptr || s_CurrentAVKit != nullptr;
}

void FullScreenVideoTouch(int phase)
{
    std::shared_ptr<CancelOnTouchView> view;
    if (s_CurrentAVKit)
        view = s_CurrentAVKit->cancelOnTouchView();
    if (!view && s_CurrentMP)
        view = s_CurrentMP->cancelOnTouchView();
    if (!view)
        return;
    if (phase == 0)
        view->touchesBegan();
    else if (phase == 1)
        view->touchesMoved();
    else if (phase == 2)
        view->touchesEnded();
    else
        view->touchesCancelled();
}

void FullScreenVideoTick()
{
    if (std::shared_ptr<plat::Player> player = ShownPlayer())
        player->tick();
    // The engine's updates stand still: the movie's sound is mixed as the clock passes it.
    if (audiokit::OutputDevice* device = audiokit::OutputDevice::Current())
        device->MixToClock();
}

bool ComposeFullScreenVideoFrame(int32_t width, int32_t height, std::vector<uint8_t>& rgba)
{
    rgba.assign(size_t(std::max(width, 0)) * std::max(height, 0) * 4, 0);
    std::shared_ptr<plat::View> root = FullScreenVideoRootView();
    plat::PlayerView* view = root ? TopPlayerView(*root) : nullptr;
    plat::Color background;
    if (view)
        background = view->backgroundColor();
    const uint8_t fill[4] = {uint8_t(std::lround(background.r * 255)), uint8_t(std::lround(background.g * 255)),
                             uint8_t(std::lround(background.b * 255)), 255};
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::copy(fill, fill + 4, &rgba[i]);
    if (!view || !view->player())
        return false;
    std::vector<uint8_t> picture;
    uint32_t pw = 0, ph = 0;
    if (!view->player()->currentPicture(picture, pw, ph))
        return false;
    const plat::Rect placed = plat::PlayerLayer::placement(
        {double(pw), double(ph)}, {0, 0, double(width), double(height)}, view->playerLayer().videoGravity());
    const int32_t x0 = std::max(0, int32_t(std::lround(placed.x))), y0 = std::max(0, int32_t(std::lround(placed.y)));
    const int32_t x1 = std::min(width, int32_t(std::lround(placed.x + placed.width)));
    const int32_t y1 = std::min(height, int32_t(std::lround(placed.y + placed.height)));
    for (int32_t y = y0; y < y1; ++y)
    {
        const uint32_t sy = std::min(ph - 1, uint32_t(std::max(0.0, (y + 0.5 - placed.y) * ph / placed.height)));
        for (int32_t x = x0; x < x1; ++x)
        {
            const uint32_t sx = std::min(pw - 1, uint32_t(std::max(0.0, (x + 0.5 - placed.x) * pw / placed.width)));
            const uint8_t* s = &picture[(size_t(sy) * pw + sx) * 4];
            uint8_t* d = &rgba[(size_t(y) * width + x) * 4];
            d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
        }
    }
    return true;
}

bool WriteFullScreenVideoCapture(const std::string& path, int32_t width, int32_t height,
                                 const std::vector<uint8_t>& rgba)
{
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * height * 4)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    std::vector<uint8_t> row(size_t(width) * 3);
    if (ok && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t y = 0; y < height; ++y)
        {
            const uint8_t* source = &rgba[size_t(y) * width * 4];
            for (int32_t x = 0; x < width; ++x)
                row[size_t(x) * 3] = source[x * 4], row[size_t(x) * 3 + 1] = source[x * 4 + 1],
                                row[size_t(x) * 3 + 2] = source[x * 4 + 2];
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    else
        ok = false;
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(file) == 0 && ok;
}

namespace
{
struct BlitFunctions
{
    void (*GenTextures)(int32_t, uint32_t*) = nullptr;
    void (*DeleteTextures)(int32_t, const uint32_t*) = nullptr;
    void (*BindTexture)(uint32_t, uint32_t) = nullptr;
    void (*TexImage2D)(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t,
                       const void*) = nullptr;
    void (*GenFramebuffers)(int32_t, uint32_t*) = nullptr;
    void (*DeleteFramebuffers)(int32_t, const uint32_t*) = nullptr;
    void (*BindFramebuffer)(uint32_t, uint32_t) = nullptr;
    void (*FramebufferTexture2D)(uint32_t, uint32_t, uint32_t, uint32_t, int32_t) = nullptr;
    void (*BlitFramebuffer)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                            uint32_t) = nullptr;
    void (*GetIntegerv)(uint32_t, int32_t*) = nullptr;
    void (*PixelStorei)(uint32_t, int32_t) = nullptr;
    bool loaded = false;
};

template<class T>
bool LoadGL(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(plat::GLContext::getProcAddress(name));
    return slot != nullptr;
}
} // namespace

void DrawFullScreenVideoFrame(uint32_t framebuffer, int32_t width, int32_t height, const std::vector<uint8_t>& rgba)
{
    if (plat::GLContext::currentContext() == nullptr || width <= 0 || height <= 0 ||
        rgba.size() < size_t(width) * height * 4)
        return;
    static BlitFunctions gl;
    if (!gl.loaded)
        gl.loaded = LoadGL(gl.GenTextures, "glGenTextures") && LoadGL(gl.DeleteTextures, "glDeleteTextures") &&
                    LoadGL(gl.BindTexture, "glBindTexture") && LoadGL(gl.TexImage2D, "glTexImage2D") &&
                    LoadGL(gl.GenFramebuffers, "glGenFramebuffers") &&
                    LoadGL(gl.DeleteFramebuffers, "glDeleteFramebuffers") &&
                    LoadGL(gl.BindFramebuffer, "glBindFramebuffer") &&
                    LoadGL(gl.FramebufferTexture2D, "glFramebufferTexture2D") &&
                    LoadGL(gl.BlitFramebuffer, "glBlitFramebuffer") && LoadGL(gl.GetIntegerv, "glGetIntegerv") &&
                    LoadGL(gl.PixelStorei, "glPixelStorei");
    if (!gl.loaded)
        return;
    constexpr uint32_t kTexture2D = 0x0DE1, kTextureBinding = 0x8069, kRead = 0x8CA8, kDraw = 0x8CA9;
    constexpr uint32_t kReadBinding = 0x8CAA, kDrawBinding = 0x8CA6, kColor0 = 0x8CE0, kColorBit = 0x4000;
    int32_t texture = 0, read = 0, draw = 0;
    gl.GetIntegerv(kTextureBinding, &texture);
    gl.GetIntegerv(kReadBinding, &read);
    gl.GetIntegerv(kDrawBinding, &draw);
    uint32_t name = 0, source = 0;
    gl.GenTextures(1, &name);
    gl.BindTexture(kTexture2D, name);
    gl.PixelStorei(0x0CF5, 4);
    gl.TexImage2D(kTexture2D, 0, 0x1908, width, height, 0, 0x1908, 0x1401, rgba.data());
    gl.GenFramebuffers(1, &source);
    gl.BindFramebuffer(kRead, source);
    gl.FramebufferTexture2D(kRead, kColor0, kTexture2D, name, 0);
    gl.BindFramebuffer(kDraw, framebuffer);
    // The picture's rows run from the top; the framebuffer's from the bottom.
    gl.BlitFramebuffer(0, 0, width, height, 0, height, width, 0, kColorBit, 0x2600);
    gl.BindFramebuffer(kRead, uint32_t(read));
    gl.BindFramebuffer(kDraw, uint32_t(draw));
    gl.DeleteFramebuffers(1, &source);
    gl.BindTexture(kTexture2D, uint32_t(texture));
    gl.DeleteTextures(1, &name);
}
