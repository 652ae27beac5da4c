#include "Runtime/Scripting/Tests/HelmsmanScript.h"

#include "ScriptAPI/Plane.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Log.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Plane;
using QuellinEngine::Quaternion;
using QuellinEngine::Ray;
using QuellinEngine::Rect;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;

void Helmsman::Start()
{
    patrol = Rect(-20.0f, -20.0f, 40.0f, 40.0f);
    smoothTime = 0.3f;
    turnDegreesPerSecond = 120.0f;
    // From the lookout, down onto the sea; a pick outside the patrol area falls back to its centre.
    const Ray sight(Vector3(0.0f, 50.0f, -50.0f), Vector3(0.2f, -1.0f, 1.0f));
    const Plane sea(Vector3::get_up(), 0.0f);
    float enter = 0.0f;
    waypoint = Vector3(patrol.get_center().x, 0.0f, patrol.get_center().y);
    if (sea.Raycast(sight, enter))
    {
        const Vector3 hit = sight.GetPoint(enter);
        if (patrol.Contains(Vector2(hit.x, hit.z)))
            waypoint = hit;
    }
    const Vector3 start = get_transform()->get_position();
    course = Quaternion::LookRotation(waypoint - start);
    get_transform()->set_rotation(Quaternion::get_identity());
}

void Helmsman::Update()
{
    const scriptrt::Ref<QuellinEngine::Transform> transform = get_transform();
    transform->set_position(Vector3::SmoothDamp(transform->get_position(), waypoint, velocity, smoothTime));
    transform->set_rotation(Quaternion::RotateTowards(transform->get_rotation(), course,
                                                      turnDegreesPerSecond * QuellinEngine::Time::get_deltaTime()));
    if (++updates == kFrames)
    {
        finalPose = "Helmsman at "_s + transform->get_position().ToString("F4"_s) + " heading "_s +
                    transform->get_rotation().get_eulerAngles().ToString("F3"_s);
        scriptrt::Log(scriptrt::LogLevel::Info, "%s", finalPose->ToUTF8().c_str());
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::Helmsman, "Game", SCRIPT_FIELD(patrol), SCRIPT_FIELD(waypoint), SCRIPT_FIELD(velocity),
               SCRIPT_FIELD(course), SCRIPT_FIELD(smoothTime), SCRIPT_FIELD(turnDegreesPerSecond),
               SCRIPT_FIELD(updates), SCRIPT_FIELD(finalPose));
