#pragma once
// Loads the Box2D reference library (QUELLIN_BOX2D_REFERENCE_PATH, set by the build) with
// RTLD_NOW | RTLD_LOCAL and looks up its C functions. Loaded() is false when the library is not
// there (Box2D not installed); callers skip their comparisons then.

#include "Tools/Box2DReference/Box2DReference.h"

#include <dlfcn.h>

class Box2DReference
{
public:
    Box2DReference()
    {
#ifdef QUELLIN_BOX2D_REFERENCE_PATH
        m_handle = dlopen(QUELLIN_BOX2D_REFERENCE_PATH, RTLD_NOW | RTLD_LOCAL);
#endif
        if (m_handle == nullptr)
            return;
        Get(world_create, "qb2_world_create");
        Get(world_destroy, "qb2_world_destroy");
        Get(world_set_continuous, "qb2_world_set_continuous");
        Get(world_step, "qb2_world_step");
        Get(body_create, "qb2_body_create");
        Get(body_add_box, "qb2_body_add_box");
        Get(body_add_circle, "qb2_body_add_circle");
        Get(body_pose, "qb2_body_pose");
        Get(polygon_create, "qb2_polygon_create");
        Get(polygon_destroy, "qb2_polygon_destroy");
        Get(collide_polygons, "qb2_collide_polygons");
        Get(collide_circles, "qb2_collide_circles");
        Get(collide_polygon_circle, "qb2_collide_polygon_circle");
        Get(distance, "qb2_distance");
        Get(time_of_impact, "qb2_time_of_impact");
    }
    ~Box2DReference()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    Box2DReference(const Box2DReference&) = delete;
    Box2DReference& operator=(const Box2DReference&) = delete;

    bool Loaded() const
    {
        return m_handle != nullptr && m_complete;
    }

    qb2_world_create_fn world_create = nullptr;
    qb2_world_destroy_fn world_destroy = nullptr;
    qb2_world_set_continuous_fn world_set_continuous = nullptr;
    qb2_world_step_fn world_step = nullptr;
    qb2_body_create_fn body_create = nullptr;
    qb2_body_add_box_fn body_add_box = nullptr;
    qb2_body_add_circle_fn body_add_circle = nullptr;
    qb2_body_pose_fn body_pose = nullptr;
    qb2_polygon_create_fn polygon_create = nullptr;
    qb2_polygon_destroy_fn polygon_destroy = nullptr;
    qb2_collide_polygons_fn collide_polygons = nullptr;
    qb2_collide_circles_fn collide_circles = nullptr;
    qb2_collide_polygon_circle_fn collide_polygon_circle = nullptr;
    qb2_distance_fn distance = nullptr;
    qb2_time_of_impact_fn time_of_impact = nullptr;

private:
    template<typename T>
    void Get(T& fn, const char* name)
    {
        fn = reinterpret_cast<T>(dlsym(m_handle, name));
        if (fn == nullptr)
            m_complete = false;
    }
    void* m_handle = nullptr;
    bool m_complete = true;
};
