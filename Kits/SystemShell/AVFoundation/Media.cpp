#include "Kits/SystemShell/AVFoundation/Media.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Kits/AudioKit/Output.h"
#include "Kits/SystemShell/AVFoundation/MovieFile.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/Foundation/OperationQueue.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/Foundation/URLConnection.h"

namespace plat
{
namespace
{
// The sound written ahead of the clock, and how often it is topped up: short, so that pausing or
// ending a movie silences it at once (the stream is closed, dropping what is queued).
constexpr double kSoundAheadSeconds = 0.25;
constexpr double kTickSeconds = 0.05;
// A remote movie is fetched whole; one larger than this is refused.
constexpr size_t kMaxRemoteBytes = size_t(256) << 20;

OperationQueue& LoadQueue()
{
    static OperationQueue queue("movie loading", 2);
    return queue;
}

class FetchDelegate : public URLConnectionDelegate
{
public:
    void connectionDidReceiveResponse(int64_t status, uint64_t, const std::string&) override { m_Status = status; }
    void connectionDidReceiveData(const void* bytes, size_t length, uint64_t) override
    {
        if (m_Bytes.size() + length > kMaxRemoteBytes)
        {
            m_Error = "the movie is larger than a remote movie may be";
            return;
        }
        m_Bytes.append(static_cast<const char*>(bytes), length);
    }
    void connectionDidFail(int64_t, const std::string& text) override
    {
        if (m_Error.empty())
            m_Error = text;
    }
    void connectionDidFinish() override {}

    int64_t m_Status = 0;
    std::string m_Bytes;
    std::string m_Error;
};
} // namespace

void PostAudioRouteChange()
{
    RunLoop::main().performBlock(
        [] { NotificationCenter::defaultCenter().post(kAudioSessionRouteChangeNotification, nullptr); });
}

MediaTime MediaTime::fromSeconds(double seconds, int32_t timescale)
{
    if (!std::isfinite(seconds) || timescale <= 0)
        return invalid();
    return make(int64_t(std::llround(seconds * timescale)), timescale);
}

int CompareMediaTime(const MediaTime& a, const MediaTime& b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid() ? 0 : (a.isValid() ? -1 : 1);
    // value / scale compared by cross products in 128 bits: exact for every pair.
    const __int128 left = (__int128)a.value * b.timescale, right = (__int128)b.value * a.timescale;
    return left < right ? -1 : left > right ? 1 : 0;
}

bool IsFileURL(const std::string& url)
{
    return url.rfind("file://", 0) == 0 || url.find("://") == std::string::npos;
}

std::string FilePathOfURL(const std::string& url)
{
    if (url.rfind("file://", 0) == 0)
    {
        std::string path = url.substr(7);
        // "file://localhost/path" names the same file as "file:///path".
        if (path.rfind("localhost/", 0) == 0)
            path = path.substr(9);
        return path;
    }
    return url;
}

// ============================================================================================
// URLAsset
// ============================================================================================

std::shared_ptr<URLAsset> URLAsset::create(std::string url)
{
    return std::shared_ptr<URLAsset>(new URLAsset(std::move(url)));
}

void URLAsset::loadNow()
{
    std::shared_ptr<const std::string> bytes;
    std::string failure;
    bool readFailed = false;
    if (IsFileURL(m_Url))
    {
        std::string error;
        std::unique_ptr<MovieFile> movie = MovieFile::open(FilePathOfURL(m_Url), &error);
        if (movie)
            bytes = movie->sharedBytes();
        else
        {
            failure = error;
            // A file that cannot be opened or read, rather than one that is no sound movie.
            readFailed = error.find(": cannot be") != std::string::npos;
        }
    }
    else
    {
        FetchDelegate fetch;
        URLConnection connection(m_Url, "GET", {}, &fetch);
        connection.start(nullptr, 0, false);
        connection.waitForCompletion();
        if (!fetch.m_Error.empty())
            failure = fetch.m_Error, readFailed = true;
        else if (fetch.m_Status != 200)
            failure = "the server answered " + std::to_string(fetch.m_Status), readFailed = true;
        else
            bytes = std::make_shared<const std::string>(std::move(fetch.m_Bytes));
    }
    std::vector<AssetTrack> tracks;
    MediaTime duration;
    if (bytes)
    {
        std::string error;
        std::unique_ptr<MovieFile> movie = MovieFile::fromShared(bytes, &error);
        if (!movie)
        {
            failure = error;
            bytes.reset();
        }
        else
        {
            const MovieInfo& info = movie->info();
            AssetTrack video;
            video.mediaType = "vide";
            video.naturalSize = {double(info.width), double(info.height)};
            tracks.push_back(video);
            if (movie->hasAudio())
            {
                AssetTrack sound;
                sound.mediaType = "soun";
                sound.sampleRate = info.audioRate;
                sound.channels = info.channels;
                tracks.push_back(sound);
            }
            // Frames at the movie's own timescale when it fits in 32 bits.
            if (info.rateNumerator <= uint32_t(INT32_MAX))
                duration =
                    MediaTime::make(int64_t(info.frameCount) * info.rateDenominator, int32_t(info.rateNumerator));
            else
                duration = MediaTime::fromSeconds(info.durationSeconds(), 600);
        }
    }
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Bytes = std::move(bytes);
    m_Failure = failure.empty() && !m_Bytes ? "the movie cannot be read" : failure;
    m_Tracks = std::move(tracks);
    m_Duration = duration;
    m_ReadFailed = readFailed;
    m_Loaded = true;
}

void URLAsset::loadValuesAsynchronously(std::vector<std::string> keys, std::function<void()> completion)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Started)
    {
        if (m_Loaded)
            RunLoop::main().performBlock(std::move(completion));
        else
            m_Waiting.push_back(std::move(completion));
        return;
    }
    m_Started = true;
    m_Keys = std::move(keys);
    m_Waiting.push_back(std::move(completion));
    std::shared_ptr<URLAsset> self = shared_from_this();
    std::shared_ptr<Operation> load = LoadQueue().addOperationWithBlock([self] {
        // Loaded here, published on the main run loop: the statuses and the completions change
        // together, as a main-thread reader expects.
        std::shared_ptr<URLAsset> loaded = URLAsset::create(self->m_Url);
        loaded->loadNow();
        RunLoop::main().performBlock([self, loaded] {
            std::vector<std::function<void()>> waiting;
            {
                std::lock_guard<std::mutex> guard(self->m_Lock);
                std::lock_guard<std::mutex> other(loaded->m_Lock);
                self->m_Bytes = loaded->m_Bytes;
                self->m_Failure = loaded->m_Failure;
                self->m_Tracks = loaded->m_Tracks;
                self->m_Duration = loaded->m_Duration;
                self->m_ReadFailed = loaded->m_ReadFailed;
                self->m_Loaded = true;
                waiting.swap(self->m_Waiting);
            }
            for (std::function<void()>& block : waiting)
                if (block)
                    block();
        });
    });
    // On a virtual clock the main loop would run ahead of the worker by however long the load
    // takes, so the frame a movie starts in would depend on the machine's load: the caller waits
    // for the worker, and the completion still runs on the next turn.
    // (The worker reads only the URL, never this asset's guarded state.)
    if (RunLoop::isMainThread() && RunLoop::main().clock().isVirtual())
        load->waitUntilFinished();
}

URLAsset::KeyStatus URLAsset::statusOfValue(const std::string& key, std::string* error) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const bool asked = std::find(m_Keys.begin(), m_Keys.end(), key) != m_Keys.end();
    if (!m_Loaded)
        return m_Started && asked ? kLoading : kUnknown;
    if (key != "tracks" && key != "playable" && key != "duration")
    {
        if (error)
            *error = "the key \"" + key + "\" is not known";
        return kFailed;
    }
    // A damaged movie loads with no tracks and is not playable; the keys fail only when its bytes
    // could not be read at all.
    if (key != "playable" && m_ReadFailed)
    {
        if (error)
            *error = m_Failure;
        return kFailed;
    }
    return kLoaded;
}

bool URLAsset::isPlayable() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Loaded && m_Bytes != nullptr;
}

std::string URLAsset::failure() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Loaded ? m_Failure : std::string();
}

std::vector<AssetTrack> URLAsset::tracksWithMediaType(const std::string& mediaType) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::vector<AssetTrack> found;
    for (const AssetTrack& track : m_Tracks)
        if (track.mediaType == mediaType)
            found.push_back(track);
    return found;
}

MediaTime URLAsset::duration() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Duration;
}

std::unique_ptr<MovieFile> URLAsset::openMovie() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Bytes ? MovieFile::fromShared(m_Bytes) : nullptr;
}

// ============================================================================================
// PlayerItem
// ============================================================================================

std::shared_ptr<PlayerItem> PlayerItem::create(std::shared_ptr<URLAsset> asset)
{
    return std::shared_ptr<PlayerItem>(new PlayerItem(std::move(asset)));
}

MediaTime PlayerItem::duration() const
{
    return m_Status == kStatusReadyToPlay ? m_Asset->duration() : MediaTime::invalid();
}

uint64_t PlayerItem::addStatusObserver(std::function<void(Status)> observer, bool initial)
{
    const uint64_t id = m_NextObserver++;
    if (initial && observer)
        observer(m_Status);
    m_Observers.emplace_back(id, std::move(observer));
    return id;
}

void PlayerItem::removeStatusObserver(uint64_t id)
{
    m_Observers.erase(
        std::remove_if(m_Observers.begin(), m_Observers.end(), [id](const auto& entry) { return entry.first == id; }),
        m_Observers.end());
}

void PlayerItem::setStatus(Status status)
{
    if (status == m_Status)
        return;
    m_Status = status;
    // A copy: an observer may remove itself (or others) while being told.
    const auto observers = m_Observers;
    for (const auto& [id, observer] : observers)
        if (observer)
            observer(status);
}

void PlayerItem::attached()
{
    if (m_Attached)
        return;
    m_Attached = true;
    std::weak_ptr<bool> alive = m_Alive;
    RunLoop::main().performBlock([this, alive] {
        if (alive.expired())
            return;
        if (m_Asset && m_Asset->isPlayable())
            setStatus(kStatusReadyToPlay);
        else
        {
            m_Error = m_Asset ? m_Asset->failure() : std::string("no asset");
            if (m_Error.empty())
                m_Error = "the movie is not loaded";
            setStatus(kStatusFailed);
        }
    });
}

// ============================================================================================
// Player
// ============================================================================================

std::shared_ptr<Player> Player::create(std::shared_ptr<PlayerItem> item, Clock* clock)
{
    // The audio route follows the audio kit's devices: a change of its list is a route change.
    static std::once_flag s_RouteListener;
    std::call_once(s_RouteListener, [] { audiokit::SetDeviceListChangedListener([] { PostAudioRouteChange(); }); });
    std::shared_ptr<Player> player(new Player());
    player->m_Clock = clock ? clock : &RunLoop::main().clock();
    player->m_Self = player;
    player->replaceCurrentItem(std::move(item));
    return player;
}

Player::~Player()
{
    closeSound();
    if (m_Timer)
        m_Timer->invalidate();
}

void Player::replaceCurrentItem(std::shared_ptr<PlayerItem> item)
{
    if (item == m_Item)
        return;
    closeSound();
    m_Item = std::move(item);
    m_Movie.reset();
    m_MovieOf = nullptr;
    m_Shown = -1;
    m_Samples.clear();
    m_EndPosted = false;
    restartClock(0);
    if (m_Item)
        m_Item->attached();
    const auto observers = m_Observers;
    for (const auto& [id, observer] : observers)
        if (observer)
            observer(m_Item);
    updateTimer();
}

uint64_t Player::addCurrentItemObserver(std::function<void(const std::shared_ptr<PlayerItem>&)> observer, bool initial)
{
    const uint64_t id = m_NextObserver++;
    if (initial && observer)
        observer(m_Item);
    m_Observers.emplace_back(id, std::move(observer));
    return id;
}

void Player::removeCurrentItemObserver(uint64_t id)
{
    m_Observers.erase(
        std::remove_if(m_Observers.begin(), m_Observers.end(), [id](const auto& entry) { return entry.first == id; }),
        m_Observers.end());
}

double Player::movieSeconds() const
{
    double seconds = m_AnchorMovie;
    if (m_Rate != 0)
        seconds += m_Clock->now() - m_AnchorClock;
    if (m_Item && m_Item->status() == PlayerItem::kStatusReadyToPlay)
        seconds = std::min(seconds, m_Item->duration().seconds());
    return std::max(seconds, 0.0);
}

void Player::restartClock(double movieSeconds)
{
    m_AnchorMovie = movieSeconds;
    m_AnchorClock = m_Clock->now();
}

MediaTime Player::currentTime() const
{
    // At the clock's own timescale, which every common frame and sample rate divides.
    return MediaTime::fromSeconds(movieSeconds(), int32_t(Clock::kTicksPerSecond));
}

void Player::setRate(float rate)
{
    const float normal = rate != 0 ? 1.0f : 0.0f;
    if (normal == m_Rate)
        return;
    restartClock(movieSeconds());
    m_Rate = normal;
    if (m_Rate == 0)
        closeSound();
    updateTimer();
    tick();
}

void Player::seekToTime(const MediaTime& time)
{
    closeSound();
    double seconds = time.isValid() ? time.seconds() : 0.0;
    if (m_Item && m_Item->status() == PlayerItem::kStatusReadyToPlay)
        seconds = std::clamp(seconds, 0.0, m_Item->duration().seconds());
    restartClock(std::max(seconds, 0.0));
    m_EndPosted = false;
    updateTimer();
    tick();
}

void Player::updateTimer()
{
    const bool wanted = m_Rate != 0 && m_Item != nullptr;
    if (wanted && !m_Timer)
    {
        std::weak_ptr<Player> self = m_Self;
        m_Timer = RunLoop::main().scheduleTimer(kTickSeconds, true, [self](Timer&) {
            if (std::shared_ptr<Player> player = self.lock())
                player->tick();
        });
    }
    else if (!wanted && m_Timer)
    {
        m_Timer->invalidate();
        m_Timer.reset();
    }
}

void Player::closeSound()
{
    if (m_Stream)
    {
        if (audiokit::OutputDevice* device = audiokit::OutputDevice::Current())
            device->CloseStream(m_Stream);
        m_Stream = nullptr;
    }
}

void Player::feedSound()
{
    if (m_Rate == 0 || !m_Item || m_Item->status() != PlayerItem::kStatusReadyToPlay)
        return;
    const std::vector<AssetTrack> sound = m_Item->asset()->tracksWithMediaType("soun");
    audiokit::OutputDevice* device = audiokit::OutputDevice::Current();
    if (sound.empty() || !device)
        return;
    const uint32_t rate = sound[0].sampleRate, channels = sound[0].channels;
    if (m_Samples.empty())
        if (std::unique_ptr<MovieFile> movie = m_Item->asset()->openMovie())
            m_Samples = movie->allAudio();
    const uint64_t total = m_Samples.size() / channels;
    if (!m_Stream)
    {
        // Channels beyond two are folded onto the first two by the stream: only mono and stereo
        // streams exist.
        m_Stream = device->OpenStream(int(std::min<uint32_t>(channels, 2)), int(rate));
        if (!m_Stream)
            return;
        m_NextSample = std::min<uint64_t>(uint64_t(std::llround(movieSeconds() * rate)), total);
    }
    const uint64_t until =
        std::min<uint64_t>(total, uint64_t(std::llround((movieSeconds() + kSoundAheadSeconds) * rate)));
    if (until <= m_NextSample)
        return;
    const float volume = m_Item->audioMixVolume();
    const uint32_t out = std::min<uint32_t>(channels, 2);
    std::vector<float> frames;
    frames.reserve(size_t(until - m_NextSample) * out);
    for (uint64_t s = m_NextSample; s < until; ++s)
        for (uint32_t c = 0; c < out; ++c)
            frames.push_back(float(m_Samples[size_t(s) * channels + c]) / 32768.0f * volume);
    const int taken = m_Stream->write(frames.data(), int(until - m_NextSample));
    m_NextSample += uint64_t(std::max(taken, 0));
}

void Player::tick()
{
    if (!m_Item || m_Item->status() != PlayerItem::kStatusReadyToPlay)
        return;
    feedSound();
    const double end = m_Item->duration().seconds();
    if (m_Rate != 0 && !m_EndPosted && movieSeconds() >= end)
    {
        m_EndPosted = true;
        // Kept alive through the posting: an observer may drop the player.
        [[maybe_unused]] std::shared_ptr<Player> self = m_Self.lock();
        std::shared_ptr<PlayerItem> item = m_Item;
        NotificationCenter::defaultCenter().post(kPlayerItemDidPlayToEndTimeNotification, item.get());
    }
}

bool Player::currentPicture(std::vector<uint8_t>& bgra, uint32_t& width, uint32_t& height)
{
    if (!m_Item || m_Item->status() != PlayerItem::kStatusReadyToPlay)
        return false;
    if (m_MovieOf != m_Item.get())
    {
        m_Movie = m_Item->asset()->openMovie();
        m_MovieOf = m_Item.get();
        m_Shown = -1;
    }
    if (!m_Movie)
        return false;
    const MovieInfo& info = m_Movie->info();
    int64_t frame = int64_t(std::floor(movieSeconds() * info.rateNumerator / info.rateDenominator + 1e-9));
    frame = std::clamp<int64_t>(frame, 0, int64_t(info.frameCount) - 1);
    if (frame != m_Shown)
    {
        if (!m_Movie->decodeFrame(uint32_t(frame), m_Picture))
            return false;
        m_Shown = frame;
        ++m_PicturesDecoded;
    }
    bgra = m_Picture;
    width = info.width;
    height = info.height;
    return true;
}

// ============================================================================================
// PlayerLayer
// ============================================================================================

Rect PlayerLayer::placement(Size picture, Rect bounds, const std::string& gravity)
{
    if (gravity == kResize || picture.width <= 0 || picture.height <= 0)
        return bounds;
    const double fit = std::min(bounds.width / picture.width, bounds.height / picture.height);
    const double fill = std::max(bounds.width / picture.width, bounds.height / picture.height);
    const double scale = gravity == kResizeAspectFill ? fill : fit;
    const double width = picture.width * scale, height = picture.height * scale;
    return {bounds.x + (bounds.width - width) / 2, bounds.y + (bounds.height - height) / 2, width, height};
}

// ============================================================================================
// AssetReader
// ============================================================================================

std::unique_ptr<AssetReader> AssetReader::create(const std::shared_ptr<URLAsset>& asset, std::string* error)
{
    std::unique_ptr<MovieFile> movie = asset ? asset->openMovie() : nullptr;
    if (!movie)
    {
        if (error)
            *error = asset && !asset->failure().empty() ? asset->failure() : "the asset holds no readable movie";
        return nullptr;
    }
    std::unique_ptr<AssetReader> reader(new AssetReader());
    reader->m_End = movie->info().frameCount;
    reader->m_Movie = std::move(movie);
    return reader;
}

AssetReader::~AssetReader()
{
    if (m_Output)
        m_Output->m_Reader = nullptr;
}

void AssetReader::setTimeRange(const MediaTime& start, const MediaTime& duration)
{
    if (m_Status != kUnknown)
        return;
    const MovieInfo& info = m_Movie->info();
    // The frames whose presentation time falls in [start, start + duration).
    auto frameAt = [&](double seconds) {
        const double frame = std::ceil(seconds * info.rateNumerator / info.rateDenominator - 1e-9);
        return uint32_t(std::clamp(frame, 0.0, double(info.frameCount)));
    };
    const double from = start.isValid() ? start.seconds() : 0.0;
    m_Next = frameAt(from);
    m_End = duration.isValid() ? frameAt(from + duration.seconds()) : info.frameCount;
}

bool AssetReader::canAddOutput(const AssetReaderTrackOutput& output) const
{
    return m_Status == kUnknown && !m_Output && output.track().mediaType == "vide" &&
           output.pixelFormat() == AssetReaderTrackOutput::kPixelFormat32BGRA && output.m_Reader == nullptr;
}

void AssetReader::addOutput(const std::shared_ptr<AssetReaderTrackOutput>& output)
{
    if (!output || !canAddOutput(*output))
        return;
    m_Output = output;
    output->m_Reader = this;
}

bool AssetReader::startReading()
{
    if (m_Status != kUnknown)
        return m_Status == kReading;
    if (!m_Output)
    {
        m_Status = kFailed;
        m_Error = "the reader has no output";
        return false;
    }
    m_Status = kReading;
    return true;
}

void AssetReader::cancelReading()
{
    if (m_Status == kUnknown || m_Status == kReading)
        m_Status = kCancelled;
}

uint64_t AssetReader::framesDecoded() const
{
    return m_Movie ? m_Movie->inflatedFrames() : 0;
}

std::shared_ptr<SampleBuffer> AssetReader::next()
{
    if (m_Status != kReading)
        return nullptr;
    if (m_Next >= m_End)
    {
        m_Status = kCompleted;
        return nullptr;
    }
    auto sample = std::make_shared<SampleBuffer>();
    sample->pixels = std::make_shared<PixelBuffer>();
    const MovieInfo& info = m_Movie->info();
    if (!m_Movie->decodeFrame(m_Next, sample->pixels->bgra, &m_Error))
    {
        m_Status = kFailed;
        return nullptr;
    }
    sample->pixels->width = info.width;
    sample->pixels->height = info.height;
    sample->presentationTime =
        info.rateNumerator <= uint32_t(INT32_MAX)
            ? MediaTime::make(int64_t(m_Next) * info.rateDenominator, int32_t(info.rateNumerator))
            : MediaTime::fromSeconds(info.frameTime(m_Next), 600);
    ++m_Next;
    return sample;
}

std::shared_ptr<SampleBuffer> AssetReaderTrackOutput::copyNextSampleBuffer()
{
    return m_Reader ? m_Reader->next() : nullptr;
}
} // namespace plat
