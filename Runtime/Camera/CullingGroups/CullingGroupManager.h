#pragma once
// The registry of enabled culling groups and the jobs that refresh their state bytes once per
// camera cull.
//
//     // in Camera::Cull, once the culling parameters are known:
//     CullAllCullingGroups(results.parameters, camera.GetInstanceID(), JobFence());
//
// Every registered group gets a job entry: a group targeting the culled camera has its spheres
// tested against the camera's planes (mode bit 0) and, with thresholds, sorted into distance
// bands (bit 1); any other group only gets its bands, or, without thresholds, loses its visible
// bits. The spheres of all groups are cut into consecutive ranges over up to 16 jobs of at least
// 256 spheres (one job without worker threads). Once the jobs are done, every group that targets
// the camera reports its changes. The registry changes on the main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/Vector3.h"

class CullingGroup;
struct CullingGroupSphere;
struct CullingParameters;

// ---- registry ---------------------------------------------------------------------------------

// Appends the group and stores its index (the array doubles, at least to 1); false when the
// registry does not exist (before start-up or after shut-down).
bool RegisterCullingGroup(CullingGroup& group);
// Moves the last group into the leaving group's slot (updating its index) and sets the leaving
// group's index to -1.
void UnregisterCullingGroup(CullingGroup& group);
// The enabled groups in registry order (empty when the registry does not exist).
const dynamic_array<CullingGroup*>& GetRegisteredCullingGroups();

// ---- jobs -------------------------------------------------------------------------------------

enum CullingGroupJobMode : uint8_t
{
    kCullingGroupClearVisibility = 0,
    kCullingGroupTestVisibility = 1,
    kCullingGroupDistanceBands = 2,
    kCullingGroupBandsAndVisibility = 3,
};

// One registered group in one cull.
struct CullingGroupJobEntry
{
    const CullingGroupSphere* spheres;
    uint32_t firstRange;
    uint32_t rangeCount;
    uint8_t mode;
    Vector3f referencePoint;
    uint32_t bandCount;
    const float* squaredThresholds;
    bool clearBeyondLastBand;
    uint8_t* states;
};

// A run of consecutive spheres of one entry, handled by one job.
struct CullingGroupRange
{
    uint32_t firstSphere;
    uint32_t sphereCount;
    uint32_t entry;
};

struct CullingGroupJobData
{
    const CullingParameters* parameters;
    dynamic_array<CullingGroupJobEntry> entries;
    dynamic_array<CullingGroupRange> ranges;
    // Job j handles ranges [jobFirstRange[j], jobFirstRange[j + 1]).
    dynamic_array<uint32_t> jobFirstRange;
};

// The mode of a group in a cull of `cameraID`.
uint8_t CullingGroupModeFor(const CullingGroup& group, int32_t cameraID);
// Cuts `sphereCounts` (one per entry, in order) into at most `jobCount` jobs of ceil(total /
// jobCount) spheres each; a group may be split over several jobs. Returns the jobs used.
uint32_t PlanCullingGroupRanges(const uint32_t* sphereCounts, uint32_t entryCount, uint32_t jobCount,
                                CullingGroupJobData& data);
// The job count for a total: at least 256 spheres per job, 1 without workers, at most 16.
int32_t CullingGroupJobCount(uint32_t totalSpheres);

// Builds the entries and the plan for the registered groups and schedules the jobs after
// `dependsOn`; the clean-up frees the data. Returns the number of jobs (0: nothing to do).
int32_t ScheduleCullingGroupJobs(JobFence& fence, const CullingParameters& parameters, int32_t cameraID,
                                 const JobFence& dependsOn);
void CullingGroupJob(void* jobData, uint32_t jobIndex);
void CullingGroupCleanup(void* jobData);
// One entry's spheres [first, first + count): what a job does with a range.
void ProcessCullingGroupRange(const CullingParameters& parameters, const CullingGroupJobEntry& entry, uint32_t first,
                              uint32_t count);

// Refreshes every registered group for a cull of `cameraID`, waits, then lets the groups that
// target this camera report (visible changes first, then the rest).
void CullAllCullingGroups(const CullingParameters& parameters, int32_t cameraID, const JobFence& dependsOn);
