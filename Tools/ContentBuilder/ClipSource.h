#pragma once
// The builder's clips step: every Content/clips/**/<name>.json becomes an AnimationClip named
// "clips/<name>" in sharedassets0.assets (an Animation component names it: "m_Animation":
// "@asset:clips/Walk"). The source lists curves by path and property, with keys as arrays:
//
//     {
//       "legacy": true, "wrapMode": "loop", "sampleRate": 30, "compressed": false,
//       "curves": [
//         {"path": "Turret", "property": "position", "keys": [[0, 0, 0, 0], [1, 0, 2, 0]]},
//         {"path": "Turret", "property": "euler", "tangents": "smooth", "keys": [[0, 0, 0, 0], [2, 0, 360, 0]]},
//         {"path": "Lamp", "class": "Light", "attribute": "m_Intensity", "keys": [[0, 1], [0.5, 4]]},
//         {"path": "Flag", "class": "Renderer", "attribute": "_Color.g", "keys": [[0, 0], [1, 1]]},
//         {"path": "Flag", "class": "SpriteRenderer", "attribute": "m_Sprite",
//          "objects": [[0, "@asset:art/flags/red"], [0.5, "@asset:art/flags/blue"]]}
//       ],
//       "events": [{"time": 0.5, "function": "Toggle", "string": "on", "float": 1, "int": 2}]
//     }
//
// "property" is one of position, rotation (keys [t, x, y, z, w]), euler (degrees) and scale;
// other curves name a class and an attribute ("GameObject" / "m_IsActive"; a renderer's material
// values by "[n]._Name.r", "_Name", "_Name.offset.x"). "tangents": linear (the default: straight
// segments), smooth (each key's slope through its neighbours) or constant (steps). "wrapMode":
// default, clamp, loop, pingpong, clampforever or its number. "legacy" defaults to true. A curve
// of "objects" is an object-reference curve: each key names an asset the build made before the
// clips (art, materials); the legacy component does not play these.
//
// A clip with "legacy": false is one the Animator plays: its curves are baked into the clip's
// constant (streamed, dense and constant parts) with one generic binding per curve group. Its
// rotations are "rotation" quaternions ("euler" is refused) and its material values are
// "material._Name.r" on a renderer class (the "[n]._Name" form is legacy only). Such a clip may
// also carry humanoid and root-motion curves: class "Animator" with a muscle ("Left Arm
// Down-Up"), finger ("LeftHand.Thumb.Spread"), root ("RootT.x") or offset ("SpineTDOF.x") name
// as attribute; they feed the constant's slots, not a generic binding. A clip that names an avatar
// ("avatar": "@asset:avatars/Mannequin") gets its four goal curves made once the avatars are
// built: at each sample its pose is retargeted onto the avatar and the goal bones' frames are
// stored (slots 14-41), the feet's first frames as where the feet start.
//
//     std::vector<ClipAsset> clips;
//     std::string error = CollectClips("Content/clips", clips);
//
// Clips made before an error stay in `out` for the caller to destroy.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class AnimationClip;

struct ClipAsset
{
    std::string name;  // "clips/" + path without extension
    std::string where; // the source file, as messages name it
    AnimationClip* clip = nullptr;
    std::string avatar; // "avatars/<name>" of a humanoid clip's "avatar", else empty
};

// No folder: no clips, no error. Sources are read in path order.
std::string CollectClips(const std::filesystem::path& folder, std::vector<ClipAsset>& out);
// One clip from the text of its source; an error names `where` and the member. `avatar`
// (optional) receives the avatar the source names ("avatars/Mannequin"), empty for none.
std::string FillClipFromJsonText(AnimationClip& clip, const std::string& text, const std::string& where,
                                 std::string* avatar = nullptr);

// The lines --dump adds for a stored clip (empty for other classes): legacy flag, the baked
// constant's size, curve counts by part and time range, then one line per generic binding.
std::string DescribeStoredClip(int32_t classID, const std::vector<uint8_t>& bytes);

struct ContentKind;
ContentKind ClipSourceKind();
// The goal curves of the clips that name an avatar, once the avatars are built.
ContentKind ClipGoalsKind();
