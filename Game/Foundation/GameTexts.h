#pragma once
// The foundation's fixed texts (log lines, exception formats, object-name prefixes) and the
// preference keys of the profile store, each defined once so that every path that uses a role
// uses the same words.
//
//     Debug::LogError(GameTexts::DuplicateSingleton());
//     PlayerPrefs::GetInt(GameTexts::LevelKey(), 1);
#include "scriptrt/String.h"

namespace Game::GameTexts
{
using scriptrt::Ref;
using System::String;

// ---- Singleton bases ----
inline Ref<String> SingletonQuittingLead()
{
    return "Instance of "_s;
}
inline Ref<String> SingletonQuittingTail()
{
    return " requested after the application started quitting; returning null."_s;
}
inline Ref<String> DuplicateSingleton()
{
    return "More than one instance of a singleton is loaded; the first one found is used."_s;
}
inline Ref<String> SingletonObjectPrefix()
{
    return "(singleton) "_s;
}
inline Ref<String> SingletonCreatedLead()
{
    return "An instance of "_s;
}
inline Ref<String> SingletonCreatedMiddle()
{
    return " was needed, so "_s;
}
inline Ref<String> SingletonCreatedSceneTail()
{
    return " was created for this scene."_s;
}
inline Ref<String> SingletonCreatedPersistentTail()
{
    return " was created and kept through scene loads."_s;
}
inline Ref<String> SingletonMissingTail()
{
    return " is needed, but the scene holds none."_s;
}
inline Ref<String> SingletonFound()
{
    return "Using the singleton instance on "_s;
}

// ---- Event messenger (composite formats) ----
inline Ref<String> ListenerTypeMismatch()
{
    return "Listener of event \"{0}\" has the wrong signature: the event holds {1}, the listener is {2}."_s;
}
inline Ref<String> RemoveUnknownEvent()
{
    return "Cannot remove a listener of event \"{0}\": no such event."_s;
}
inline Ref<String> RemoveFromEmptyEvent()
{
    return "Cannot remove a listener of event \"{0}\": it has no listeners."_s;
}
inline Ref<String> NobodyListens()
{
    return "Broadcast of event \"{0}\" that nobody listens to."_s;
}
inline Ref<String> BroadcastSignatureMismatch()
{
    return "Broadcast of event \"{0}\" with arguments its listeners do not take."_s;
}

// ---- Object pool ----
inline Ref<String> SecondPool()
{
    return "A second object pool woke; it replaces the first."_s;
}
inline Ref<String> NoPoolLead()
{
    return "No pool for prefab "_s;
}
inline Ref<String> NoPoolMiddle()
{
    return " (id "_s;
}
inline Ref<String> NoPoolTail()
{
    return ")."_s;
}

// ---- Helpers ----
inline Ref<String> NotAnInterface()
{
    return "The type asked for is not an interface."_s;
}
inline Ref<String> CopyTypeMismatch()
{
    return "Cannot copy members between objects of different types."_s;
}
inline Ref<String> BadVectorText()
{
    return "A vector text needs three comma-separated numbers."_s;
}

// ---- Profile store: log lines ----
inline Ref<String> ShorterCounts()
{
    return "Stored counts are fewer than the current ones; that array is left unmerged."_s;
}
inline Ref<String> FlagKeyMismatchLead()
{
    return "Achievement flag keys differ: keeping "_s;
}
inline Ref<String> FlagKeyMismatchMiddle()
{
    return " over "_s;
}
inline Ref<String> FlagIndexOutOfRange()
{
    return "Achievement flag index past the end of the flags."_s;
}
inline Ref<String> StatisticsDownloadRequested()
{
    return "Requesting the statistics download."_s;
}
inline Ref<String> StatisticsDownloadFailed()
{
    return "The statistics download failed."_s;
}
inline Ref<String> OfflineProfile()
{
    return "No backend client: the profile stays on this device (no connect, no upload)."_s;
}
inline Ref<String> UnreadableStatistics()
{
    return "The stored statistics could not be read; they are kept under a backup key and a fresh record is used: "_s;
}
inline Ref<String> MigrationTitle()
{
    return "Progress updated"_s;
}
inline Ref<String> MigrationMessage()
{
    return "Your progress from the earlier version has been carried over."_s;
}

// ---- Profile store: preference keys ----
inline Ref<String> PlayerIdKey()
{
    return "profile.playerId"_s;
}
inline Ref<String> StatisticsKey()
{
    return "profile.statistics"_s;
}
inline Ref<String> StatisticsBackupKey()
{
    return "profile.statistics.unreadable"_s;
}
inline Ref<String> LevelKey()
{
    return "profile.level"_s;
}
inline Ref<String> PointsKey()
{
    return "profile.points"_s;
}
inline Ref<String> MigrationMarkerKey()
{
    return "profile.migrated"_s;
}
inline Ref<String> EarlierVersionMarkerKey()
{
    return "playerLevel"_s;
}
inline Ref<String> EarlierVersionEntryKey()
{
    return "playerStats"_s;
}
inline Ref<String> PlayerIdPrefix()
{
    return "Captain"_s;
}
} // namespace Game::GameTexts
