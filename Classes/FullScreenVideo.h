#pragma once
// Full-screen video: a movie over the whole screen while the engine is paused, on the movie player
// controller (MPVideoPlayback) or on the player view controller found by name (AVKitVideoPlayback).
// A playback ends on a tap (with cancel on touch), at the movie's end, on an error, by its stop
// function or by dismissal; it then removes its views and resumes the engine, exactly once.
//
//     ShellPlayFullScreenVideo("/data/Raw/intro.qmov", 0xFF000000, 0, 1, true, 0);   // the seam
//     ... MPVideoPlaybackStop();                                                  // ends it early
//
// While one shows, each display tick presents the movie's current frame (the shell's frame step,
// QuellinAppController::videoFrameStep): ComposeFullScreenVideoFrame gives the picture of the
// screen, placed by the movie view's gravity over its background colour. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Classes/VideoPlayer.h"
#include "Kits/SystemShell/AVFoundation/MovieControllers.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/UIKit/View.h"

// A transparent view over the movie: a touch that ends on it runs the block.
class CancelOnTouchView : public plat::View
{
public:
    explicit CancelOnTouchView(std::function<void()> onTouch);
    void touchesBegan() {}
    void touchesMoved() {}
    void touchesEnded();
    void touchesCancelled() {}
    bool answersUpdateViewLayout() const override { return true; }
    // Its frame and its subviews' frames become the root view's bounds.
    void onQuellinUpdateViewLayout() override;

private:
    std::function<void()> m_OnTouch;
};

// The root view the playbacks cover and measure against; the application controller's root view
// unless a test sets another.
std::shared_ptr<plat::View> FullScreenVideoRootView();
std::shared_ptr<plat::ViewController> FullScreenVideoTopController();
void SetFullScreenVideoRoot(std::shared_ptr<plat::View> view, std::shared_ptr<plat::ViewController> top);

class MPVideoPlayback : public std::enable_shared_from_this<MPVideoPlayback>
{
public:
    void initAndPlay(const std::string& url, const plat::Color& bgColor, int64_t controls, int64_t scaling,
                     bool cancelOnTouch);
    void actuallyStartTheMovie(const std::string& url);
    void finish();

    void moviePlayBackDidFinish(const plat::Notification& notification);
    void moviePlayBackSourceTypeAvailable(const plat::Notification& notification);
    void moviePlayBackMediaTypesAvailable(const plat::Notification& notification);
    void moviePlayBackNaturalSizeAvailable(const plat::Notification& notification);
    void audioRouteChanged(const plat::Notification& notification);
    void viewDidLayoutSubviews(const plat::Notification& notification);

    const std::shared_ptr<plat::MoviePlayerController>& moviePlayer() const { return m_MoviePlayer; }
    const std::shared_ptr<CancelOnTouchView>& cancelOnTouchView() const { return m_CancelOnTouchView; }
    int64_t controlMode() const { return m_ControlMode; }
    int64_t scalingMode() const { return m_ScalingMode; }
    bool finished() const { return m_Finished; }

private:
    std::shared_ptr<plat::MoviePlayerController> m_MoviePlayer;
    std::shared_ptr<CancelOnTouchView> m_CancelOnTouchView;
    plat::Color m_BgColor;
    int64_t m_ControlMode = 0;
    int64_t m_ScalingMode = 1;
    bool m_CancelOnTouch = false;
    bool m_Finished = false;
    std::recursive_mutex m_Lock;
    std::vector<plat::ObserverToken> m_Observers;
    plat::ObserverToken m_LayoutObserver;
};

class AVKitVideoPlayback : public std::enable_shared_from_this<AVKitVideoPlayback>, public VideoPlayerDelegate
{
public:
    // Loads the framework and takes its player view controller class (once per process).
    static void initialize();
    static bool IsSupported();

    void initAndPlay(const std::string& url, const plat::Color& bgColor, bool showControls,
                     const std::string& videoGravity, bool cancelOnTouch);
    void actuallyStartTheMovie(const std::string& url);
    void finish();

    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override;
    void onPlayerError(const VideoPlayerError* error) override;
    // The controller's dismissal: the playback ends.
    void animationControllerForDismissedController();

    const std::shared_ptr<plat::PlayerViewController>& videoViewController() const { return m_VideoViewController; }
    const std::shared_ptr<VideoPlayer>& videoPlayer() const { return m_VideoPlayer; }
    const std::shared_ptr<CancelOnTouchView>& cancelOnTouchView() const { return m_CancelOnTouchView; }
    const std::string& videoGravity() const { return m_VideoGravity; }
    bool finished() const { return m_Finished; }

private:
    std::shared_ptr<plat::PlayerViewController> m_VideoViewController;
    std::shared_ptr<VideoPlayer> m_VideoPlayer;
    std::shared_ptr<CancelOnTouchView> m_CancelOnTouchView;
    plat::Color m_BgColor;
    std::string m_VideoGravity;
    bool m_ShowControls = false;
    bool m_CancelOnTouch = false;
    bool m_Finished = false;
    std::recursive_mutex m_Lock;
};

void MPVideoPlaybackStop();
void AVKitVideoPlaybackStop();
// The current playback of each kind (null when none shows).
std::shared_ptr<MPVideoPlayback> CurrentMPVideoPlayback();
std::shared_ptr<AVKitVideoPlayback> CurrentAVKitVideoPlayback();

// The entry the engine calls (the seam's ShellPlayFullScreenVideo): a path or URL, the colour as
// 0xAARRGGBB, the control style, the scaling mode (1 aspect fit, 2 aspect fill), cancel on touch,
// and the kind (0 the movie player controller, 1 the player view controller; 1 falls back to 0
// where the class is missing). A playback of the same kind already showing is finished first.
void PlayFullScreenVideo(const std::string& path, uint32_t argb, int32_t controls, int32_t scaling, bool cancelOnTouch,
                         int32_t kind);

// Whether a playback shows (the frame step then presents it instead of running the engine).
bool FullScreenVideoShowing();
// A touch of the input script or the window while a playback shows: phase 0 began, 1 moved,
// 2 ended, 3 cancelled; it reaches the cancel view when there is one.
void FullScreenVideoTouch(int phase);
// Keeps the shown player's sound fed and its end noticed (each display tick).
void FullScreenVideoTick();
// The screen's picture, RGBA rows from the top, `width` x `height`: the movie's current frame
// placed by its gravity (nearest pixels) over the background colour. False when no playback
// shows a picture yet (the background alone is then given).
bool ComposeFullScreenVideoFrame(int32_t width, int32_t height, std::vector<uint8_t>& rgba);

// The composed picture as a PNG file (RGB), as the frame captures are written.
bool WriteFullScreenVideoCapture(const std::string& path, int32_t width, int32_t height,
                                 const std::vector<uint8_t>& rgba);
// The composed picture into `framebuffer` of the current GL context (a blit from a texture of it;
// nothing on a context without framebuffer blits). The bindings are restored.
void DrawFullScreenVideoFrame(uint32_t framebuffer, int32_t width, int32_t height, const std::vector<uint8_t>& rgba);
