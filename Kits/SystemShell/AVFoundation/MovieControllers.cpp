#include "Kits/SystemShell/AVFoundation/MovieControllers.h"

#include <mutex>

#include "Kits/SystemShell/Foundation/ClassRegistry.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"

namespace plat
{
namespace
{
std::mutex s_OrientationLock;
std::function<uint32_t()> s_Orientations;
} // namespace

bool LoadFramework(const std::string& path)
{
    if (path != kAVKitFrameworkPath)
        return false;
    ClassRegistry& classes = ClassRegistry::shared();
    if (!classes.contains("AVPlayerViewController"))
        classes.registerClass<PlayerViewController>("AVPlayerViewController",
                                                    [] { return std::make_shared<PlayerViewController>(); });
    return true;
}

void UnloadFramework(const std::string& path)
{
    if (path == kAVKitFrameworkPath)
        ClassRegistry::shared().unregisterClass("AVPlayerViewController");
}

// ============================================================================================
// MoviePlayerController
// ============================================================================================

MoviePlayerController::MoviePlayerController(std::string contentURL, Clock* clock)
    : m_Url(std::move(contentURL)), m_Clock(clock), m_View(std::make_shared<PlayerView>(Rect{0, 0, 0, 0}))
{
}

MoviePlayerController::~MoviePlayerController()
{
    if (m_EndObserver)
        NotificationCenter::defaultCenter().removeObserver(m_EndObserver);
}

void MoviePlayerController::setScalingMode(int64_t mode)
{
    m_ScalingMode = mode;
    const char* gravity = mode == kScalingAspectFill ? PlayerLayer::kResizeAspectFill
                          : mode == kScalingFill     ? PlayerLayer::kResize
                                                     : PlayerLayer::kResizeAspect;
    m_View->playerLayer().setVideoGravity(gravity);
}

void MoviePlayerController::post(const char* name, const Value& info)
{
    NotificationCenter::defaultCenter().post(name, this, info);
}

void MoviePlayerController::prepareToPlay()
{
    if (m_Preparing)
        return;
    m_Preparing = true;
    m_Asset = URLAsset::create(m_Url);
    std::weak_ptr<bool> alive = m_Alive;
    m_Asset->loadValuesAsynchronously({"tracks", "playable"}, [this, alive] {
        if (!alive.expired())
            loaded();
    });
}

void MoviePlayerController::loaded()
{
    if (!m_Asset->isPlayable())
    {
        // What the system answers for a movie it cannot open: an unknown source with no media.
        m_Failed = true;
        post(kMovieSourceTypeAvailableNotification);
        post(kMovieMediaTypesAvailableNotification);
        post(kMoviePlayerPlaybackDidFinishNotification,
             Value::dictionary({{kMoviePlaybackDidFinishReasonKey, Value::numberWithInt(kFinishReasonPlaybackError)},
                                {"error", Value::string(m_Asset->failure())}}));
        return;
    }
    m_SourceType = IsFileURL(m_Url) ? kSourceTypeFile : kSourceTypeStreaming;
    m_MediaTypes = kMediaTypeVideo | (m_Asset->tracksWithMediaType("soun").empty() ? 0 : kMediaTypeAudio);
    m_NaturalSize = m_Asset->tracksWithMediaType("vide")[0].naturalSize;
    m_Player = Player::create(PlayerItem::create(m_Asset), m_Clock);
    m_View->setPlayer(m_Player);
    m_EndObserver = NotificationCenter::defaultCenter().addObserverForName(
        kPlayerItemDidPlayToEndTimeNotification, m_Player->currentItem().get(), [this](const Notification&) {
            post(kMoviePlayerPlaybackDidFinishNotification,
                 Value::dictionary(
                     {{kMoviePlaybackDidFinishReasonKey, Value::numberWithInt(kFinishReasonPlaybackEnded)}}));
        });
    m_Ready = true;
    post(kMovieSourceTypeAvailableNotification);
    post(kMovieMediaTypesAvailableNotification);
    post(kMovieNaturalSizeAvailableNotification);
    if (m_WantsPlay)
        m_Player->play();
}

void MoviePlayerController::play()
{
    m_WantsPlay = true;
    if (!m_Preparing)
        prepareToPlay();
    if (m_Player)
        m_Player->play();
}

void MoviePlayerController::pause()
{
    m_WantsPlay = false;
    if (m_Player)
        m_Player->pause();
}

void MoviePlayerController::stop()
{
    m_WantsPlay = false;
    if (m_Player)
    {
        m_Player->pause();
        m_Player->seekToTime(MediaTime::zero());
    }
}

// ============================================================================================
// PlayerViewController
// ============================================================================================

PlayerViewController::PlayerViewController()
{
    setView(std::make_shared<PlayerView>(Rect{0, 0, 0, 0}));
}

void PlayerViewController::presentFrom(ViewController& presenter, bool)
{
    if (m_Presenter || m_Presenting)
        return;
    m_Presenting = true;
    m_Presenter = &presenter;
    if (presenter.view())
    {
        view()->setFrame(presenter.view()->bounds());
        view()->setAutoresizingMask(View::kFlexibleWidthAndHeight);
        presenter.view()->addSubview(view());
    }
    presenter.setPresentedViewController(std::static_pointer_cast<ViewController>(shared_from_this()));
    viewWillAppear(false);
    m_Presenting = false;
    viewDidAppear(false);
}

void PlayerViewController::dismiss(bool)
{
    if (!m_Presenter || m_Dismissing)
        return;
    m_Dismissing = true;
    // Kept alive through the handler, which may drop the last other reference.
    std::shared_ptr<ViewController> self = shared_from_this();
    viewWillDisappear(false);
    view()->removeFromSuperview();
    ViewController* presenter = m_Presenter;
    m_Presenter = nullptr;
    if (presenter->presentedViewController().get() == this)
        presenter->setPresentedViewController(nullptr);
    viewDidDisappear(false);
    std::function<void()> handler = m_OnDismiss;
    if (handler)
        handler();
    m_Dismissing = false;
}

uint32_t PlayerViewController::supportedInterfaceOrientations() const
{
    std::lock_guard<std::mutex> guard(s_OrientationLock);
    return s_Orientations ? s_Orientations() : ViewController::supportedInterfaceOrientations();
}

void PlayerViewController::setSupportedOrientationsProvider(std::function<uint32_t()> provider)
{
    std::lock_guard<std::mutex> guard(s_OrientationLock);
    s_Orientations = std::move(provider);
}
} // namespace plat
