// End to end: the Game.Helmsman behaviour picks its waypoint by a ray against a plane inside a
// patrol rect, steers with Vector3.SmoothDamp and turns with Quaternion.RotateTowards for 120
// frames at 60 Hz on the virtual clock, then reports its pose as text.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Scripting/Tests/BehaviourWorld.h"
#include "Runtime/Scripting/Tests/HelmsmanScript.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;

class HelmsmanScript : public BehaviourWorld
{
protected:
    struct Voyage
    {
        std::string pose;
        Vector3 position, waypoint;
        float headingError = 0.0f;
        bool passed = false;
    };

    Voyage Sail()
    {
        GameObject& boat = MakeGameObject("Boat");
        const Vector3 start(0.0f, 0.0f, -10.0f);
        boat.QueryComponent<Transform>()->SetPosition(Vector3f(start.x, start.y, start.z));
        auto* helmsman = reinterpret_cast<Game::Helmsman*>(AddScript(boat, Game::Helmsman::Class())->GetInstance());
        Voyage voyage;
        LogRecorder log;
        for (int32_t frame = 0; frame < Game::Helmsman::kFrames; ++frame)
        {
            Frame(1.0 / 60.0);
            const scriptrt::Ref<QuellinEngine::Transform> transform = helmsman->get_transform();
            // Never beyond the waypoint along the course.
            if (Vector3::Dot(helmsman->waypoint - start, helmsman->waypoint - transform->get_position()) < 0.0f)
                voyage.passed = true;
        }
        EXPECT_EQ(helmsman->updates, Game::Helmsman::kFrames);
        const scriptrt::Ref<QuellinEngine::Transform> transform = helmsman->get_transform();
        voyage.position = transform->get_position();
        voyage.waypoint = helmsman->waypoint;
        voyage.headingError = Quaternion::Angle(transform->get_rotation(), helmsman->course);
        EXPECT_EQ(log.Count("Helmsman at "), 1u);
        for (const LogRecorder::Line& line : log.lines)
            if (line.message.find("Helmsman at ") != std::string::npos)
                voyage.pose = line.message;
        EXPECT_EQ(voyage.pose, helmsman->finalPose->ToUTF8());
        return voyage;
    }
};
} // namespace

TEST_F(HelmsmanScript, ReachesTheWaypointWithoutPassingItAndRepeatsExactly)
{
    const Voyage first = Sail();
    // The ray from (0, 50, -50) along (0.2, -1, 1) meets the sea at (10, 0, 0), inside the patrol.
    EXPECT_NEAR(first.waypoint.x, 10.0f, 1e-4f);
    EXPECT_NEAR(first.waypoint.z, 0.0f, 1e-4f);
    EXPECT_LT(Vector3::Distance(first.position, first.waypoint), 0.01f);
    EXPECT_FALSE(first.passed);
    EXPECT_LT(first.headingError, 1.0f);
    EXPECT_EQ(first.pose.rfind("Helmsman at (", 0), 0u) << first.pose;

    const Voyage second = Sail();
    EXPECT_EQ(first.pose, second.pose);
}
