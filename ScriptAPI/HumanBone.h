#pragma once
// QuellinEngine.HumanBone: pairs a bone of a model's skeleton with a bone of the humanoid body
// when a humanoid is described to the native animation system, with the bone's limit record
// (QuellinEngine.HumanBoneLimit, 48 bytes that only the native side reads). The native side
// receives the native form: two newly allocated zero-terminated names (null for a null string)
// and the limit's bytes as they are.
//
//     HumanBone bone;
//     bone.set_firstBoneName("mixamo:LeftArm"_s);
//     bone.set_secondBoneName("LeftUpperArm"_s);
//     HumanBoneNative native = HumanBoneToNative(bone);
//     ... the native call ...
//     CleanupHumanBoneNative(native);                  // frees both names, pointers null
//
// QuellinEngine.SkeletonBone, the other record of a humanoid description: a bone of the model's
// skeleton by name and parent name with its pose (position, rotation, scale). Its native form
// holds the two names the same way and the pose as 3 + 4 + 3 floats.
#include <cstdint>

#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

struct HumanBoneNative;

struct HumanBoneLimit
{
    SCRIPT_STRUCT(HumanBoneLimit);

private:
    // Copied as one block; the native side gives the bytes their meaning.
    int64_t m_Block0, m_Block1, m_Block2, m_Block3, m_Block4, m_Block5;
};

struct HumanBone
{
    SCRIPT_STRUCT(HumanBone);

    Ref<System::String> get_firstBoneName() const { return m_FirstBoneName; }
    void set_firstBoneName(Ref<System::String> value) { m_FirstBoneName = value; }
    Ref<System::String> get_secondBoneName() const { return m_SecondBoneName; }
    void set_secondBoneName(Ref<System::String> value) { m_SecondBoneName = value; }

    // One access level for all three fields keeps the record standard-layout, as a value type
    // must be: the name fields are public here, their properties are the scripts' way in.
    Ref<System::String> m_FirstBoneName;
    Ref<System::String> m_SecondBoneName;
    HumanBoneLimit limit;
};

struct HumanBoneNative
{
    char* firstBoneName;
    char* secondBoneName;
    uint8_t limit[48];
};

struct SkeletonBone
{
    SCRIPT_STRUCT(SkeletonBone);

    // No longer used: always 0, and setting it does nothing.
    int32_t get_transformModified() const { return 0; }
    void set_transformModified(int32_t) {}

    Ref<System::String> name;
    Ref<System::String> parentName;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
};

struct SkeletonBoneNative
{
    char* name;
    char* parentName;
    float position[3];
    float rotation[4];
    float scale[3];
};

HumanBoneNative HumanBoneToNative(const HumanBone& bone);
HumanBone HumanBoneFromNative(const HumanBoneNative& native);
void CleanupHumanBoneNative(HumanBoneNative& native);
SkeletonBoneNative SkeletonBoneToNative(const SkeletonBone& bone);
SkeletonBone SkeletonBoneFromNative(const SkeletonBoneNative& native);
void CleanupSkeletonBoneNative(SkeletonBoneNative& native);
} // namespace QuellinEngine
