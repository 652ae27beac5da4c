#include "Runtime/Animation/Torvik/Names.h"

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace
{
TEST(Names, HumanNameGroupsAndPlugHashes)
{
    struct Row
    {
        const char* actual;
        const char* expected;
    } rows[] = {
        {torvik::FingerName(0), "Thumb"},
        {torvik::FingerName(4), "Little"},
        {torvik::PhalangeName(2), "Distal"},
        {torvik::FingerDoFName(1), "Spread"},
        {torvik::FingerDoFName(3), "3 Stretched"},
        {torvik::HumanBoneName(0), "Hips"},
        {torvik::HumanBoneName(12), "RightShoulder"},
        {torvik::HumanBoneName(23), "Jaw"},
        {torvik::MuscleName(0), "Spine Front-Back"},
        {torvik::MuscleName(33), "Right Toes Up-Down"},
        {torvik::MuscleName(51), "Right Hand In-Out"},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(row.actual, row.expected);

    EXPECT_EQ(torvik::GetPlugNameHash(torvik::kGravityWeightPlug), 0x7D7FBE84u);
    EXPECT_EQ(torvik::GetPlugNameHash(torvik::kGravityWeightPlug), CRC32("GravityWeight", 13));
    const torvik::PlugName* table = torvik::GetPlugNameTable();
    EXPECT_EQ(table, torvik::GetPlugNameTable());
    EXPECT_STREQ(table[0].name, "T");
    EXPECT_STREQ(table[102].name, "DynamicCurve");
    std::set<uint32_t> hashes;
    for (uint32_t i = 0; i < torvik::kPlugNameCount; ++i)
    {
        EXPECT_EQ(table[i].hash, CRC32(table[i].name)) << i;
        hashes.insert(table[i].hash);
    }
    EXPECT_EQ(hashes.size(), size_t(torvik::kPlugNameCount));
}

const char* const kBindingNames[torvik::kRootMotionBindingCount] = {
    "MotionT.x",
    "MotionT.y",
    "MotionT.z",
    "MotionQ.x",
    "MotionQ.y",
    "MotionQ.z",
    "MotionQ.w",
    "RootT.x",
    "RootT.y",
    "RootT.z",
    "RootQ.x",
    "RootQ.y",
    "RootQ.z",
    "RootQ.w",
    "LeftFootT.x",
    "LeftFootT.y",
    "LeftFootT.z",
    "LeftFootQ.x",
    "LeftFootQ.y",
    "LeftFootQ.z",
    "LeftFootQ.w",
    "RightFootT.x",
    "RightFootT.y",
    "RightFootT.z",
    "RightFootQ.x",
    "RightFootQ.y",
    "RightFootQ.z",
    "RightFootQ.w",
    "LeftHandT.x",
    "LeftHandT.y",
    "LeftHandT.z",
    "LeftHandQ.x",
    "LeftHandQ.y",
    "LeftHandQ.z",
    "LeftHandQ.w",
    "RightHandT.x",
    "RightHandT.y",
    "RightHandT.z",
    "RightHandQ.x",
    "RightHandQ.y",
    "RightHandQ.z",
    "RightHandQ.w",
    "Spine Front-Back",
    "Spine Left-Right",
    "Spine Twist Left-Right",
    "Chest Front-Back",
    "Chest Left-Right",
    "Chest Twist Left-Right",
    "Neck Nod Down-Up",
    "Neck Tilt Left-Right",
    "Neck Turn Left-Right",
    "Head Nod Down-Up",
    "Head Tilt Left-Right",
    "Head Turn Left-Right",
    "Left Eye Down-Up",
    "Left Eye In-Out",
    "Right Eye Down-Up",
    "Right Eye In-Out",
    "Jaw Close",
    "Jaw Left-Right",
    "Left Upper Leg Front-Back",
    "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out",
    "Left Lower Leg Stretch",
    "Left Lower Leg Twist In-Out",
    "Left Foot Up-Down",
    "Left Foot Twist In-Out",
    "Left Toes Up-Down",
    "Right Upper Leg Front-Back",
    "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out",
    "Right Lower Leg Stretch",
    "Right Lower Leg Twist In-Out",
    "Right Foot Up-Down",
    "Right Foot Twist In-Out",
    "Right Toes Up-Down",
    "Left Shoulder Down-Up",
    "Left Shoulder Front-Back",
    "Left Arm Down-Up",
    "Left Arm Front-Back",
    "Left Arm Twist In-Out",
    "Left Forearm Stretch",
    "Left Forearm Twist In-Out",
    "Left Hand Down-Up",
    "Left Hand In-Out",
    "Right Shoulder Down-Up",
    "Right Shoulder Front-Back",
    "Right Arm Down-Up",
    "Right Arm Front-Back",
    "Right Arm Twist In-Out",
    "Right Forearm Stretch",
    "Right Forearm Twist In-Out",
    "Right Hand Down-Up",
    "Right Hand In-Out",
    "LeftHand.Thumb.1 Stretched",
    "LeftHand.Thumb.Spread",
    "LeftHand.Thumb.2 Stretched",
    "LeftHand.Thumb.3 Stretched",
    "LeftHand.Index.1 Stretched",
    "LeftHand.Index.Spread",
    "LeftHand.Index.2 Stretched",
    "LeftHand.Index.3 Stretched",
    "LeftHand.Middle.1 Stretched",
    "LeftHand.Middle.Spread",
    "LeftHand.Middle.2 Stretched",
    "LeftHand.Middle.3 Stretched",
    "LeftHand.Ring.1 Stretched",
    "LeftHand.Ring.Spread",
    "LeftHand.Ring.2 Stretched",
    "LeftHand.Ring.3 Stretched",
    "LeftHand.Little.1 Stretched",
    "LeftHand.Little.Spread",
    "LeftHand.Little.2 Stretched",
    "LeftHand.Little.3 Stretched",
    "RightHand.Thumb.1 Stretched",
    "RightHand.Thumb.Spread",
    "RightHand.Thumb.2 Stretched",
    "RightHand.Thumb.3 Stretched",
    "RightHand.Index.1 Stretched",
    "RightHand.Index.Spread",
    "RightHand.Index.2 Stretched",
    "RightHand.Index.3 Stretched",
    "RightHand.Middle.1 Stretched",
    "RightHand.Middle.Spread",
    "RightHand.Middle.2 Stretched",
    "RightHand.Middle.3 Stretched",
    "RightHand.Ring.1 Stretched",
    "RightHand.Ring.Spread",
    "RightHand.Ring.2 Stretched",
    "RightHand.Ring.3 Stretched",
    "RightHand.Little.1 Stretched",
    "RightHand.Little.Spread",
    "RightHand.Little.2 Stretched",
    "RightHand.Little.3 Stretched",
    "SpineTDOF.x",
    "SpineTDOF.y",
    "SpineTDOF.z",
    "ChestTDOF.x",
    "ChestTDOF.y",
    "ChestTDOF.z",
    "NeckTDOF.x",
    "NeckTDOF.y",
    "NeckTDOF.z",
    "LeftUpperLegTDOF.x",
    "LeftUpperLegTDOF.y",
    "LeftUpperLegTDOF.z",
    "RightUpperLegTDOF.x",
    "RightUpperLegTDOF.y",
    "RightUpperLegTDOF.z",
    "LeftShoulderTDOF.x",
    "LeftShoulderTDOF.y",
    "LeftShoulderTDOF.z",
    "RightShoulderTDOF.x",
    "RightShoulderTDOF.y",
    "RightShoulderTDOF.z",
};

TEST(Names, RootMotionBindingNamesAndTheirLookup)
{
    torvik::InitializeRootMotionBindingNames();
    for (int32_t slot = 0; slot < torvik::kRootMotionBindingCount; ++slot)
    {
        ASSERT_STREQ(torvik::GetRootMotionBindingName(slot), kBindingNames[slot]) << slot;
        EXPECT_EQ(torvik::FindHumanBindingIndex(CRC32(kBindingNames[slot])), slot) << kBindingNames[slot];
    }
    struct Row
    {
        const char* name;
        int32_t slot;
    } rows[] = {{"MotionT.x", 0},   {"RootQ.w", 13}, {"LeftHand.Thumb.1 Stretched", 94}, {"RightShoulderTDOF.z", 154},
                {"Motion T.x", -1}, {"", -1}};
    for (const Row& row : rows)
        EXPECT_EQ(torvik::FindHumanBindingIndex(CRC32(row.name)), row.slot) << row.name;
}
} // namespace
