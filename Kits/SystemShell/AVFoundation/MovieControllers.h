#pragma once
// The two movie controllers the shell's full-screen video is built on, and the view that shows a
// player. Playback controls are recorded, not drawn: the shell has no controls toolkit.
//
//     auto movie = std::make_shared<plat::MoviePlayerController>("file:///data/Raw/intro.qmov");
//     movie->setScalingMode(plat::MoviePlayerController::kScalingAspectFit);
//     movie->prepareToPlay();        // loads; posts the source type, media types and natural size
//     movie->play();                 // plays once loaded; the end posts the did-finish notification
//
//     if (plat::LoadFramework(plat::kAVKitFrameworkPath))   // registers "AVPlayerViewController"
//         auto controller = plat::ClassRegistry::shared().create<plat::PlayerViewController>(
//             "AVPlayerViewController");
//
// The movie controller's notifications have the controller as their object; the did-finish one
// carries "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey" (0 ended, 1 error, 2 exited) and, for
// an error, "error" (the text). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Kits/SystemShell/AVFoundation/Media.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/UIKit/View.h"
#include "Kits/SystemShell/UIKit/ViewController.h"

namespace plat
{
constexpr const char* kMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
constexpr const char* kMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
constexpr const char* kMovieSourceTypeAvailableNotification = "MPMovieSourceTypeAvailableNotification";
constexpr const char* kMovieMediaTypesAvailableNotification = "MPMovieMediaTypesAvailableNotification";
constexpr const char* kMovieNaturalSizeAvailableNotification = "MPMovieNaturalSizeAvailableNotification";
constexpr const char* kMoviePlaybackDidFinishReasonKey = "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";

constexpr const char* kAVKitFrameworkPath = "/System/Library/Frameworks/AVKit.framework";
// Loads one of the system frameworks the kit provides (AVKit: registers the player view
// controller class by name); false for any other path. Unloading takes its classes away again.
bool LoadFramework(const std::string& path);
void UnloadFramework(const std::string& path);

struct Color
{
    double r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// A view whose layer is a player layer; what the shell's presenter draws a movie into.
class PlayerView : public View
{
public:
    explicit PlayerView(Rect frame) : View(frame) {}
    PlayerLayer& playerLayer() { return m_PlayerLayer; }
    const std::shared_ptr<Player>& player() const { return m_PlayerLayer.player(); }
    void setPlayer(std::shared_ptr<Player> player) { m_PlayerLayer.setPlayer(std::move(player)); }
    const Color& backgroundColor() const { return m_Background; }
    void setBackgroundColor(const Color& color) { m_Background = color; }

private:
    PlayerLayer m_PlayerLayer;
    Color m_Background;
};

class MoviePlayerController : public std::enable_shared_from_this<MoviePlayerController>
{
public:
    enum ControlStyle
    {
        kControlStyleNone = 0,
        kControlStyleEmbedded = 1,
        kControlStyleFullscreen = 2,
        kControlStyleDefault = kControlStyleEmbedded,
    };
    enum ScalingMode
    {
        kScalingNone = 0,
        kScalingAspectFit = 1,
        kScalingAspectFill = 2,
        kScalingFill = 3,
    };
    enum SourceType
    {
        kSourceTypeUnknown = 0,
        kSourceTypeFile = 1,
        kSourceTypeStreaming = 2,
    };
    enum MediaTypes
    {
        kMediaTypeNone = 0,
        kMediaTypeVideo = 1,
        kMediaTypeAudio = 2,
    };
    enum FinishReason
    {
        kFinishReasonPlaybackEnded = 0,
        kFinishReasonPlaybackError = 1,
        kFinishReasonUserExited = 2,
    };

    explicit MoviePlayerController(std::string contentURL, Clock* clock = nullptr);
    ~MoviePlayerController();

    const std::string& contentURL() const { return m_Url; }
    // The view the movie shows in; its background colour shows around the picture.
    const std::shared_ptr<PlayerView>& view() const { return m_View; }
    const std::shared_ptr<PlayerView>& backgroundView() const { return m_View; }

    int64_t controlStyle() const { return m_ControlStyle; }
    void setControlStyle(int64_t style) { m_ControlStyle = style; }
    int64_t scalingMode() const { return m_ScalingMode; }
    void setScalingMode(int64_t mode);

    // Loads the movie (once); the three availability notifications follow on the main loop.
    void prepareToPlay();
    bool isPreparedToPlay() const { return m_Ready; }
    void play();
    void pause();
    // Pauses and goes back to the start.
    void stop();

    SourceType movieSourceType() const { return m_SourceType; }
    int32_t movieMediaTypes() const { return m_MediaTypes; }
    Size naturalSize() const { return m_NaturalSize; }
    const std::shared_ptr<Player>& player() const { return m_Player; }

private:
    void loaded();
    void post(const char* name, const Value& info = Value());

    std::string m_Url;
    Clock* m_Clock;
    std::shared_ptr<PlayerView> m_View;
    std::shared_ptr<URLAsset> m_Asset;
    std::shared_ptr<Player> m_Player;
    int64_t m_ControlStyle = kControlStyleDefault;
    int64_t m_ScalingMode = kScalingAspectFit;
    bool m_Preparing = false, m_Ready = false, m_WantsPlay = false, m_Failed = false;
    SourceType m_SourceType = kSourceTypeUnknown;
    int32_t m_MediaTypes = kMediaTypeNone;
    Size m_NaturalSize;
    ObserverToken m_EndObserver;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

// The player view controller: its view shows its player; dismissing it tells the transitioning
// delegate (the block given to setDismissalHandler).
class PlayerViewController : public ViewController
{
public:
    PlayerViewController();

    const std::shared_ptr<Player>& player() const { return playerView().player(); }
    void setPlayer(std::shared_ptr<Player> player) { playerView().setPlayer(std::move(player)); }
    bool showsPlaybackControls() const { return m_ShowsControls; }
    void setShowsPlaybackControls(bool shows) { m_ShowsControls = shows; }
    const std::string& videoGravity() const { return playerView().playerLayer().videoGravity(); }
    void setVideoGravity(std::string gravity) { playerView().playerLayer().setVideoGravity(std::move(gravity)); }
    PlayerView& playerView() const { return *static_cast<PlayerView*>(view().get()); }

    // Presenting: the controller's view covers the presenter's (bounds and all), and the
    // presenter records it as its presented controller. Dismissing undoes that and calls the
    // dismissal handler once.
    void presentFrom(ViewController& presenter, bool animated);
    void dismiss(bool animated);
    bool isBeingPresented() const { return m_Presenting; }
    bool isBeingDismissed() const { return m_Dismissing; }
    ViewController* presentingViewController() const { return m_Presenter; }
    void setDismissalHandler(std::function<void()> handler) { m_OnDismiss = std::move(handler); }

    // The orientations the class answers; replaceable, as the shell replaces it with the root
    // controller's answer.
    uint32_t supportedInterfaceOrientations() const override;
    static void setSupportedOrientationsProvider(std::function<uint32_t()> provider);

private:
    bool m_ShowsControls = true;
    bool m_Presenting = false, m_Dismissing = false;
    ViewController* m_Presenter = nullptr;
    std::function<void()> m_OnDismiss;
};
} // namespace plat
