#include "Classes/VideoPlayer.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "Classes/CVTextureCache.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"

namespace
{
// Set by a route change, cleared by the frame-texture query that restarts a stopped player for
// it: once per change, so a later pause holds.
std::atomic<bool> s_AudioRouteChanged{false};
} // namespace

// ============================================================================================
// CMVideoSampling
// ============================================================================================

void CMVideoSampling_Initialize(CMVideoSampling* sampling)
{
    sampling->cvTextureCache = CreateCVTextureCache();
    sampling->cvTextureCacheTexture = nullptr;
    sampling->cvImageBuffer.reset();
}

void CMVideoSampling_Uninitialize(CMVideoSampling* sampling)
{
    if (sampling->cvTextureCacheTexture)
        ReleaseCVTextureCacheTexture(sampling->cvTextureCacheTexture);
    sampling->cvTextureCacheTexture = nullptr;
    if (sampling->cvTextureCache)
        ReleaseCVTextureCache(sampling->cvTextureCache);
    sampling->cvTextureCache = nullptr;
    sampling->cvImageBuffer.reset();
}

uint32_t CMVideoSampling_ImageBuffer(CMVideoSampling* sampling, const std::shared_ptr<plat::PixelBuffer>& buffer,
                                     int32_t* width, int32_t* height)
{
    if (!buffer)
        return 0;
    const int32_t w = int32_t(buffer->width), h = int32_t(buffer->height);
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (sampling->cvTextureCacheTexture)
    {
        ReleaseCVTextureCacheTexture(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
    }
    if (!sampling->cvTextureCache)
        return 0;
    FlushCVTextureCache(sampling->cvTextureCache);
    sampling->cvTextureCacheTexture = CreateTextureFromCVTextureCache(sampling->cvTextureCache, buffer.get(), w, h);
    sampling->cvImageBuffer = buffer;
    return GetGLTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
}

uint32_t CMVideoSampling_LastSampledTexture(const CMVideoSampling* sampling)
{
    return GetGLTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
}

// ============================================================================================
// VideoPlayer
// ============================================================================================

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer()
{
    unloadPlayer();
    plat::NotificationCenter& center = plat::NotificationCenter::defaultCenter();
    if (m_RouteObserver)
        center.removeObserver(m_RouteObserver);
}

bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    return plat::IsFileURL(url);
}

bool VideoPlayer::CheckScalingModeAspectFill(plat::Size videoSize, plat::Size screenSize)
{
    const float w = float(videoSize.width), h = float(videoSize.height);
    const float v = w / h, s = float(screenSize.width) / float(screenSize.height);
    return w == std::ceil(w * v / s) && h == std::ceil(h * v / s);
}

bool VideoPlayer::audioRouteChanged()
{
    return s_AudioRouteChanged.load();
}

bool VideoPlayer::reportError(const VideoPlayerError& error, const char* category)
{
    std::printf("[%s]Error: %s\n", category, error.description.c_str());
    std::printf("%s\n", error.failureReason.c_str());
    std::fflush(stdout);
    std::weak_ptr<bool> alive = m_Alive;
    if (delegate)
        delegate->onPlayerError(&error);
    return !alive.expired();
}

bool VideoPlayer::reportErrorWithString(const std::string& text, const char* category)
{
    std::printf("[%s]Error: %s\n", category, text.c_str());
    std::fflush(stdout);
    std::weak_ptr<bool> alive = m_Alive;
    if (delegate)
        delegate->onPlayerError(nullptr);
    return !alive.expired();
}

bool VideoPlayer::loadVideo(const std::string& url)
{
    if (url.empty())
        return false;
    m_Asset = plat::URLAsset::create(url);
    const std::vector<std::string> keys = {"tracks", "playable"};
    std::weak_ptr<bool> alive = m_Alive;
    std::shared_ptr<plat::URLAsset> asset = m_Asset;
    m_Asset->loadValuesAsynchronously(keys, [this, alive, asset, keys] {
        // A later load or an unload made this completion stale.
        if (!alive.expired() && m_Asset == asset)
            prepareAsset(keys);
    });
    return true;
}

void VideoPlayer::prepareAsset(const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
    {
        std::string error;
        // The delegate may unload the player from its report: nothing more to prepare then.
        if (m_Asset->statusOfValue(key, &error) == plat::URLAsset::kFailed &&
            !reportError({"The operation could not be completed", error}, "prepareAsset"))
            return;
    }
    if (!m_Asset->isPlayable())
    {
        reportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    if (m_PlayerItem)
    {
        m_PlayerItem->removeStatusObserver(m_StatusObserver);
        plat::NotificationCenter::defaultCenter().removeObserver(m_EndObserver);
        m_EndObserver = {};
    }
    m_PlayerItem = plat::PlayerItem::create(m_Asset);
    std::weak_ptr<bool> alive = m_Alive;
    m_StatusObserver = m_PlayerItem->addStatusObserver(
        [this, alive](plat::PlayerItem::Status status) {
            if (!alive.expired())
                itemStatusChanged(status);
        },
        true);
    m_EndObserver = plat::NotificationCenter::defaultCenter().addObserverForName(
        plat::kPlayerItemDidPlayToEndTimeNotification, m_PlayerItem.get(), [this](const plat::Notification&) {
            if (delegate)
                delegate->onPlayerDidFinishPlayingVideo();
        });
    if (!m_Player)
    {
        m_Player = plat::Player::create(m_PlayerItem);
        m_ItemObserver = m_Player->addCurrentItemObserver(
            [this, alive](const std::shared_ptr<plat::PlayerItem>& item) {
                if (!alive.expired())
                    currentItemChanged(item);
            },
            true);
        m_Player->setAllowsExternalPlayback(false);
        if (!m_RouteObserver)
            m_RouteObserver = plat::NotificationCenter::defaultCenter().addObserverForName(
                plat::kAudioSessionRouteChangeNotification, nullptr,
                [](const plat::Notification&) { s_AudioRouteChanged = true; });
    }
    if (m_Player->currentItem() != m_PlayerItem)
        m_Player->replaceCurrentItem(m_PlayerItem);
    else
        m_Player->seekToTime(plat::MediaTime::zero());
}

void VideoPlayer::currentItemChanged(const std::shared_ptr<plat::PlayerItem>& item)
{
    if (item)
    {
        m_ItemReady = true;
        checkReady();
    }
}

void VideoPlayer::itemStatusChanged(plat::PlayerItem::Status status)
{
    if (status == plat::PlayerItem::kStatusReadyToPlay)
    {
        const std::vector<plat::AssetTrack> video = m_Asset->tracksWithMediaType("vide");
        if (!video.empty())
            m_VideoSize = video[0].naturalSize;
        m_Duration = m_PlayerItem->duration();
        m_AssetReady = true;
        checkReady();
    }
    else if (status == plat::PlayerItem::kStatusFailed)
        reportError({"The operation could not be completed", m_PlayerItem->error()}, "prepareAsset");
}

void VideoPlayer::checkReady()
{
    if (m_ItemReady && m_AssetReady && !m_PlayerReady)
    {
        m_PlayerReady = true;
        if (delegate)
            delegate->onPlayerReady();
    }
}

bool VideoPlayer::prepare(const std::function<bool()>& block)
{
    if (!m_PlayerReady)
        return false;
    if (block && !block())
        return false;
    m_CurFrameTimestamp = m_LastFrameTimestamp = plat::MediaTime::zero();
    m_Player->play();
    return true;
}

bool VideoPlayer::playToView(VideoPlayerView* view)
{
    return prepare([this, view] {
        if (!view)
            return false;
        view->setPlayer(m_Player);
        return true;
    });
}

bool VideoPlayer::playToTexture()
{
    return prepare([this] { return prepareReader(); });
}

bool VideoPlayer::playVideoPlayer()
{
    return prepare(nullptr);
}

bool VideoPlayer::isPlaying() const
{
    return m_PlayerReady && m_Player && m_Player->rate() != 0;
}

void VideoPlayer::pause()
{
    if (m_PlayerReady && m_Player->rate() != 0)
        m_Player->pause();
}

void VideoPlayer::resume()
{
    if (m_PlayerReady && m_Player->rate() == 0)
        m_Player->play();
}

void VideoPlayer::rewind()
{
    seekToTimestamp(plat::MediaTime::zero());
}

void VideoPlayer::seekTo(float seconds)
{
    if (m_Player)
        m_Player->seekToTime(plat::MediaTime::make(int64_t(seconds), 1));
}

void VideoPlayer::seekToTimestamp(const plat::MediaTime& time)
{
    if (!m_Player)
        return;
    m_Player->seekToTime(time);
    m_CurFrameTimestamp = m_LastFrameTimestamp = time;
}

bool VideoPlayer::prepareReader()
{
    if (!m_PlayerReady)
        return false;
    if (m_Reader)
        m_Reader->cancelReading();
    m_Reader.reset();
    m_VideoOut.reset();
    if (!CanPlayToTexture(m_Asset->url()))
    {
        reportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    std::string error;
    m_Reader = plat::AssetReader::create(m_Asset, &error);
    if (!m_Reader)
    {
        reportError({"The operation could not be completed", error}, "prepareReader");
        return false;
    }
    m_Reader->setTimeRange(plat::MediaTime::zero(), m_Duration);
    const std::vector<plat::AssetTrack> video = m_Asset->tracksWithMediaType("vide");
    if (video.empty())
    {
        reportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    m_VideoOut =
        std::make_shared<plat::AssetReaderTrackOutput>(video[0], plat::AssetReaderTrackOutput::kPixelFormat32BGRA);
    m_VideoOut->setAlwaysCopiesSampleData(false);
    if (!m_Reader->canAddOutput(*m_VideoOut))
    {
        reportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    m_Reader->addOutput(m_VideoOut);
    if (!m_Reader->startReading())
    {
        reportError({"The operation could not be completed", m_Reader->error()}, "prepareReader");
        return false;
    }
    CMVideoSampling_Uninitialize(&m_VideoSampling);
    CMVideoSampling_Initialize(&m_VideoSampling);
    return true;
}

intptr_t VideoPlayer::curFrameTexture()
{
    if (!m_Reader)
        return 0;
    intptr_t current = CMVideoSampling_LastSampledTexture(&m_VideoSampling);
    if (m_Player->rate() == 0 && s_AudioRouteChanged.exchange(false))
        m_Player->setRate(1);
    const plat::MediaTime now = m_Player->currentTime();
    if (plat::CompareMediaTime(now, m_CurTime) == 0 || m_Reader->status() != plat::AssetReader::kReading)
        return current;
    m_CurTime = now;
    while (m_Reader->status() == plat::AssetReader::kReading &&
           plat::CompareMediaTime(m_CurFrameTimestamp, m_CurTime) <= 0)
    {
        m_SampleBuffer = m_VideoOut->copyNextSampleBuffer();
        if (!m_SampleBuffer)
        {
            CMVideoSampling_Uninitialize(&m_VideoSampling);
            if (m_Reader->status() == plat::AssetReader::kFailed)
                reportError({"The operation could not be completed", m_Reader->error()}, "curFrameTexture");
            return 0;
        }
        m_CurFrameTimestamp = m_SampleBuffer->presentationTime;
    }
    if (plat::CompareMediaTime(m_LastFrameTimestamp, m_CurFrameTimestamp) < 0)
    {
        m_LastFrameTimestamp = m_CurFrameTimestamp;
        int32_t width = 0, height = 0;
        current = CMVideoSampling_ImageBuffer(&m_VideoSampling, m_SampleBuffer->pixels, &width, &height);
        m_VideoSize = {double(width), double(height)};
        ++m_TexturesMade;
    }
    return current;
}

bool VideoPlayer::setAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    if (m_Asset->tracksWithMediaType("soun").empty())
        return false;
    m_PlayerItem->setAudioMixVolume(volume);
    return true;
}

void VideoPlayer::stopObserving()
{
    if (m_PlayerItem)
        m_PlayerItem->removeStatusObserver(m_StatusObserver);
    if (m_Player)
        m_Player->removeCurrentItemObserver(m_ItemObserver);
    if (m_EndObserver)
        plat::NotificationCenter::defaultCenter().removeObserver(m_EndObserver);
    m_EndObserver = {};
}

void VideoPlayer::unloadPlayer()
{
    CMVideoSampling_Uninitialize(&m_VideoSampling);
    m_SampleBuffer.reset();
    if (m_Reader)
        m_Reader->cancelReading();
    m_VideoOut.reset();
    m_Reader.reset();
    stopObserving();
    if (m_Player)
        m_Player->pause();
    m_Player.reset();
    m_PlayerItem.reset();
    m_Asset.reset();
    // Completions of loads still under way find themselves stale.
    m_Alive = std::make_shared<bool>(true);
    m_VideoSize = {};
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = plat::MediaTime::invalid();
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
}
