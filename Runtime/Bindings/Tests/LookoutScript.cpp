#include "Runtime/Bindings/Tests/LookoutScript.h"

#include <cmath>

#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GeometryUtility.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

using namespace QuellinEngine;

namespace Game
{
Matrix4x4 Lookout::CameraMatrix()
{
    // Perspective: 60° vertical field, 16:9, near 0.3, far 200 (depth -1 … 1).
    const float nearClip = 0.3f, farClip = 200.0f;
    const float cotangent = 1.0f / std::tan(30.0f * 0.0174532924f);
    Matrix4x4 m{};
    m.m00 = cotangent / (16.0f / 9.0f);
    m.m11 = cotangent;
    m.m22 = -(farClip + nearClip) / (farClip - nearClip);
    m.m32 = -1.0f;
    m.m23 = -2.0f * farClip * nearClip / (farClip - nearClip);
    // Times the world-to-camera translation by (0, -3, 0): only the last column changes.
    m.m13 = m.m11 * -3.0f;
    return m;
}

void Lookout::Survey(int32_t seed)
{
    Random::set_seed(seed);
    auto planes = GeometryUtility::CalculateFrustumPlanes(CameraMatrix());
    tints = scriptrt::Array<Color32>::New(kBuoyCount);
    visibleBuoys = 0;
    for (int32_t i = 0; i < kBuoyCount; ++i)
    {
        // Buoys lie on the water within 80 m of a point 50 m ahead; some drift behind the quay.
        const Vector2 spot = Random::get_insideUnitCircle();
        const float size = Random::Range(0.5f, 2.5f);
        Bounds buoy{};
        buoy.ctor(Vector3{spot.x * 80.0f, 0.0f, spot.y * 80.0f - 50.0f}, Vector3{size, size * 2.0f, size});
        (*tints)[i] = Color::Lerp(Color::get_red(), Color::get_yellow(), Random::get_value());
        if (GeometryUtility::TestPlanesAABB(planes, buoy))
            ++visibleBuoys;
    }
    previouslySaved = PlayerPrefs::GetInt("Lookout.VisibleBuoys"_s, -1);
    PlayerPrefs::SetInt("Lookout.VisibleBuoys"_s, visibleBuoys);
    PlayerPrefs::Save();
}
} // namespace Game

SCRIPT_REFLECT(Game::Lookout, "Game", SCRIPT_FIELD(visibleBuoys), SCRIPT_FIELD(previouslySaved), SCRIPT_FIELD(tints),
               SCRIPT_METHOD(Survey), SCRIPT_METHOD(CameraMatrix));
