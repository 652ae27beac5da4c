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
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::HumanBoneLimit, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Block0),
               SCRIPT_PRIVATE_FIELD(m_Block1), SCRIPT_PRIVATE_FIELD(m_Block2), SCRIPT_PRIVATE_FIELD(m_Block3),
               SCRIPT_PRIVATE_FIELD(m_Block4), SCRIPT_PRIVATE_FIELD(m_Block5));
SCRIPT_REFLECT(QuellinEngine::HumanBone, "QuellinEngine", SCRIPT_FIELD(m_FirstBoneName), SCRIPT_FIELD(m_SecondBoneName),
               SCRIPT_FIELD(limit), SCRIPT_PROPERTY(firstBoneName), SCRIPT_PROPERTY(secondBoneName));
static_assert(sizeof(QuellinEngine::HumanBoneLimit) == 48, "the limit is one 48-byte block");
static_assert(sizeof(QuellinEngine::HumanBone) == 64, "two names, then the limit");
static_assert(sizeof(QuellinEngine::HumanBoneNative) == 64, "two name pointers, then the limit's bytes");
