#include "Runtime/Camera/CullingGroups/CullingGroupManager.h"

#include <algorithm>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingGroups/CullingGroup.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Jobs/JobUtilities.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

namespace
{
struct CullingGroupRegistry
{
    dynamic_array<CullingGroup*> groups{kMemDynamicArray};
};

StaticObjectHolder<CullingGroupRegistry> s_Registry(kMemCulling, "CullingGroups", "Registry", 1);

enum
{
    kMinSpheresPerJob = 256,
};

bool IsRegistered(const CullingGroup* group)
{
    const dynamic_array<CullingGroup*>& groups = GetRegisteredCullingGroups();
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

bool SphereVisible(const CullingParameters& parameters, const CullingGroupSphere& sphere)
{
    for (int32_t p = 0; p < parameters.cullingPlaneCount; ++p)
        if (parameters.cullingPlanes[p].GetDistanceToPoint(sphere.position) < -sphere.radius)
            return false;
    return true;
}

uint8_t DistanceBand(const CullingGroupJobEntry& entry, const CullingGroupSphere& sphere)
{
    const float d = SqrMagnitude(sphere.position - entry.referencePoint) - sphere.radius * sphere.radius;
    uint8_t band = 0;
    for (uint32_t t = 0; t < entry.bandCount; ++t)
        if (d > entry.squaredThresholds[t])
            ++band;
    return band;
}
} // namespace

// ---- registry -----------------------------------------------------------------------------------

bool RegisterCullingGroup(CullingGroup& group)
{
    CullingGroupRegistry* registry = s_Registry.Get();
    if (registry == nullptr)
        return false;
    if (group.GetRegistryIndex() >= 0)
        return true;
    group.SetRegistryIndex(int32_t(registry->groups.size()));
    registry->groups.push_back(&group);
    return true;
}

void UnregisterCullingGroup(CullingGroup& group)
{
    const int32_t index = group.GetRegistryIndex();
    CullingGroupRegistry* registry = s_Registry.Get();
    if (index < 0 || registry == nullptr)
    {
        group.SetRegistryIndex(-1);
        return;
    }
    dynamic_array<CullingGroup*>& groups = registry->groups;
    if (size_t(index) < groups.size() && groups[size_t(index)] == &group)
    {
        CullingGroup* last = groups.back();
        groups[size_t(index)] = last;
        last->SetRegistryIndex(index);
        groups.pop_back();
    }
    group.SetRegistryIndex(-1);
}

const dynamic_array<CullingGroup*>& GetRegisteredCullingGroups()
{
    static const dynamic_array<CullingGroup*> s_None;
    const CullingGroupRegistry* registry = s_Registry.Get();
    return registry != nullptr ? registry->groups : s_None;
}

// ---- plan ---------------------------------------------------------------------------------------

uint8_t CullingGroupModeFor(const CullingGroup& group, int32_t cameraID)
{
    const bool bands = !group.GetSquaredThresholds().empty();
    if (group.GetTargetCamera() == cameraID)
        return bands ? kCullingGroupBandsAndVisibility : kCullingGroupTestVisibility;
    return bands ? kCullingGroupDistanceBands : kCullingGroupClearVisibility;
}

int32_t CullingGroupJobCount(uint32_t totalSpheres)
{
    const int32_t total = int32_t(std::min<uint32_t>(totalSpheres, 0x7FFFFFFF));
    return ComputeJobCount(total, kMinSpheresPerJob);
}

uint32_t PlanCullingGroupRanges(const uint32_t* sphereCounts, uint32_t entryCount, uint32_t jobCount,
                                CullingGroupJobData& data)
{
    data.ranges.resize_uninitialized(0);
    data.jobFirstRange.resize_uninitialized(0);
    uint64_t total = 0;
    for (uint32_t e = 0; e < entryCount; ++e)
        total += sphereCounts[e];
    if (total == 0 || jobCount == 0)
        return 0;
    const uint64_t perJob = (total + jobCount - 1) / jobCount;
    uint32_t job = 0;
    uint64_t room = perJob;
    data.jobFirstRange.push_back(0);
    for (uint32_t e = 0; e < entryCount; ++e)
    {
        uint32_t offset = 0;
        while (offset < sphereCounts[e])
        {
            if (room == 0)
            {
                ++job;
                room = perJob;
                data.jobFirstRange.push_back(uint32_t(data.ranges.size()));
            }
            const uint32_t take = uint32_t(std::min<uint64_t>(sphereCounts[e] - offset, room));
            data.ranges.push_back(CullingGroupRange{offset, take, e});
            offset += take;
            room -= take;
        }
    }
    data.jobFirstRange.push_back(uint32_t(data.ranges.size()));
    return job + 1;
}

// ---- jobs ---------------------------------------------------------------------------------------

void ProcessCullingGroupRange(const CullingParameters& parameters, const CullingGroupJobEntry& entry, uint32_t first,
                              uint32_t count)
{
    const CullingGroupSphere* spheres = entry.spheres + first;
    uint8_t* states = entry.states + first;
    switch (entry.mode)
    {
        case kCullingGroupClearVisibility:
            for (uint32_t i = 0; i < count; ++i)
                states[i] &= uint8_t(~kCullingGroupVisibleBit);
            break;
        case kCullingGroupTestVisibility:
            for (uint32_t i = 0; i < count; ++i)
                states[i] = SphereVisible(parameters, spheres[i]) ? uint8_t(states[i] | kCullingGroupVisibleBit)
                                                                  : uint8_t(states[i] & ~kCullingGroupVisibleBit);
            break;
        case kCullingGroupDistanceBands:
            for (uint32_t i = 0; i < count; ++i)
                states[i] = DistanceBand(entry, spheres[i]);
            break;
        default:
            for (uint32_t i = 0; i < count; ++i)
            {
                const uint8_t band = DistanceBand(entry, spheres[i]);
                states[i] = SphereVisible(parameters, spheres[i]) ? uint8_t(band | kCullingGroupVisibleBit) : band;
            }
            break;
    }
    if (entry.clearBeyondLastBand)
        for (uint32_t i = 0; i < count; ++i)
            if ((states[i] & kCullingGroupBandMask) >= entry.bandCount)
                states[i] &= uint8_t(~kCullingGroupVisibleBit);
}

void CullingGroupJob(void* jobData, uint32_t jobIndex)
{
    const CullingGroupJobData& data = *static_cast<const CullingGroupJobData*>(jobData);
    for (uint32_t r = data.jobFirstRange[jobIndex]; r < data.jobFirstRange[jobIndex + 1]; ++r)
    {
        const CullingGroupRange& range = data.ranges[r];
        ProcessCullingGroupRange(*data.parameters, data.entries[range.entry], range.firstSphere, range.sphereCount);
    }
}

void CullingGroupCleanup(void* jobData)
{
    delete static_cast<CullingGroupJobData*>(jobData);
}

int32_t ScheduleCullingGroupJobs(JobFence& fence, const CullingParameters& parameters, int32_t cameraID,
                                 const JobFence& dependsOn)
{
    const dynamic_array<CullingGroup*>& groups = GetRegisteredCullingGroups();
    uint64_t total = 0;
    for (const CullingGroup* group : groups)
        total += group->GetSphereCount();
    if (total == 0)
        return 0;

    CullingGroupJobData* data = new CullingGroupJobData();
    data->parameters = &parameters;
    data->entries.set_memory_label(kMemTempJobAlloc);
    data->ranges.set_memory_label(kMemTempJobAlloc);
    data->jobFirstRange.set_memory_label(kMemTempJobAlloc);
    dynamic_array<uint32_t> counts(kMemTempAlloc);
    for (CullingGroup* group : groups)
    {
        CullingGroupJobEntry entry = {};
        entry.spheres = group->GetBoundingSpheres();
        entry.mode = CullingGroupModeFor(*group, cameraID);
        entry.referencePoint = group->GetDistanceReferencePosition();
        entry.bandCount = uint32_t(group->GetSquaredThresholds().size());
        entry.squaredThresholds = group->GetSquaredThresholds().data();
        entry.clearBeyondLastBand = !group->GetVisibleBeyondLastBand();
        entry.states = group->GetCurrentStates();
        data->entries.push_back(entry);
        counts.push_back(group->GetSphereCount());
    }
    const uint32_t jobs =
        PlanCullingGroupRanges(counts.data(), uint32_t(counts.size()),
                               uint32_t(CullingGroupJobCount(uint32_t(std::min<uint64_t>(total, 0xFFFFFFFFu)))), *data);
    for (uint32_t r = 0; r < data->ranges.size(); ++r)
    {
        CullingGroupJobEntry& entry = data->entries[data->ranges[r].entry];
        if (entry.rangeCount == 0)
            entry.firstRange = r;
        ++entry.rangeCount;
    }
    ScheduleJobForEachDepends(fence, &CullingGroupJob, data, int32_t(jobs), dependsOn, &CullingGroupCleanup);
    // Without an engine queue the jobs ran at once; the clean-up then ran too.
    return int32_t(jobs);
}

void CullAllCullingGroups(const CullingParameters& parameters, int32_t cameraID, const JobFence& dependsOn)
{
    JobFence fence;
    ScheduleCullingGroupJobs(fence, parameters, cameraID, dependsOn);
    WaitForJobFence(fence);

    // A script may dispose or disable groups while it hears of changes: walk a copy and report
    // only to groups still registered.
    dynamic_array<CullingGroup*> targets(kMemTempAlloc);
    for (CullingGroup* group : GetRegisteredCullingGroups())
        if (group->GetTargetCamera() == cameraID)
            targets.push_back(group);
    for (CullingGroup* group : targets)
    {
        if (IsRegistered(group))
            group->ReportVisibleChanges();
        if (IsRegistered(group))
            group->ReportAllChanges();
    }
}
