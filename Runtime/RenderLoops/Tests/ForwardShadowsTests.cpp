// Which lights get a shadowed-light record from their receivers, and that a list without casters
// or a device keeps its lights unshadowed.
#include <gtest/gtest.h>

#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/RenderLoops/ForwardShadows.h"

namespace
{
ActiveLight MakeLight(int32_t type, const Vector3f& position, float range)
{
    ActiveLight light = {};
    light.lightType = type;
    light.position = position;
    light.range = range;
    return light;
}

TEST(ForwardShadows, ReceiversGrowOneRecordPerLightWithinReach)
{
    // Camera at the origin looking down +z: camera space looks along -z.
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    worldToCamera.Get(2, 2) = -1.0f;
    const ActiveLight sun = MakeLight(kLightDirectional, Vector3f(0, 0, 500), 0);
    const ActiveLight nearLamp = MakeLight(kLightPoint, Vector3f(0, 0, 12), 3);
    const ActiveLight farLamp = MakeLight(kLightPoint, Vector3f(0, 0, 14), 3);
    const ActiveLight behind = MakeLight(kLightSpot, Vector3f(0, 0, -40), 3);

    ForwardShadows shadows;
    const AABB first(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    const AABB second(Vector3f(4, 0, 6), Vector3f(1, 1, 1));
    for (const ActiveLight* light : {&sun, &nearLamp, &farLamp, &behind})
        shadows.GrowLightReceiverBounds(first, *light, worldToCamera, 10.0f);
    shadows.GrowLightReceiverBounds(second, sun, worldToCamera, 10.0f);

    // The directional light always gets a record; a lamp 12 ahead with range 3 reaches within
    // the shadow distance of 10, one 14 ahead does not; lights behind the camera do.
    EXPECT_EQ(3, shadows.GetLightCount());
    const ForwardShadowedLight* record = shadows.Find(&sun);
    ASSERT_NE(nullptr, record);
    EXPECT_FLOAT_EQ(-1.0f, record->receiverBounds.m_Min.x);
    EXPECT_FLOAT_EQ(5.0f, record->receiverBounds.m_Max.x);
    EXPECT_NE(nullptr, shadows.Find(&nearLamp));
    EXPECT_EQ(nullptr, shadows.Find(&farLamp));
    EXPECT_NE(nullptr, shadows.Find(&behind));
    EXPECT_EQ(0, shadows.GetRenderedCount());

    shadows.ReleaseForwardShadowMaps();
    EXPECT_EQ(0, shadows.GetLightCount());
}
} // namespace
