#pragma once
// The records in which the native Game Center layer delivers results
// (QuellinEngine.SocialPlatforms.GameCenter), and their conversion into the social records. The
// native side writes these value types field by field: their order, types and sizes are fixed.
//
//     GcScoreData data = ...;                       // from the native layer
//     Ref<SocialScore> score = data.ToScore();      // value = high * 2^32 + (uint32) low
#include <cstdint>

#include "ScriptAPI/SocialPlatforms/SocialRecords.h"

namespace QuellinEngine::SocialPlatforms::GameCenter
{
using scriptrt::Ref;

struct GcUserProfileData
{
    SCRIPT_STRUCT(GcUserProfileData);
    Ref<System::String> userName;
    Ref<System::String> userID;
    int32_t isFriend;
    Ref<Texture2D> image;

    Ref<SocialUserProfile> ToUserProfile() const;
    // Stores the converted profile at `index`; a bad index is logged and ignored.
    void AddToArray(Ref<scriptrt::Array<Ref<SocialUserProfile>>>& array, int32_t index) const;
};
static_assert(sizeof(GcUserProfileData) == 32);

struct GcAchievementDescriptionData
{
    SCRIPT_STRUCT(GcAchievementDescriptionData);
    Ref<System::String> m_Identifier;
    Ref<System::String> m_Title;
    Ref<Texture2D> m_Image;
    Ref<System::String> m_AchievedDescription;
    Ref<System::String> m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;

    Ref<SocialAchievementDescription> ToAchievementDescription() const;
};
static_assert(sizeof(GcAchievementDescriptionData) == 48);

struct GcAchievementData
{
    SCRIPT_STRUCT(GcAchievementData);
    Ref<System::String> m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate; // whole seconds since 1970-01-01

    Ref<SocialAchievement> ToAchievement() const;
};
static_assert(sizeof(GcAchievementData) == 32);

struct GcScoreData
{
    SCRIPT_STRUCT(GcScoreData);
    Ref<System::String> m_Category;
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date; // whole seconds since 1970-01-01
    Ref<System::String> m_FormattedValue;
    Ref<System::String> m_PlayerID;
    int32_t m_Rank;

    Ref<SocialScore> ToScore() const;
};
static_assert(sizeof(GcScoreData) == 48);
} // namespace QuellinEngine::SocialPlatforms::GameCenter
