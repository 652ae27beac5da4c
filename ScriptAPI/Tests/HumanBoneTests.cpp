// QuellinEngine.HumanBone and its native form: names become new native strings and back, null
// names null pointers, and the limit's 48 bytes pass unchanged.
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
            EXPECT_EQ(back.get_firstBoneName()->ToUTF8(), c.first);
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
} // namespace
