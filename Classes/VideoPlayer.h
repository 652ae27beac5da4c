#pragma once
// VideoPlayer: the shell's wrapper of the platform player. It loads a movie asynchronously,
// tells its delegate when it is ready, when it played to the end and when anything failed, and
// either shows the movie in a view (VideoPlayerView) or decodes it frame by frame into GL
// textures through the texture cache (playToTexture, then curFrameTexture once a frame).
//
//     auto player = std::make_shared<VideoPlayer>();
//     player->delegate = self;                       // a VideoPlayerDelegate
//     player->loadVideo("file:///data/Raw/intro.qmov");
//     ... onPlayerReady: player->playToTexture();
//     ... every frame: uint32_t texture = player->curFrameTexture();
//
// Errors print "[<category>]Error: <text>" on the standard output (the failure reason, when there
// is one, on a line of its own) and reach onPlayerError. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Kits/SystemShell/AVFoundation/Media.h"
#include "Kits/SystemShell/AVFoundation/MovieControllers.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"

// An error as the delegate sees it: the localized description and failure reason.
struct VideoPlayerError
{
    std::string description;
    std::string failureReason;
};

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
    // Null for errors given as text.
    virtual void onPlayerError(const VideoPlayerError* error) = 0;
};

// A view whose backing layer is a player layer: its player is the layer's.
using VideoPlayerView = plat::PlayerView;

// The decoded-picture state of a player: the texture cache, the current cache texture and the
// pixel buffer it was made from.
struct CMVideoSampling
{
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    std::shared_ptr<plat::PixelBuffer> cvImageBuffer;
};
void CMVideoSampling_Initialize(CMVideoSampling* sampling);
void CMVideoSampling_Uninitialize(CMVideoSampling* sampling);
// The buffer's picture as the sampling's texture (the previous one released); its GL name, or 0.
uint32_t CMVideoSampling_ImageBuffer(CMVideoSampling* sampling, const std::shared_ptr<plat::PixelBuffer>& buffer,
                                     int32_t* width, int32_t* height);
uint32_t CMVideoSampling_LastSampledTexture(const CMVideoSampling* sampling);

class VideoPlayer : public std::enable_shared_from_this<VideoPlayer>
{
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Not owned; cleared by unloadPlayer's caller when it goes.
    VideoPlayerDelegate* delegate = nullptr;

    static bool CanPlayToTexture(const std::string& url);
    // Whether the video's aspect matches the screen's to within a pixel.
    static bool CheckScalingModeAspectFill(plat::Size videoSize, plat::Size screenSize);

    // Starts loading "tracks" and "playable"; false for an empty URL.
    bool loadVideo(const std::string& url);
    bool readyToPlay() const { return m_PlayerReady; }
    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool playVideoPlayer();
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    void seekTo(float seconds);
    void seekToTimestamp(const plat::MediaTime& time);
    // The GL texture of the picture at the player's time (0 without a reader or at the end).
    intptr_t curFrameTexture();
    bool setAudioVolume(float volume);
    void unloadPlayer();

    plat::Size videoSize() const { return m_VideoSize; }
    plat::MediaTime duration() const { return m_Duration; }
    double durationSeconds() const { return m_Duration.isValid() ? m_Duration.seconds() : 0.0; }
    const std::shared_ptr<plat::Player>& player() const { return m_Player; }

    // Pictures handed to the texture cache by curFrameTexture (for tests).
    uint64_t texturesMade() const { return m_TexturesMade; }
    // The process-wide audio-route flag (for tests): set by a route change, cleared once a
    // frame-texture query has restarted the player for it.
    static bool audioRouteChanged();

private:
    void prepareAsset(const std::vector<std::string>& keys);
    bool prepareReader();
    bool prepare(const std::function<bool()>& block);
    void itemStatusChanged(plat::PlayerItem::Status status);
    void currentItemChanged(const std::shared_ptr<plat::PlayerItem>& item);
    void checkReady();
    // False when the delegate unloaded the player meanwhile.
    bool reportError(const VideoPlayerError& error, const char* category);
    bool reportErrorWithString(const std::string& text, const char* category);
    void stopObserving();

    std::shared_ptr<plat::URLAsset> m_Asset;
    std::shared_ptr<plat::PlayerItem> m_PlayerItem;
    std::shared_ptr<plat::Player> m_Player;
    std::unique_ptr<plat::AssetReader> m_Reader;
    std::shared_ptr<plat::AssetReaderTrackOutput> m_VideoOut;
    std::shared_ptr<plat::SampleBuffer> m_SampleBuffer;
    CMVideoSampling m_VideoSampling;
    plat::MediaTime m_Duration, m_CurTime, m_CurFrameTimestamp, m_LastFrameTimestamp;
    plat::Size m_VideoSize;
    bool m_PlayerReady = false, m_AssetReady = false, m_ItemReady = false;
    uint64_t m_StatusObserver = 0, m_ItemObserver = 0;
    plat::ObserverToken m_EndObserver, m_RouteObserver;
    uint64_t m_TexturesMade = 0;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
