#include "ScriptAPI/HumanBone.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
char* NewNativeString(const Ref<System::String>& text)
{
    if (text == nullptr)
        return nullptr;
    const std::string utf8 = text->ToUTF8();
    char* native = static_cast<char*>(std::malloc(utf8.size() + 1));
    if (native != nullptr)
        std::memcpy(native, utf8.c_str(), utf8.size() + 1);
    return native;
}

Ref<System::String> NewScriptString(const char* native)
{
    return native != nullptr ? System::String::FromUTF8(native) : Ref<System::String>();
}
} // namespace

HumanBoneNative HumanBoneToNative(const HumanBone& bone)
{
    HumanBoneNative native;
    native.firstBoneName = NewNativeString(bone.m_FirstBoneName);
    native.secondBoneName = NewNativeString(bone.m_SecondBoneName);
    std::memcpy(native.limit, &bone.limit, sizeof(native.limit));
    return native;
}

HumanBone HumanBoneFromNative(const HumanBoneNative& native)
{
    HumanBone bone{};
    bone.m_FirstBoneName = NewScriptString(native.firstBoneName);
    bone.m_SecondBoneName = NewScriptString(native.secondBoneName);
    std::memcpy(&bone.limit, native.limit, sizeof(native.limit));
    return bone;
}

void CleanupHumanBoneNative(HumanBoneNative& native)
{
    std::free(native.firstBoneName);
    std::free(native.secondBoneName);
    native.firstBoneName = nullptr;
    native.secondBoneName = nullptr;
}

SkeletonBoneNative SkeletonBoneToNative(const SkeletonBone& bone)
{
    SkeletonBoneNative native;
    native.name = NewNativeString(bone.name);
    native.parentName = NewNativeString(bone.parentName);
    const float position[3] = {bone.position.x, bone.position.y, bone.position.z};
    const float rotation[4] = {bone.rotation.x, bone.rotation.y, bone.rotation.z, bone.rotation.w};
    const float scale[3] = {bone.scale.x, bone.scale.y, bone.scale.z};
    std::memcpy(native.position, position, sizeof(position));
    std::memcpy(native.rotation, rotation, sizeof(rotation));
    std::memcpy(native.scale, scale, sizeof(scale));
    return native;
}

SkeletonBone SkeletonBoneFromNative(const SkeletonBoneNative& native)
{
    SkeletonBone bone{};
    bone.name = NewScriptString(native.name);
    bone.parentName = NewScriptString(native.parentName);
    bone.position = Vector3{native.position[0], native.position[1], native.position[2]};
    bone.rotation = Quaternion{native.rotation[0], native.rotation[1], native.rotation[2], native.rotation[3]};
    bone.scale = Vector3{native.scale[0], native.scale[1], native.scale[2]};
    return bone;
}

void CleanupSkeletonBoneNative(SkeletonBoneNative& native)
{
    std::free(native.name);
    std::free(native.parentName);
    native.name = nullptr;
    native.parentName = nullptr;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::HumanBoneLimit, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Block0),
               SCRIPT_PRIVATE_FIELD(m_Block1), SCRIPT_PRIVATE_FIELD(m_Block2), SCRIPT_PRIVATE_FIELD(m_Block3),
               SCRIPT_PRIVATE_FIELD(m_Block4), SCRIPT_PRIVATE_FIELD(m_Block5));
SCRIPT_REFLECT(QuellinEngine::HumanBone, "QuellinEngine", SCRIPT_FIELD(m_FirstBoneName), SCRIPT_FIELD(m_SecondBoneName),
               SCRIPT_FIELD(limit), SCRIPT_PROPERTY(firstBoneName), SCRIPT_PROPERTY(secondBoneName));
static_assert(sizeof(QuellinEngine::HumanBoneLimit) == 48, "the limit is one 48-byte block");
static_assert(sizeof(QuellinEngine::HumanBone) == 64, "two names, then the limit");
static_assert(sizeof(QuellinEngine::HumanBoneNative) == 64, "two name pointers, then the limit's bytes");
SCRIPT_REFLECT(QuellinEngine::SkeletonBone, "QuellinEngine", SCRIPT_FIELD(name), SCRIPT_FIELD(parentName),
               SCRIPT_FIELD(position), SCRIPT_FIELD(rotation), SCRIPT_FIELD(scale), SCRIPT_PROPERTY(transformModified));
