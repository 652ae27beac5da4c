#include "ScriptAPI/SocialPlatforms/GameCenter/GcRecords.h"

#include "ScriptAPI/Debug.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::SocialPlatforms::GameCenter
{
namespace
{
// 1970-01-01 00:00:00 with no time-zone mark, plus whole seconds.
System::DateTime UnmarkedEpochPlus(int32_t seconds)
{
    return System::DateTime::FromTicks(System::DateTime::UnixEpochTicks).AddSeconds(seconds);
}
} // namespace

Ref<SocialUserProfile> GcUserProfileData::ToUserProfile() const
{
    return SocialUserProfile::New(userName, userID, isFriend == 1, SocialUserState::Offline, image);
}

void GcUserProfileData::AddToArray(Ref<scriptrt::Array<Ref<SocialUserProfile>>>& array, int32_t index) const
{
    if (!array)
        scriptrt::RaiseNullReference();
    if (index < 0 || index >= array->get_Length())
    {
        Debug::Log("Failed to store a user profile: the index is outside the list."_s);
        return;
    }
    (*array)[index] = ToUserProfile();
}

Ref<SocialAchievementDescription> GcAchievementDescriptionData::ToAchievementDescription() const
{
    return SocialAchievementDescription::New(m_Identifier, m_Title, m_Image, m_AchievedDescription,
                                             m_UnachievedDescription, m_Hidden != 0, m_Points);
}

Ref<SocialAchievement> GcAchievementData::ToAchievement() const
{
    return SocialAchievement::New(m_Identifier, m_PercentCompleted, m_Completed != 0, m_Hidden != 0,
                                  UnmarkedEpochPlus(m_LastReportedDate));
}

Ref<SocialScore> GcScoreData::ToScore() const
{
    const int64_t value = int64_t(uint64_t(uint32_t(m_ValueHigh)) << 32 | uint64_t(uint32_t(m_ValueLow)));
    return SocialScore::New(m_Category, value, m_PlayerID, UnmarkedEpochPlus(m_Date), m_FormattedValue, m_Rank);
}
} // namespace QuellinEngine::SocialPlatforms::GameCenter

SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::GameCenter::GcUserProfileData,
               "QuellinEngine.SocialPlatforms.GameCenter", SCRIPT_FIELD(userName), SCRIPT_FIELD(userID),
               SCRIPT_FIELD(isFriend), SCRIPT_FIELD(image));
SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData,
               "QuellinEngine.SocialPlatforms.GameCenter", SCRIPT_FIELD(m_Identifier), SCRIPT_FIELD(m_Title),
               SCRIPT_FIELD(m_Image), SCRIPT_FIELD(m_AchievedDescription), SCRIPT_FIELD(m_UnachievedDescription),
               SCRIPT_FIELD(m_Hidden), SCRIPT_FIELD(m_Points));
SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::GameCenter::GcAchievementData,
               "QuellinEngine.SocialPlatforms.GameCenter", SCRIPT_FIELD(m_Identifier), SCRIPT_FIELD(m_PercentCompleted),
               SCRIPT_FIELD(m_Completed), SCRIPT_FIELD(m_Hidden), SCRIPT_FIELD(m_LastReportedDate));
SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::GameCenter::GcScoreData, "QuellinEngine.SocialPlatforms.GameCenter",
               SCRIPT_FIELD(m_Category), SCRIPT_FIELD(m_ValueLow), SCRIPT_FIELD(m_ValueHigh), SCRIPT_FIELD(m_Date),
               SCRIPT_FIELD(m_FormattedValue), SCRIPT_FIELD(m_PlayerID), SCRIPT_FIELD(m_Rank));
