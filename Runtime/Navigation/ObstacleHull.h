#pragma once
// The shapes of navigation obstacles in the forms their users need. Carving cuts the tiles with
// a convex prism: the obstacle's outline seen from above, widened by the agent radius, closed one
// agent height below the obstacle and at its top (BuildObstacleHull). Local avoidance needs the
// obstacle's footprint between two heights: a convex polygon for a box, a circle or a stadium
// for a capsule, and how deep an agent's disc overlaps it.
//
//     std::vector<Plane> planes;
//     if (BuildBoxHull(planes, record, tileCenter, walkableHeight, walkableRadius))
//         ...   // a point p is inside the prism when every plane's GetDistanceToPoint(p) <= 0
//
// 2D points are (x, z); heights are y. Every hull made here winds so that the corner function
// NavCorner2D(u, v, t) is positive at each corner, and the left normal (-d.z, d.x) of an edge
// direction d points outwards, as the polygons of the navigation tiles do.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/MinMaxAABB.h"
#include "Runtime/Core/Math/Vector3.h"

struct NavPoint2
{
    float x;
    float z;
};

// The shape of one obstacle as carving sees it, in world space.
struct CarveRecord
{
    int32_t shape;    // 0 capsule, 1 box; other values are skipped
    float center[3];  // world centre of the shape
    float extents[3]; // box: half sizes along the axes; capsule: (radius, half height, radius)
    float axisX[3];   // unit axes of the obstacle; a capsule's long axis is axisY
    float axisY[3];
    float axisZ[3];
    MinMaxAABB bounds; // centre plus and minus the world half extents of the rotated shape
};

// (v.z - u.z)(t.x - u.x) - (v.x - u.x)(t.z - u.z): positive at a convex corner of a navigation
// polygon.
inline float NavCorner2D(const NavPoint2& u, const NavPoint2& v, const NavPoint2& t)
{
    return (v.z - u.z) * (t.x - u.x) - (v.x - u.x) * (t.z - u.z);
}

// The convex hull of `points` (sorted by x, then z, in place) by the monotone chain. Collinear
// and repeated points leave the outline; one point gives an empty hull, copies of one point two
// copies of it.
void ConvexHull2D(std::vector<NavPoint2>& points, std::vector<NavPoint2>& hull);
// Removes every point closer than `tolerance` to the segment between its neighbours.
void SimplifyPolygon2D(std::vector<NavPoint2>& polygon, float tolerance);

// The hull planes of an obstacle relative to the tile centre; false when its outline has fewer
// than three points (planes then empty).
bool BuildObstacleHull(std::vector<Plane>& planes, const CarveRecord& record, const float* tileCenter,
                       const Vector3f* points, int count, float walkableHeight, float walkableRadius);
bool BuildBoxHull(std::vector<Plane>& planes, const CarveRecord& record, const float* tileCenter, float walkableHeight,
                  float walkableRadius);
bool BuildCapsuleHull(std::vector<Plane>& planes, const CarveRecord& record, const float* tileCenter,
                      float walkableHeight, float walkableRadius);

// The eight corners of a box: corner i takes +extent on the first axis when bit 0 is set, on the
// second with bit 1, on the third with bit 2.
void BoxCorners(Vector3f* corners, const Vector3f& center, const Vector3f& extents, const Vector3f& axisX,
                const Vector3f& axisY, const Vector3f& axisZ);

// The box's corners strictly between the heights, then where its edges cross `high` and `low`.
void SliceBoxBetweenHeights(std::vector<NavPoint2>& out, const Vector3f* corners, int cornerCount, float low,
                            float high);
// The footprint's hull as segments pushed out by `offset` (four floats each: A.x, A.z, B.x, B.z)
// and their first points; the point count, 0 when fewer than three.
int GetBoxFootprintSegments(std::vector<float>& segments, std::vector<NavPoint2>& points, const Vector3f* corners,
                            float low, float high, float offset);
bool GetBoxFootprintPenetration(float& depth, const Vector3f* corners, const Vector3f& agent, float radius, float low,
                                float high);
bool PenetrationInConvexFootprint(float& depth, const std::vector<NavPoint2>& hull, const NavPoint2& point,
                                  float radius);
// 0 no section, 1 a circle around `first`, 2 a stadium from `first` to `second`.
int CapsuleSectionBetweenHeights(NavPoint2& first, NavPoint2& second, float& radius, const Vector3f& center,
                                 const Vector3f& extents, const Vector3f& axisY, float low, float high);
bool GetCapsuleFootprintPenetration(float& depth, const Vector3f& center, const Vector3f& extents,
                                    const Vector3f& axisY, const Vector3f& agent, float radius, float low, float high);
NavPoint2 ClosestPointOnSegment2D(const NavPoint2& point, const NavPoint2& a, const NavPoint2& b);
