#include "Runtime/Physics/Collider.h"

#include <cmath>

bool Collider::IntersectsBounds(const QueryBoxes& queries, const Box* boxes, int32_t count)
{
    if (boxes == nullptr)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const Box& box = boxes[i];
        for (int lane = 0; lane < 4; ++lane)
        {
            // A NaN anywhere fails its comparison: such a box overlaps nothing.
            if (std::fabs(queries.centerX[lane] - box.center[0]) <= queries.extentX[lane] + box.extent[0] &&
                std::fabs(queries.centerY[lane] - box.center[1]) <= queries.extentY[lane] + box.extent[1] &&
                std::fabs(queries.centerZ[lane] - box.center[2]) <= queries.extentZ[lane] + box.extent[2])
                return true;
        }
    }
    return false;
}
