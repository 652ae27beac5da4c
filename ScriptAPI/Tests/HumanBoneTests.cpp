// QuellinEngine.HumanBone and SkeletonBone with their native forms: names become new native
// strings and back, null names null pointers, and the limit's bytes and the pose pass unchanged.
#include "ScriptAPI/HumanBone.h"

#include <cstring>

#include <gtest/gtest.h>

namespace
{
using QuellinEngine::HumanBone;
using QuellinEngine::HumanBoneNative;

TEST(HumanBone, RoundTripsThroughItsNativeForm)
{
    const struct
    {
        const char* first;
        const char* second;
    } cases[] = {{"rig:LeftArm", "LeftUpperArm"},
                 {nullptr, "Head"},
                 {"Jaw", nullptr},
                 {nullptr, nullptr},
                 {"", "Wrist \xc3\xa9"}};
    for (const auto& c : cases)
    {
        HumanBone bone{};
        if (c.first != nullptr)
            bone.set_firstBoneName(System::String::FromUTF8(c.first));
        if (c.second != nullptr)
            bone.set_secondBoneName(System::String::FromUTF8(c.second));
        uint8_t pattern[48];
        for (int i = 0; i < 48; ++i)
            pattern[i] = uint8_t(i * 7 + 3);
        std::memcpy(&bone.limit, pattern, 48);

        HumanBoneNative native = QuellinEngine::HumanBoneToNative(bone);
        if (c.first == nullptr)
            EXPECT_EQ(native.firstBoneName, nullptr);
        else
            EXPECT_STREQ(native.firstBoneName, c.first);
        if (c.second == nullptr)
            EXPECT_EQ(native.secondBoneName, nullptr);
        else
            EXPECT_STREQ(native.secondBoneName, c.second);
        EXPECT_EQ(std::memcmp(native.limit, pattern, 48), 0);

        const HumanBone back = QuellinEngine::HumanBoneFromNative(native);
        EXPECT_EQ(back.get_firstBoneName() == nullptr, c.first == nullptr);
        if (c.first != nullptr)
        {
            EXPECT_EQ(back.get_firstBoneName()->ToUTF8(), c.first);
        }
        if (c.second != nullptr)
            EXPECT_EQ(back.get_secondBoneName()->ToUTF8(), c.second);
        else
            EXPECT_EQ(back.get_secondBoneName(), nullptr);
        EXPECT_EQ(std::memcmp(&back.limit, pattern, 48), 0);

        QuellinEngine::CleanupHumanBoneNative(native);
        EXPECT_EQ(native.firstBoneName, nullptr);
        EXPECT_EQ(native.secondBoneName, nullptr);
    }
}

TEST(SkeletonBone, RoundTripsThroughItsNativeFormAndIgnoresTransformModified)
{
    for (const char* parent : {"Hips", static_cast<const char*>(nullptr)})
    {
        QuellinEngine::SkeletonBone bone{};
        bone.name = "Spine"_s;
        if (parent != nullptr)
            bone.parentName = System::String::FromUTF8(parent);
        bone.position = QuellinEngine::Vector3{1, 2, 3};
        bone.rotation = QuellinEngine::Quaternion{0.1f, 0.2f, 0.3f, 0.9f};
        bone.scale = QuellinEngine::Vector3{4, 5, 6};
        bone.set_transformModified(7);
        EXPECT_EQ(bone.get_transformModified(), 0);

        QuellinEngine::SkeletonBoneNative native = QuellinEngine::SkeletonBoneToNative(bone);
        EXPECT_STREQ(native.name, "Spine");
        if (parent == nullptr)
            EXPECT_EQ(native.parentName, nullptr);
        else
            EXPECT_STREQ(native.parentName, parent);
        const float pose[10] = {1, 2, 3, 0.1f, 0.2f, 0.3f, 0.9f, 4, 5, 6};
        float nativePose[10];
        std::memcpy(nativePose, native.position, 12);
        std::memcpy(nativePose + 3, native.rotation, 16);
        std::memcpy(nativePose + 7, native.scale, 12);
        EXPECT_EQ(std::memcmp(nativePose, pose, sizeof(pose)), 0);

        const QuellinEngine::SkeletonBone back = QuellinEngine::SkeletonBoneFromNative(native);
        EXPECT_EQ(back.name->ToUTF8(), "Spine");
        EXPECT_EQ(back.parentName == nullptr, parent == nullptr);
        EXPECT_EQ(back.rotation.w, 0.9f);
        EXPECT_EQ(back.scale.z, 6.0f);
        QuellinEngine::CleanupSkeletonBoneNative(native);
        EXPECT_EQ(native.name, nullptr);
        EXPECT_EQ(native.parentName, nullptr);
    }
}
} // namespace
