#pragma once
// The builder's clips step: every Content/audio/**/<name>.json (outside audio/mixers/) is a synth
// recipe that becomes an AudioClip named "audio/<name>" in sharedassets0.assets (sources name it:
// "m_audioClip": "@asset:audio/tones/a440"); its samples go into the sample bank
// "sharedassets0.assets.resource", one bank per clip, the clip's resource its window there.
//
//     {
//       "rate": 22050, "channels": 1, "seconds": 1.0,
//       "loadType": "decoded", "preload": true, "loop": false,
//       "layers": [
//         {"wave": "sine", "hz": 440, "gain": 0.5},
//         {"wave": "saw", "hz": 220, "toHz": 110, "start": 0.5, "seconds": 0.5, "gain": 0.25,
//          "attack": 0.01, "decay": 0.1, "sustain": 0.6, "release": 0.2, "lowPass": 2000},
//         {"wave": "noise", "seed": 7, "gain": 0.1, "highPass": 3000}
//       ]
//     }
//
// Waves: "sine", "square", "saw", "triangle", "noise" (a seeded generator, the same bytes on every
// build). A layer plays from "start" for "seconds" (to the clip's end by default), its pitch
// sweeping exponentially from "hz" to "toHz", shaped by an attack-decay-sustain-release envelope
// and one-pole low- and high-pass filters; layers add, every channel the same. Load types:
// "decoded", "compressed", "streamed". Samples are stored as 16-bit PCM, or as Ogg Vorbis
// (libsndfile's encoder at a fixed quality) with "encoding": "vorbis".
//
// "peak" (dBFS, -60 to 0) scales the mix so that its largest sample is at that level. A loop
// ("loop": true) folds what sounds past its end back onto its start (the tails of notes and
// layers), and "loopFade" (seconds) cross-fades its start with the continuation of the layers
// that last to the end, so a held sound joins without a step at the loop point.
//
// Music: "tempo" (beats per minute), "beats" (the length, instead of "seconds"), "instruments"
// (each a partial or a list of partials: a layer's members without "hz", "start" and "seconds",
// with "ratio" and "toRatio", multiples of the note's pitch) and "notes", tracks that play one
// instrument each from beat "from"; a sequence holds pitch:beats tokens, "x" an unpitched hit
// at the partials' ratio of 440 Hz and "-" a rest ("|" and line breaks are spaces):
//
//     {"tempo": 120, "beats": 8, "loop": true, "peak": -3, "encoding": "vorbis",
//      "loadType": "streamed",
//      "instruments": {"bass": {"wave": "triangle", "gain": 0.5, "attack": 0.01, "release": 0.1},
//                      "pad": [{"wave": "saw", "gain": 0.1, "lowPass": 1200},
//                              {"wave": "sine", "ratio": 2, "gain": 0.05}]},
//      "notes": [{"instrument": "bass", "sequence": "C2:1 G2:1 A2:1 F2:1 | C2:2 -:2"},
//                {"instrument": "pad", "from": 4, "sequence": "E4:4"}]}
//
// A sound file the project made (audio/**/<name>.wav, .flac or .ogg) is a clip too, named the same
// way and read through libsndfile: a WAV file's samples are stored as 16-bit PCM, FLAC and Ogg
// Vorbis files are kept as they are (the clip kept compressed). A recipe and a file of one name
// are refused.
//
//     std::vector<AudioClipAsset> clips;
//     std::string error = CollectAudioClips("Content/audio", clips, bank);
//
// Errors read "<file>: <member path>: <reason>". Clips made before an error stay in `out` for the
// caller to destroy.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class AudioClip;
struct ContentKind;

struct AudioClipAsset
{
    std::string name;  // "audio/<path>"
    std::string where; // the source file, as messages name it
    AudioClip* clip = nullptr;
};

// The 16-bit samples (interleaved) a recipe gives, or the error ("<member path>: <reason>").
std::string SynthesizeRecipe(const std::string& recipeText, int32_t& rate, int32_t& channels,
                             std::vector<int16_t>& samples);

// Reads the recipes below `folder`, appending each clip's bank to `resource` (named
// `resourceName` in the clips' resources).
std::string CollectAudioClips(const std::filesystem::path& folder, const std::string& resourceName,
                              std::vector<AudioClipAsset>& out, std::vector<uint8_t>& resource);

// The dump's line of a stored clip: its format and length, and a hash of its samples' bank window
// (read from `folder`), so two builds that store other samples differ; empty for other classes.
std::string DescribeStoredAudioClip(int32_t classID, const std::vector<uint8_t>& bytes,
                                    const std::filesystem::path& folder);

ContentKind AudioClipSourceKind();
