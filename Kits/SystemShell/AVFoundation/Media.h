#pragma once
// The audio-visual roles over the engine's movie files: assets loaded by URL, player items, the
// player with its time on the shell's clock and its sound in the audio kit's output, the layer
// that shows a player, and the asset reader that hands out decoded pictures.
//
//     auto asset = plat::URLAsset::create("file:///data/Raw/intro.qmov");
//     asset->loadValuesAsynchronously({"tracks", "playable"}, [asset] {  // main run loop
//         if (!asset->isPlayable()) return;
//         auto item = plat::PlayerItem::create(asset);
//         auto player = plat::Player::create(item);                     // item ready next turn
//         player->play();
//     });
//
// URLs: "file://" paths (or plain paths) are read from disk; "http://" and "https://" ones are
// fetched whole through the kit's URL connections. Loading runs on a worker thread; the asset's
// key statuses are set and the completion queued on the main run loop together. A movie that
// fails its checks (see MovieFile.h) makes the asset loaded but not playable.
//
// The player's time runs on Clock::shared() while its rate is not 0, from the time of the last
// play, pause or seek, and stops at the item's end, where the item's did-play-to-end
// notification is posted (once per run to the end, from a timer on the main run loop). Its sound
// is written into a stream of audiokit::OutputDevice::Current() (when there is one) a little
// ahead of the clock, topped up from the same timer; pausing, seeking or dropping the player
// closes the stream, so no queued sound outlives the picture. Main thread only, except where said.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kits/SystemShell/UIKit/Geometry.h"

namespace audiokit
{
class OutputStream;
}

namespace plat
{
class Clock;
class MovieFile;
class Timer;

constexpr const char* kPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
constexpr const char* kAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
// Posts the route change on the main run loop (any thread): the audio kit's device list changed.
void PostAudioRouteChange();

// A movie time: value / timescale seconds. Flag 1: valid.
struct MediaTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;

    static MediaTime make(int64_t value, int32_t timescale) { return {value, timescale, timescale > 0 ? 1u : 0u, 0}; }
    static MediaTime zero() { return make(0, 1); }
    static MediaTime invalid() { return {}; }
    // Seconds at the given timescale, rounded.
    static MediaTime fromSeconds(double seconds, int32_t timescale);
    bool isValid() const { return (flags & 1) != 0 && timescale > 0; }
    double seconds() const { return isValid() ? double(value) / timescale : 0.0; }
};
// -1, 0 or 1 as a is earlier than, the same as or later than b (exactly, across timescales);
// an invalid time is later than every valid one.
int CompareMediaTime(const MediaTime& a, const MediaTime& b);

// Whether a URL names a local file; its path.
bool IsFileURL(const std::string& url);
std::string FilePathOfURL(const std::string& url);

struct AssetTrack
{
    std::string mediaType;                 // "vide" or "soun"
    Size naturalSize;                      // the picture's size (video)
    uint32_t sampleRate = 0, channels = 0; // sound
};

class URLAsset : public std::enable_shared_from_this<URLAsset>
{
public:
    enum KeyStatus
    {
        kUnknown = 0,
        kLoading = 1,
        kLoaded = 2,
        kFailed = 3,
        kCancelled = 4,
    };

    static std::shared_ptr<URLAsset> create(std::string url);

    const std::string& url() const { return m_Url; }
    // Loads the keys ("tracks", "playable", "duration"; others fail) on a worker thread; the
    // statuses change and `completion` runs on the main run loop. Once per asset: a second call
    // only queues its completion after the first load.
    void loadValuesAsynchronously(std::vector<std::string> keys, std::function<void()> completion);
    KeyStatus statusOfValue(const std::string& key, std::string* error = nullptr) const;
    // Loads now on the calling thread (what the worker does).
    void loadNow();

    bool isPlayable() const;
    // The reason the movie is not playable (empty when it is, or not loaded yet).
    std::string failure() const;
    std::vector<AssetTrack> tracksWithMediaType(const std::string& mediaType) const;
    MediaTime duration() const;
    // A reader of the movie (its own decoder); null unless playable.
    std::unique_ptr<MovieFile> openMovie() const;

private:
    explicit URLAsset(std::string url) : m_Url(std::move(url)) {}

    const std::string m_Url;
    mutable std::mutex m_Lock;
    bool m_Started = false, m_Loaded = false, m_ReadFailed = false;
    std::vector<std::string> m_Keys;
    std::shared_ptr<const std::string> m_Bytes;
    std::string m_Failure;
    std::vector<AssetTrack> m_Tracks;
    MediaTime m_Duration;
    std::vector<std::function<void()>> m_Waiting;
};

class PlayerItem
{
public:
    enum Status
    {
        kStatusUnknown = 0,
        kStatusReadyToPlay = 1,
        kStatusFailed = 2,
    };

    static std::shared_ptr<PlayerItem> create(std::shared_ptr<URLAsset> asset);

    const std::shared_ptr<URLAsset>& asset() const { return m_Asset; }
    Status status() const { return m_Status; }
    const std::string& error() const { return m_Error; }
    MediaTime duration() const;

    // Called with the new status when it changes (and, added with `initial`, at once).
    uint64_t addStatusObserver(std::function<void(Status)> observer, bool initial = false);
    void removeStatusObserver(uint64_t id);

    // The audio mix: one volume for every sound track (1 without a mix).
    void setAudioMixVolume(float volume) { m_Volume = volume, m_HasMix = true; }
    bool hasAudioMix() const { return m_HasMix; }
    float audioMixVolume() const { return m_HasMix ? m_Volume : 1.0f; }

    // A player took the item: it becomes ready (or failed) on the next run-loop turn.
    void attached();

private:
    explicit PlayerItem(std::shared_ptr<URLAsset> asset) : m_Asset(std::move(asset)) {}
    void setStatus(Status status);

    std::shared_ptr<URLAsset> m_Asset;
    Status m_Status = kStatusUnknown;
    std::string m_Error;
    bool m_Attached = false;
    float m_Volume = 1;
    bool m_HasMix = false;
    uint64_t m_NextObserver = 1;
    std::vector<std::pair<uint64_t, std::function<void(Status)>>> m_Observers;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
    friend class Player;
};

class Player
{
public:
    // Time is read from `clock` (default: the main run loop's, Clock::shared()).
    static std::shared_ptr<Player> create(std::shared_ptr<PlayerItem> item, Clock* clock = nullptr);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const std::shared_ptr<PlayerItem>& currentItem() const { return m_Item; }
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item);
    // Called with the new current item when it changes (and, with `initial`, at once).
    uint64_t addCurrentItemObserver(std::function<void(const std::shared_ptr<PlayerItem>&)> observer,
                                    bool initial = false);
    void removeCurrentItemObserver(uint64_t id);

    float rate() const { return m_Rate; }
    // Any rate other than 0 plays at normal speed.
    void setRate(float rate);
    void play() { setRate(1); }
    void pause() { setRate(0); }
    MediaTime currentTime() const;
    void seekToTime(const MediaTime& time);

    bool allowsExternalPlayback() const { return m_External; }
    void setAllowsExternalPlayback(bool allows) { m_External = allows; }

    // The picture showing at the current time (BGRA, decoded when the frame changed): false
    // without a ready item or when the movie's picture is damaged.
    bool currentPicture(std::vector<uint8_t>& bgra, uint32_t& width, uint32_t& height);
    // Sends the sound due by now and posts the end when the time got there (the timer's work).
    void tick();

    // Pictures decoded so far for currentPicture.
    uint64_t picturesDecoded() const { return m_PicturesDecoded; }

private:
    Player() = default;
    void restartClock(double movieSeconds);
    double movieSeconds() const;
    void closeSound();
    void feedSound();
    void updateTimer();

    Clock* m_Clock = nullptr;
    std::shared_ptr<PlayerItem> m_Item;
    float m_Rate = 0;
    bool m_External = true;
    double m_AnchorMovie = 0; // movie seconds at m_AnchorClock
    double m_AnchorClock = 0; // clock seconds
    bool m_EndPosted = false;
    std::shared_ptr<Timer> m_Timer;
    std::unique_ptr<MovieFile> m_Movie; // the current item's pictures
    const PlayerItem* m_MovieOf = nullptr;
    int64_t m_Shown = -1; // the frame m_Picture holds
    std::vector<uint8_t> m_Picture;
    uint64_t m_PicturesDecoded = 0;
    audiokit::OutputStream* m_Stream = nullptr;
    uint64_t m_NextSample = 0;      // the next sample frame written to the stream
    std::vector<int16_t> m_Samples; // the current item's sound, interleaved
    uint64_t m_NextObserver = 1;
    std::vector<std::pair<uint64_t, std::function<void(const std::shared_ptr<PlayerItem>&)>>> m_Observers;
    std::weak_ptr<Player> m_Self;
};

// Shows a player: what presenting draws into the layer's bounds.
class PlayerLayer
{
public:
    static constexpr const char* kResizeAspect = "AVLayerVideoGravityResizeAspect";
    static constexpr const char* kResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
    static constexpr const char* kResize = "AVLayerVideoGravityResize";

    const std::shared_ptr<Player>& player() const { return m_Player; }
    void setPlayer(std::shared_ptr<Player> player) { m_Player = std::move(player); }
    const std::string& videoGravity() const { return m_Gravity; }
    void setVideoGravity(std::string gravity) { m_Gravity = std::move(gravity); }

    // Where a picture of `picture` size lands in `bounds` under a gravity: aspect fit centres it
    // whole, aspect fill covers the bounds (cropping), resize stretches.
    static Rect placement(Size picture, Rect bounds, const std::string& gravity);

private:
    std::shared_ptr<Player> m_Player;
    std::string m_Gravity = kResizeAspect;
};

// A decoded picture with its presentation time.
struct PixelBuffer
{
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bgra; // 32-bit BGRA rows, width * 4 bytes each
};
struct SampleBuffer
{
    MediaTime presentationTime;
    std::shared_ptr<PixelBuffer> pixels;
};

class AssetReaderTrackOutput
{
public:
    static constexpr uint32_t kPixelFormat32BGRA = 0x42475241; // 'BGRA'
    // Only the first video track in 32-bit BGRA is read.
    AssetReaderTrackOutput(AssetTrack track, uint32_t pixelFormat) : m_Track(std::move(track)), m_Format(pixelFormat) {}
    const AssetTrack& track() const { return m_Track; }
    uint32_t pixelFormat() const { return m_Format; }
    bool alwaysCopiesSampleData() const { return m_Copies; }
    void setAlwaysCopiesSampleData(bool copies) { m_Copies = copies; }
    // The next picture, or null at the end of the range or on a damaged frame (the reader's
    // status then tells which).
    std::shared_ptr<SampleBuffer> copyNextSampleBuffer();

private:
    friend class AssetReader;
    AssetTrack m_Track;
    uint32_t m_Format;
    bool m_Copies = true;
    class AssetReader* m_Reader = nullptr;
};

class AssetReader
{
public:
    enum Status
    {
        kUnknown = 0,
        kReading = 1,
        kCompleted = 2,
        kFailed = 3,
        kCancelled = 4,
    };

    // Null with the reason when the asset is no playable local movie.
    static std::unique_ptr<AssetReader> create(const std::shared_ptr<URLAsset>& asset, std::string* error);
    ~AssetReader();

    Status status() const { return m_Status; }
    const std::string& error() const { return m_Error; }
    // The range read: from `start` for `duration` seconds (default: the whole movie).
    void setTimeRange(const MediaTime& start, const MediaTime& duration);
    bool canAddOutput(const AssetReaderTrackOutput& output) const;
    void addOutput(const std::shared_ptr<AssetReaderTrackOutput>& output);
    bool startReading();
    void cancelReading();

    // Pictures inflated so far (for tests and measurements).
    uint64_t framesDecoded() const;

private:
    friend class AssetReaderTrackOutput;
    AssetReader() = default;
    std::shared_ptr<SampleBuffer> next();

    std::unique_ptr<MovieFile> m_Movie;
    Status m_Status = kUnknown;
    std::string m_Error;
    uint32_t m_Next = 0, m_End = 0;
    std::shared_ptr<AssetReaderTrackOutput> m_Output;
};
} // namespace plat
