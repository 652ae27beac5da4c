#pragma once
// Crowd: moves many agents over the navigation mesh at once. Each member follows a polygon
// corridor (AgentPath) toward its target, steers around neighbours, walls and moving obstacles,
// is kept from overlapping others, may cross off-mesh links, and ends each update with a new
// position and velocity. The navigation manager owns the one crowd and steps it once a frame.
//
//     Crowd crowd;
//     crowd.Init(4);
//     crowd.InitQueries(mesh, heightQuery, 4096, 10 * walkableRadius);
//     int handle; crowd.AddMember(position, params, handle);
//     crowd.RequestMoveTarget(handle, target);
//     crowd.Update(deltaTime);
//     const CrowdMember* m = crowd.GetMember(handle);   // m->position, m->velocity
//
// The per-member phases run as engine jobs over ranges of the active members, each range with
// its own query and sampler; the path-search queue, the hash grid, links in use and overlap
// resolution run on the calling thread between them. Only one thread may call into the crowd.
// Every array grows through the navigation allocator, so members are addressed by handle.

#include <cstdint>
#include <set>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/AgentPath.h"
#include "Runtime/Navigation/CrowdHashGrid.h"
#include "Runtime/Navigation/NavMeshQuery.h"

class HeightMeshQuery;

struct CrowdMemberParams
{
    float radius;
    float height;
    float maxAcceleration;
    float maxSpeed;
    float stoppingDistance;
    uint32_t areaMask;
    uint8_t priority; // larger is more important
    uint8_t options;  // CrowdMemberOptions
    uint8_t avoidanceType;
};

enum CrowdMemberOptions : uint8_t
{
    kCrowdAvoidance = 1,
    kCrowdTraverseLinks = 2,
    kCrowdBraking = 4,
    kCrowdReplan = 8,
};

enum CrowdMemberFlags : uint8_t
{
    kMemberActive = 1,
    kMemberBraking = 2,
    kMemberQueued = 4,
    kMemberStopped = 8,
    kMemberHasTarget = 16,
    kMemberRetarget = 32,
    kMemberPressed = 64, // overlap resolution only: pushed in the current pass
};

enum CrowdMemberState : uint8_t
{
    kMemberIdle = 0,
    kMemberWalking = 1,
    kMemberOnLink = 2,
    kMemberWaitingAtLink = 3,
};

enum CrowdRequestState : uint8_t
{
    kRequestNone = 0,
    kRequestRequested = 1,
    kRequestSearching = 2,
};

struct AvoidanceSettings
{
    float velocityBias;
    float weightDesiredVelocity;
    float weightCurrentVelocity;
    float weightTimeToImpact;
    uint8_t divisions;
    uint8_t rings;
    uint8_t depth;
};

struct WallSegment
{
    Vector3f start;
    Vector3f end;
    float distance;
};

struct WallCache
{
    static constexpr int kMaxSegments = 8;
    Vector3f center;
    WallSegment segments[kMaxSegments];
    int32_t count;
    void Clear();
};

struct CrowdNeighbour
{
    int32_t index; // into the active list: members first, then obstacles
    float time;
};

struct CrowdMember
{
    static constexpr int kMaxNeighbours = 8;
    static constexpr int kMaxCorners = 4;
    AgentPath path;
    WallCache walls;
    CrowdMemberParams params;
    CrowdNeighbour neighbours[kMaxNeighbours];
    int32_t neighbourCount;
    dtPolyHandle cornerPolygons[kMaxCorners];
    Vector3f corners[kMaxCorners];
    uint8_t cornerFlags[kMaxCorners];
    int32_t cornerCount;
    Vector3f position;
    Vector3f displacement;
    Vector3f desiredVelocity;
    Vector3f velocity;
    Vector3f newVelocity;
    Vector3f previousPosition; // the actual velocity once the update has finished
    float remainingDistance;
    float topologyTime;
    float desiredSpeed;
    Vector3f requestedTarget;
    Vector3f target;
    dtPolyHandle targetPolygon;
    uint8_t requestState;
    uint8_t state;
    uint8_t flags;
    int32_t nextFree;
};

struct LinkTraversal
{
    Vector3f startPosition;
    Vector3f linkStart;
    Vector3f linkEnd;
    dtPolyHandle reference;
    float elapsed;
    float total;
};

struct CrowdObstacle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f extents;      // scaled extents
    Vector3f worldExtents; // half extents of the rotated shape
    Vector3f axisX;
    Vector3f axisY;
    Vector3f axisZ;
    int32_t kind; // 0 free, 1 capsule, 2 box
    int32_t nextFree;
};

// The sampling workspace of local avoidance; one per job range and one for the calling thread.
class VelocitySampler
{
public:
    static constexpr int kMaxCircles = 104;
    static constexpr int kMaxSegments = 104;
    struct Circle
    {
        float px, pz, vx, vz, radius, weight;
    };
    struct Wall
    {
        float sx, sz, ex, ez, timeScale;
        uint8_t touching;
    };
    struct Segment
    {
        float sx, sz, ex, ez, vx, vz, cx, cz, dx, dz, halfLength, radius, weight;
    };

    void Reset(const Vector3f& position, float radius, float height);
    void AddCircle(float px, float pz, float vx, float vz, float radius, float weight);
    void AddWall(float sx, float sz, float ex, float ez, bool touching);
    void AddSegment(float sx, float sz, float ex, float ez, float vx, float vz, float radius, float weight);
    // The sampled velocity for the member's current velocity and its desired velocity.
    Vector3f Sample(const AvoidanceSettings& settings, const Vector3f& velocity, const Vector3f& desired,
                    float desiredSpeed, float maxSpeed, float horizon);

    int GetCircleCount() const { return m_CircleCount; }
    int GetWallCount() const { return m_WallCount; }
    int GetSegmentCount() const { return m_SegmentCount; }
    // Candidates scored by the last Sample.
    int GetScoredCount() const { return m_Scored; }

private:
    float Score(float vx, float vz, float ux, float uz, float dvx, float dvz, const AvoidanceSettings& s,
                float invMaxSpeed) const;

    Circle m_Circles[kMaxCircles];
    Wall m_Walls[kMaxSegments];
    Segment m_Segments[kMaxSegments];
    Vector3f m_Position;
    float m_Radius = 0;
    float m_Height = 0;
    float m_Horizon = 0;
    float m_InvHorizon = 0;
    int32_t m_CircleCount = 0;
    int32_t m_WallCount = 0;
    int32_t m_SegmentCount = 0;
    int32_t m_Scored = 0;
};

class Crowd
{
public:
    static constexpr int kMaxJobRanges = 16;
    static constexpr int kJobQueryNodes = 500;
    static constexpr int kMaxGridItems = 64;

    Crowd();
    ~Crowd();
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    bool Init(int capacity);
    bool InitQueries(const dtNavMesh* mesh, const HeightMeshQuery* heightQuery, int nodes, float extentsBase);

    // False (handle -1) when the position is off the mesh, not finite, or memory runs out.
    bool AddMember(const Vector3f& position, const CrowdMemberParams& params, int32_t& handle);
    void RemoveMember(int32_t& handle);
    void UpdateMemberParams(int32_t handle, const CrowdMemberParams& params);
    void SetAreaCosts(int32_t handle, const float* costs, int n);
    bool RequestMoveTarget(int32_t handle, const Vector3f& position);
    void SetStopped(int32_t handle, bool stopped);

    CrowdMember* GetMember(int32_t handle);
    const CrowdMember* GetMember(int32_t handle) const;
    LinkTraversal* GetLinkTraversal(int32_t handle);
    void SetLinkReference(int32_t handle, dtPolyHandle reference);
    const dtQueryFilter* GetMemberFilter(int32_t handle) const;

    const AvoidanceSettings& GetAvoidanceSettings(int type) const
    {
        return m_Avoidance[type < 0 || type > 4 ? 0 : type];
    }
    void SetAvoidanceSettings(int type, const AvoidanceSettings& settings);

    bool AllocObstacle(int32_t& index);
    void FreeObstacle(int32_t& index);
    void SetObstacleMotion(int32_t index, const Vector3f& position, const Vector3f& velocity);
    void SetObstacleCapsule(int32_t index, const Vector3f& extents, const Vector3f& axisX, const Vector3f& axisY,
                            const Vector3f& axisZ);
    void SetObstacleBox(int32_t index, const Vector3f& extents, const Vector3f& axisX, const Vector3f& axisY,
                        const Vector3f& axisZ);
    const CrowdObstacle* GetObstacle(int32_t index) const;

    void SetPredictionHorizon(float seconds) { m_Horizon = seconds; }
    float GetPredictionHorizon() const { return m_Horizon; }
    void SetSearchBudget(int iterations) { m_SearchBudget = iterations; }
    int GetSearchBudget() const { return m_SearchBudget; }
    const float* GetQueryExtents() const { return m_QueryExtents; }

    void Update(float dt);

    int GetMemberCapacity() const { return m_MemberCapacity; }
    int GetObstacleCapacity() const { return m_ObstacleCapacity; }
    int GetActiveMemberCount() const { return m_ActiveCount; }
    int GetActiveObstacleCount() const { return m_ActiveObstacleCount; }
    const int32_t* GetActiveMembers() const { return m_Active; }
    int GetRequestQueueLength() const { return m_QueueCount; }
    int GetJobRangeCount() const { return m_RangeCount; }
    const CrowdHashGrid& GetHashGrid() const { return m_Grid; }
    const dtNavMesh* GetNavMesh() const { return m_Mesh; }
    // Workers used for the job split; -1 asks the engine's queue (tests pin it).
    void SetWorkerCountOverride(int workers) { m_WorkerOverride = workers; }

    // Phase entry points of the job ranges.
    struct PhaseJob
    {
        Crowd* crowd;
        void (Crowd::*phase)(int range);
    };

private:
    struct PathSearchSlot
    {
        uint32_t request;
        Vector3f start;
        Vector3f end;
        dtPolyHandle startPolygon;
        dtPolyHandle endPolygon;
        dtPolyHandle* result;
        int32_t resultCount;
        int32_t resultCapacity;
        dtNavStatus status;
        uint32_t meshVersion;
        dtQueryFilter filter;
        int32_t uncollected;
        uint32_t nextRequest;
        dtNavMeshQuery* query;
    };
    struct Snapshot
    {
        Vector3f position;
        Vector3f velocity;
    };

    void Release();
    bool GrowMembers(int capacity);
    bool GrowObstacles(int capacity);
    bool GrowActive();
    bool ValidMember(int32_t handle) const;
    void ResetMemberToIdle(CrowdMember& m);
    void CancelSearchFor(int32_t slot);
    void RemoveFromQueue(int32_t slot);
    void EndTraversal(int32_t slot, bool move);

    void RunPhase(void (Crowd::*phase)(int range));
    void PhasePathCheck(int range);
    void PhaseNeighbours(int range);
    void PhaseSteering(int range);
    void PhaseAvoidance(int range);
    void PhaseMove(int range);
    void PhaseVelocity(int range);
    void PathCheck(int32_t slot, dtNavMeshQuery* query);
    void FindNeighbours(int activeIndex, dtNavMeshQuery* query);
    void UpdateWalls(CrowdMember& m, const dtQueryFilter& filter, dtNavMeshQuery* query);
    void Steer(int activeIndex, dtNavMeshQuery* query, float dt);
    void Avoid(int activeIndex, VelocitySampler& sampler);
    void UpdatePathSearches();
    void UpdateTopology(float dt);
    void BuildGrid();
    void ResolveOverlaps();
    void UpdateLinks(float dt);

    int32_t m_MemberCapacity = 0;
    int32_t m_FreeMember = -1;
    dtQueryFilter m_DefaultFilter;
    CrowdMember* m_Members = nullptr;
    LinkTraversal* m_Links = nullptr;
    dtQueryFilter* m_Filters = nullptr;
    PathSearchSlot m_Search;
    AvoidanceSettings m_Avoidance[5];
    VelocitySampler* m_Sampler = nullptr;
    CrowdHashGrid m_Grid;
    dtPolyHandle* m_PathBuffer = nullptr;
    int32_t m_PathBufferCapacity = 0;
    std::set<dtPolyHandle> m_LinksInUse;
    int32_t* m_Active = nullptr;
    int32_t m_ActiveCount = 0;
    int32_t* m_ActiveObstacles = nullptr;
    int32_t m_ActiveObstacleCount = 0;
    int32_t m_ObstacleCapacity = 0;
    int32_t m_FreeObstacle = -1;
    CrowdObstacle* m_Obstacles = nullptr;
    float m_QueryExtents[3] = {0, 0, 0};
    float m_Horizon = 2.0f;
    int32_t m_SearchBudget = 100;
    uint32_t m_ActiveRequest = 0;
    int32_t* m_Queue = nullptr;
    int32_t m_QueueCount = 0;
    dtNavMeshQuery* m_Query = nullptr;
    const HeightMeshQuery* m_HeightQuery = nullptr;
    const dtNavMesh* m_Mesh = nullptr;

    dtNavMeshQuery* m_JobQueries[kMaxJobRanges] = {};
    VelocitySampler* m_JobSamplers = nullptr;
    Snapshot* m_Snapshot = nullptr;
    int32_t m_RangeStart[kMaxJobRanges + 1] = {};
    int32_t m_RangeCount = 0;
    float m_Dt = 0.0f;
    int m_WorkerOverride = -1;
};
