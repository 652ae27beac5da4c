// quellin-wavcheck: the reader, the measurements and the command line.
#include "Tools/WavCheck/WavCheck.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace wavcheck
{
namespace
{
uint32_t U32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
} // namespace

ReadStatus ReadWav(const std::string& path, Audio& out, std::string& why)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        why = "cannot open " + path;
        return ReadStatus::Missing;
    }
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    {
        why = path + " is not a WAV file";
        return b.size() < 12 && b.size() >= 4 && std::memcmp(b.data(), "RIFF", 4) == 0 ? ReadStatus::Truncated
                                                                                       : ReadStatus::NotWav;
    }
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t pos = 12;
    bool haveFmt = false;
    while (pos + 8 <= b.size())
    {
        uint32_t size = U32(b.data() + pos + 4);
        const uint8_t* body = b.data() + pos + 8;
        size_t available = b.size() - pos - 8;
        if (std::memcmp(b.data() + pos, "fmt ", 4) == 0)
        {
            if (size < 16 || available < 16)
            {
                why = path + ": truncated format chunk";
                return ReadStatus::Truncated;
            }
            format = U16(body);
            channels = U16(body + 2);
            rate = U32(body + 4);
            bits = U16(body + 14);
            if (format == 0xfffe && size >= 40 && available >= 40)
                format = U16(body + 24);
            haveFmt = true;
        }
        else if (std::memcmp(b.data() + pos, "data", 4) == 0)
        {
            if (!haveFmt)
            {
                why = path + ": data before its format";
                return ReadStatus::NotWav;
            }
            if (channels < 1 || channels > 16 || rate < 1 || rate > 768000 ||
                !((format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                  (format == 3 && bits == 32)))
            {
                why = path + ": unsupported sample format";
                return ReadStatus::NotWav;
            }
            if (size > available)
            {
                why = path + ": data chunk cut short";
                return ReadStatus::Truncated;
            }
            int bytes = bits / 8;
            size_t frames = size / (static_cast<size_t>(bytes) * channels);
            out.rate = static_cast<int>(rate);
            out.channels = channels;
            out.samples.assign(static_cast<size_t>(channels), std::vector<float>(frames));
            for (size_t f = 0; f < frames; ++f)
                for (int ch = 0; ch < channels; ++ch)
                {
                    const uint8_t* p = body + (f * channels + ch) * bytes;
                    float v;
                    if (format == 3)
                        std::memcpy(&v, p, 4);
                    else if (bits == 8)
                        v = (p[0] - 128) / 128.0f;
                    else if (bits == 16)
                        v = static_cast<int16_t>(U16(p)) / 32768.0f;
                    else if (bits == 24)
                        v = static_cast<float>(
                                static_cast<int32_t>(static_cast<uint32_t>(p[0] << 8 | p[1] << 16 | p[2] << 24)) >> 8) /
                            8388608.0f;
                    else
                        v = static_cast<float>(static_cast<int32_t>(U32(p))) / 2147483648.0f;
                    out.samples[static_cast<size_t>(ch)][f] = v;
                }
            return ReadStatus::Ok;
        }
        pos += 8 + size + (size & 1);
    }
    why = path + (haveFmt ? ": no data chunk" : ": no format chunk");
    return ReadStatus::Truncated;
}

namespace
{
void Span(const Audio& a, double from, double seconds, size_t& first, size_t& count)
{
    double f = std::max(0.0, from) * a.rate;
    first = std::min(a.frames(), static_cast<size_t>(std::llround(f)));
    size_t n = seconds < 0 ? a.frames() : static_cast<size_t>(std::llround(seconds * a.rate));
    count = std::min(n, a.frames() - first);
}

float Sample(const Audio& a, int channel, size_t i)
{
    if (channel >= 0)
        return a.samples[static_cast<size_t>(channel)][i];
    float s = 0;
    for (const auto& c : a.samples)
        s += c[i];
    return s / static_cast<float>(a.channels);
}

void Fft(std::vector<std::complex<double>>& x)
{
    size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        double angle = -2 * M_PI / static_cast<double>(len);
        std::complex<double> w(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> u(1, 0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                std::complex<double> a = x[i + k], b = x[i + k + len / 2] * u;
                x[i + k] = a + b;
                x[i + k + len / 2] = a - b;
                u *= w;
            }
        }
    }
}
} // namespace

double RmsDb(const Audio& audio, int channel, double from, double seconds)
{
    if (channel >= audio.channels)
        return -std::numeric_limits<double>::infinity();
    size_t first, count;
    Span(audio, from, seconds, first, count);
    if (count == 0)
        return -std::numeric_limits<double>::infinity();
    double sum = 0;
    for (size_t i = first; i < first + count; ++i)
    {
        double s = Sample(audio, channel, i);
        sum += s * s;
    }
    double rms = std::sqrt(sum / static_cast<double>(count));
    return rms > 0 ? 20 * std::log10(rms) : -std::numeric_limits<double>::infinity();
}

double DominantFrequency(const Audio& audio, int channel, double from, double seconds)
{
    if (channel >= audio.channels)
        return 0;
    size_t first, count;
    Span(audio, from, seconds, first, count);
    if (count < 16)
        return 0;
    size_t n = 1;
    while (n < count && n < (1u << 20))
        n <<= 1;
    count = std::min(count, n);
    std::vector<std::complex<double>> x(n);
    for (size_t i = 0; i < count; ++i)
    {
        double hann = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(count - 1));
        x[i] = Sample(audio, channel, first + i) * hann;
    }
    Fft(x);
    size_t best = 1;
    double bestMag = 0;
    for (size_t k = 1; k < n / 2; ++k)
        if (std::abs(x[k]) > bestMag)
            bestMag = std::abs(x[k]), best = k;
    if (bestMag <= 0)
        return 0;
    // A parabola through the log magnitudes of the peak and its neighbours.
    double a = std::log(std::abs(x[best - 1]) + 1e-30), b = std::log(bestMag + 1e-30),
           c = std::log(std::abs(x[std::min(best + 1, n / 2)]) + 1e-30);
    double denom = a - 2 * b + c;
    double shift = denom != 0 ? 0.5 * (a - c) / denom : 0;
    return (static_cast<double>(best) + std::max(-0.5, std::min(0.5, shift))) * audio.rate / static_cast<double>(n);
}

double BalanceDb(const Audio& audio, double from, double seconds)
{
    if (audio.channels < 2)
        return 0;
    return RmsDb(audio, 0, from, seconds) - RmsDb(audio, 1, from, seconds);
}

std::vector<double> Onsets(const Audio& audio, double thresholdDb, double quietSeconds)
{
    std::vector<double> out;
    size_t window = std::max<size_t>(1, static_cast<size_t>(audio.rate * 0.005));
    double threshold = std::pow(10.0, thresholdDb / 20.0);
    size_t quietNeeded = static_cast<size_t>(quietSeconds * audio.rate);
    size_t quiet = quietNeeded;
    for (size_t start = 0; start + window <= audio.frames(); start += window)
    {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i)
        {
            double s = Sample(audio, -1, i);
            sum += s * s;
        }
        double rms = std::sqrt(sum / static_cast<double>(window));
        if (rms >= threshold)
        {
            if (quiet >= quietNeeded)
            {
                // The first sample above the threshold inside the loud window.
                size_t at = start;
                for (size_t i = start; i < start + window; ++i)
                    if (std::fabs(Sample(audio, -1, i)) >= threshold)
                    {
                        at = i;
                        break;
                    }
                out.push_back(static_cast<double>(at) / audio.rate);
            }
            quiet = 0;
        }
        else
        {
            quiet += window;
        }
    }
    return out;
}

long long FirstFrameAbove(const Audio& audio, float threshold, long long fromFrame)
{
    for (size_t i = static_cast<size_t>(std::max(0LL, fromFrame)); i < audio.frames(); ++i)
        for (const auto& c : audio.samples)
            if (std::fabs(c[i]) > threshold)
                return static_cast<long long>(i);
    return -1;
}

namespace
{
bool Range(const rapidjson::Value& w, const char* key, double& lo, double& hi)
{
    if (!w.HasMember(key))
        return false;
    // A null bound is open: silence reads -inf dB, a channel alone +-inf dB of balance.
    const rapidjson::Value& r = w[key];
    if (!r.IsArray() || r.Size() != 2 || !(r[0].IsNumber() || r[0].IsNull()) || !(r[1].IsNumber() || r[1].IsNull()))
        return false;
    lo = r[0].IsNull() ? -HUGE_VAL : r[0].GetDouble();
    hi = r[1].IsNull() ? HUGE_VAL : r[1].GetDouble();
    return true;
}

std::string FormatSeconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

std::string FormatDb(double db)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", db);
    return text;
}

int Fail(const std::string& text, int code)
{
    std::fprintf(code == 1 ? stdout : stderr, "%s\n", text.c_str());
    return code;
}
} // namespace

int Main(int argc, const char* const* argv)
{
    const char* const usage = "usage: quellin-wavcheck FILE [--window SECONDS] [--expect SPEC.json] "
                              "[--summary [--sounds LOG] [--from SECONDS]]";
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help")
        {
            std::printf("%s\n\n"
                        "Measures a WAV file window by window: RMS per channel in dBFS, the dominant frequency,\n"
                        "the left/right balance, and the onsets. With --expect, checks the windows against the\n"
                        "bounds of SPEC.json instead.\n"
                        "  --window SECONDS  the window length (default 1)\n"
                        "  --expect SPEC     exit 1 naming the first window outside its bounds\n"
                        "  --summary         one \"[audio] \" line instead: the file's length and peak\n"
                        "  --sounds LOG      with --summary: also the \"[sound] <seconds> play <group>\" lines\n"
                        "                    of LOG that fall inside the file, which starts at --from seconds\n"
                        "Exit status: 0 measured or within bounds, 1 out of bounds, 2 a bad command line or a\n"
                        "file that is missing, truncated or not a WAV.\n",
                        usage);
            return 0;
        }
    }
    std::string file, spec, soundLog;
    double window = 1.0, from = 0;
    bool summary = false;
    for (int i = 1; i < argc; ++i)
    {
        std::string a = argv[i];
        if ((a == "--expect" || a == "--window" || a == "--sounds" || a == "--from") && i + 1 >= argc)
            return Fail("quellin-wavcheck: " + a +
                            " needs a value: " + (a == "--window" || a == "--from" ? "seconds" : "a file"),
                        2);
        if (a == "--expect")
            spec = argv[++i];
        else if (a == "--summary")
            summary = true;
        else if (a == "--sounds")
            soundLog = argv[++i];
        else if (a == "--from")
        {
            const char* text = argv[++i];
            char* end = nullptr;
            from = std::strtod(text, &end);
            if (end == text || *end != '\0' || !(from >= 0) || !std::isfinite(from))
                return Fail("quellin-wavcheck: --from expects seconds of 0 or more, not '" + std::string(text) + "'",
                            2);
        }
        else if (a == "--window")
        {
            const char* text = argv[++i];
            char* end = nullptr;
            window = std::strtod(text, &end);
            if (end == text || *end != '\0' || !(window > 0) || !std::isfinite(window))
                return Fail("quellin-wavcheck: --window expects a length in seconds above 0, not '" +
                                std::string(text) + "'",
                            2);
        }
        else if (file.empty() && a.rfind("--", 0) != 0)
            file = a;
        else
            return Fail(usage, 2);
    }
    if (file.empty())
        return Fail(usage, 2);
    Audio audio;
    std::string why;
    if (ReadWav(file, audio, why) != ReadStatus::Ok)
        return Fail(why, 2);
    double duration = static_cast<double>(audio.frames()) / audio.rate;
    if (summary)
    {
        float peak = 0;
        for (const std::vector<float>& channel : audio.samples)
            for (float v : channel)
                peak = std::max(peak, std::fabs(v));
        std::string line = "[audio] " + file + ": " + FormatSeconds(duration) + " s from " + FormatSeconds(from) +
                           " s, peak " + (peak > 0 ? FormatDb(20 * std::log10(peak)) : std::string("-inf")) + " dBFS";
        if (!soundLog.empty())
        {
            std::ifstream log(soundLog);
            if (!log)
                return Fail("cannot open " + soundLog, 2);
            int played = 0;
            for (std::string text; std::getline(log, text);)
            {
                double at = 0;
                int used = 0;
                if (std::sscanf(text.c_str(), "[sound] %lf play %n", &at, &used) == 1 && used > 0 && at >= from &&
                    at < from + duration)
                    ++played;
            }
            line += ", " + std::to_string(played) + " sounds played";
        }
        std::printf("%s\n", line.c_str());
        return 0;
    }
    if (spec.empty())
    {
        std::printf("%s: %d Hz, %d channels, %.3f s\n", file.c_str(), audio.rate, audio.channels, duration);
        for (double t = 0; t < duration; t += window)
        {
            std::printf("%8.3f", t);
            for (int ch = 0; ch < audio.channels; ++ch)
                std::printf(" ch%d %7.2f dBFS", ch, RmsDb(audio, ch, t, window));
            std::printf(" %9.2f Hz balance %6.2f dB\n", DominantFrequency(audio, -1, t, window),
                        BalanceDb(audio, t, window));
        }
        for (double t : Onsets(audio))
            std::printf("onset %.4f\n", t);
        return 0;
    }
    std::ifstream in(spec);
    if (!in)
        return Fail("cannot open " + spec, 2);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    if (doc.HasParseError() || !doc.IsObject())
        return Fail(spec + " is not a JSON object", 2);
    if (doc.HasMember("windows") && doc["windows"].IsArray())
    {
        int index = 0;
        for (const rapidjson::Value& w : doc["windows"].GetArray())
        {
            std::string name =
                w.HasMember("name") && w["name"].IsString() ? w["name"].GetString() : "window " + std::to_string(index);
            ++index;
            double from = w.HasMember("from") && w["from"].IsNumber() ? w["from"].GetDouble() : 0;
            double seconds = w.HasMember("seconds") && w["seconds"].IsNumber() ? w["seconds"].GetDouble() : -1;
            int channel = -1;
            if (w.HasMember("channel"))
            {
                const rapidjson::Value& c = w["channel"];
                if (c.IsInt())
                    channel = c.GetInt();
                else if (c.IsString())
                    channel = std::strcmp(c.GetString(), "left") == 0    ? 0
                              : std::strcmp(c.GetString(), "right") == 0 ? 1
                                                                         : -1;
            }
            double lo, hi;
            char line[256];
            if (Range(w, "rms_db", lo, hi))
            {
                double v = RmsDb(audio, channel, from, seconds);
                if (!(v >= lo && v <= hi))
                {
                    std::snprintf(line, sizeof line, "%s: rms %.2f dBFS outside [%g, %g]", name.c_str(), v, lo, hi);
                    return Fail(line, 1);
                }
            }
            if (Range(w, "frequency", lo, hi))
            {
                double v = DominantFrequency(audio, channel, from, seconds);
                if (!(v >= lo && v <= hi))
                {
                    std::snprintf(line, sizeof line, "%s: frequency %.2f Hz outside [%g, %g]", name.c_str(), v, lo, hi);
                    return Fail(line, 1);
                }
            }
            if (Range(w, "balance_db", lo, hi))
            {
                double v = BalanceDb(audio, from, seconds);
                if (!(v >= lo && v <= hi))
                {
                    std::snprintf(line, sizeof line, "%s: balance %.2f dB outside [%g, %g]", name.c_str(), v, lo, hi);
                    return Fail(line, 1);
                }
            }
        }
    }
    if (doc.HasMember("onsets") && doc["onsets"].IsArray())
    {
        std::vector<double> found = Onsets(audio);
        int index = 0;
        for (const rapidjson::Value& o : doc["onsets"].GetArray())
        {
            double near = o.HasMember("near") && o["near"].IsNumber() ? o["near"].GetDouble() : 0;
            double tol = o.HasMember("tolerance") && o["tolerance"].IsNumber() ? o["tolerance"].GetDouble() : 0.01;
            bool ok = std::any_of(found.begin(), found.end(), [&](double t) { return std::fabs(t - near) <= tol; });
            if (!ok)
            {
                char line[128];
                std::snprintf(line, sizeof line, "onset %d: none within %g s of %g s", index, tol, near);
                return Fail(line, 1);
            }
            ++index;
        }
    }
    return 0;
}
} // namespace wavcheck
