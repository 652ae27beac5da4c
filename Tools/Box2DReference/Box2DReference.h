#pragma once
// The plain C interface of the Box2D 2.4.1 reference library (quellin_box2d_reference). Tests and
// benchmarks load it with dlopen and look the functions up by these names; they never link it.
// Poses are {x, y, angle}; sweeps are {localCenter.x, localCenter.y, c0.x, c0.y, c.x, c.y, a0, a,
// alpha0}.

#include <cstdint>

extern "C"
{
    struct qb2_manifold
    {
        int32_t type;
        int32_t pointCount;
        float localNormal[2];
        float localPoint[2];
        float points[2][2];
        uint32_t ids[2];
    };

    typedef void* (*qb2_world_create_fn)(float gx, float gy);
    typedef void (*qb2_world_destroy_fn)(void* world);
    typedef void (*qb2_world_set_continuous_fn)(void* world, int flag);
    typedef void (*qb2_world_step_fn)(void* world, float dt, int velocityIterations, int positionIterations);
    // type: 0 static, 1 kinematic, 2 dynamic.
    typedef void* (*qb2_body_create_fn)(void* world, int type, float x, float y, float angle);
    typedef void (*qb2_body_add_box_fn)(void* body, float hx, float hy, float density, float friction);
    typedef void (*qb2_body_add_circle_fn)(void* body, float radius, float density, float friction);
    typedef void (*qb2_body_pose_fn)(void* body, float out[3]);

    typedef void* (*qb2_polygon_create_fn)(const float* xy, int count);
    typedef void (*qb2_polygon_destroy_fn)(void* polygon);
    typedef void (*qb2_collide_polygons_fn)(qb2_manifold* out, const void* polygonA, const float xfA[3],
                                            const void* polygonB, const float xfB[3]);
    typedef void (*qb2_collide_circles_fn)(qb2_manifold* out, const float centerA[2], float radiusA, const float xfA[3],
                                           const float centerB[2], float radiusB, const float xfB[3]);
    typedef void (*qb2_collide_polygon_circle_fn)(qb2_manifold* out, const void* polygonA, const float xfA[3],
                                                  const float centerB[2], float radiusB, const float xfB[3]);
    // Distance between two vertex sets with radii; returns the distance, points in out[4].
    typedef float (*qb2_distance_fn)(const float* xyA, int countA, float radiusA, const float xfA[3], const float* xyB,
                                     int countB, float radiusB, const float xfB[3], int useRadii, float out[4]);
    // Time of impact; returns the state, t in *t.
    typedef int (*qb2_time_of_impact_fn)(const float* xyA, int countA, float radiusA, const float sweepA[9],
                                         const float* xyB, int countB, float radiusB, const float sweepB[9], float tMax,
                                         float* t);
}
