#pragma once
// The builder's avatars step: every Content/avatars/**/<name>.json becomes an Avatar named
// "avatars/<name>" in sharedassets0.assets (an Animator names it: "m_Avatar":
// "@asset:avatars/Mannequin"). A source names a rig prefab; its hierarchy is the avatar's
// skeleton: node ids are path hashes below the rig's root (which hashes to 0), parents before
// children, the import and default poses are the local transforms, and "m_TOS" maps each hash
// back to its path. An optional root-motion bone (by path) makes the root-motion chain, and an
// optional human maps human bones to paths:
//
//     {
//       "rig": "@prefab:characters/Mannequin",
//       "rootMotionBone": "Hips",
//       "human": {
//         "bones": {"Hips": "Hips", "Spine": "Hips/Spine", "LeftUpperArm": "Hips/Spine/LeftUpperArm", ...},
//         "axes": {"LeftUpperArm": {"min": [-60, -40, -40], "max": [60, 40, 40], "sign": [1, 1, -1],
//                                   "type": 1, "length": 0.3}},
//         "leftHand": {"Thumb": ["Hips/.../Thumb1", "Hips/.../Thumb2", "Hips/.../Thumb3"], ...},
//         "scale": 1, "armTwist": 0.5, "foreArmTwist": 0.5, "upperLegTwist": 0.5, "legTwist": 0.5,
//         "armStretch": 0.05, "legStretch": 0.05, "feetSpacing": 0, "translationDoF": false
//       }
//     }
//
// The human skeleton is the hips' parent (node 0), then every mapped bone and the nodes between
// it and the hips. Each mapped bone's axes: post-rotation the shortest turn from +X to its first
// mapped child (identity without one), pre-rotation the rig's local rotation times it (so all
// muscles at 0 give the rig's pose), signs (1, 1, 1), limits of 40 degrees unless given
// (degrees in the source), length the distance to that child, type 1 (swing after twist). The
// human's root is the body centre of the rig's pose.

#include <cstdint>
#include <string>
#include <vector>

class Avatar;
class Transform;

// Fills the avatar's constant and path table from the rig under `root` and the source's text
// (its "rig" member is the caller's); an error names `where` and the member.
std::string FillAvatarFromRig(Avatar& avatar, Transform& root, const std::string& text, const std::string& where);

// The lines --dump adds for a stored avatar (empty for other classes): node counts, the
// root-motion bone, and per mapped human bone its path, bone length and limits.
std::string DescribeStoredAvatar(int32_t classID, const std::vector<uint8_t>& bytes);

struct ContentKind;
ContentKind AvatarSourceKind();
