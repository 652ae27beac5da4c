#pragma once
// QuellinEngine.Physics2D: the 2D queries for script code: a 2D ray cast and the hits of a 3D ray
// against the 2D colliders, plus the switch that lets queries start inside colliders. Overloads
// fill in the defaults: infinite distance, the default ray-cast layers (-5: every layer but
// "Ignore Raycast") and every depth.
//
//     RaycastHit2D hit = Physics2D::Raycast(origin, Vector2{0, -1});
//     if (hit.get_collider()) Land(hit.get_point());
//     Ref<scriptrt::Array<RaycastHit2D>> all = Physics2D::GetRayIntersectionAll(camera->ScreenPointToRay(p));
#include <cstdint>
#include <limits>

#include "ScriptAPI/Ray.h"
#include "ScriptAPI/RaycastHit2D.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Array.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class Physics2D : public System::Object
{
    SCRIPT_CLASS(Physics2D, System::Object);

public:
    static constexpr int32_t DefaultRaycastLayers = -5;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The defaults of the optional parameters as the API records them, by parameter name. The
    // script runtime keeps no parameter annotations, so the record is this table.
    struct DefaultArgumentText
    {
        const char* method;
        const char* parameter;
        const char* text;
    };
    static constexpr DefaultArgumentText kDefaultArgumentTexts[] = {
        {"Raycast", "distance", "Mathf.Infinity"},
        {"Raycast", "layerMask", "DefaultRaycastLayers"},
        {"Raycast", "minDepth", "-Mathf.Infinity"},
        {"Raycast", "maxDepth", "Mathf.Infinity"},
        {"GetRayIntersectionAll", "distance", "Mathf.Infinity"},
        {"GetRayIntersectionAll", "layerMask", "DefaultRaycastLayers"},
    };

    static bool get_queriesStartInColliders();
    static void set_queriesStartInColliders(bool value);

    // The nearest hit; a zeroed record (null collider) when nothing is hit.
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth);
    // Every 2D collider the 3D ray meets at its depth, in the ray's order.
    static Ref<scriptrt::Array<RaycastHit2D>> GetRayIntersectionAll(Ray ray);
    static Ref<scriptrt::Array<RaycastHit2D>> GetRayIntersectionAll(Ray ray, float distance);
    static Ref<scriptrt::Array<RaycastHit2D>> GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask);
    // Writes at most results' length hits into results; returns how many.
    static int32_t GetRayIntersectionNonAlloc(Ray ray, Ref<scriptrt::Array<RaycastHit2D>> results, float distance,
                                              int32_t layerMask);

private:
    static void Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                 float maxDepth, RaycastHit2D& hit);
};
} // namespace QuellinEngine
