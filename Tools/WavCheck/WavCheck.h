#pragma once
// quellin-wavcheck's measurements of a WAV file, for tests and for the command line:
// RMS per channel in dBFS, the dominant frequency (our own FFT, with interpolation between bins),
// the left/right balance and the onsets (where sound starts after quiet).
//
//     wavcheck::Audio audio;
//     std::string why;
//     if (wavcheck::ReadWav("run.wav", audio, why) != wavcheck::ReadStatus::Ok) ...
//     double db = wavcheck::RmsDb(audio, 0, 1.0, 0.5);        // left, from 1 s for 0.5 s
//     double hz = wavcheck::DominantFrequency(audio, -1, 0, 1); // both channels mixed
//
// Command line: quellin-wavcheck FILE [--window SECONDS] [--expect SPEC.json]. Without
// --expect it prints one line per window. SPEC.json: {"windows": [{"name": "tone", "from": 0,
// "seconds": 1, "channel": "left"|"right"|"mix"|N, "rms_db": [min, max], "frequency": [min, max],
// "balance_db": [min, max]}] (null for an open bound), "onsets": [{"near": SECONDS, "tolerance": SECONDS}]}. Exit 0
// when every bound holds, 1 naming the first window that fails, 2 for a missing, truncated or non-WAV file (or a bad
// SPEC). --summary prints one "[audio] FILE: <length> s from <--from> s, peak <dB> dBFS" line
// instead, with --sounds LOG also ", <N> sounds played": LOG's "[sound] <seconds> play <group>" lines
// whose seconds fall inside the file (a window of a run that starts --from seconds in).

#include <string>
#include <vector>

namespace wavcheck
{
struct Audio
{
    int rate = 0;
    int channels = 0;
    std::vector<std::vector<float>> samples; // per channel, -1..1
    size_t frames() const { return samples.empty() ? 0 : samples[0].size(); }
};

enum class ReadStatus
{
    Ok,
    Missing,
    Truncated,
    NotWav,
};

ReadStatus ReadWav(const std::string& path, Audio& out, std::string& why);

// Channel -1: the mean of all channels. Windows are clamped to the file; an empty one reads
// -inf dB and 0 Hz.
double RmsDb(const Audio& audio, int channel, double from, double seconds);
double DominantFrequency(const Audio& audio, int channel, double from, double seconds);
// Left RMS over right RMS, in dB (positive: louder left).
double BalanceDb(const Audio& audio, double from, double seconds);
// Times (seconds) where the 5 ms envelope of the mix rises above `thresholdDb` after at least
// `quietSeconds` below it.
std::vector<double> Onsets(const Audio& audio, double thresholdDb = -40, double quietSeconds = 0.05);
// The exact first frame whose magnitude (any channel) exceeds `threshold`, or -1.
long long FirstFrameAbove(const Audio& audio, float threshold, long long fromFrame = 0);

int Main(int argc, const char* const* argv);
} // namespace wavcheck
