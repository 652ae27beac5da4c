// 2D physics end to end in the player loop, headless: a box on a dynamic body drops through a
// trigger strip onto an edge ground, comes to rest and falls asleep; a native component on the box
// records what it was told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Tests/Support/VirtualFrameWorld.h"

TEST(Physics2DPlayerLoop, ABoxFallsThroughATriggerAndRestsOnTheGround)
{
    VirtualFrameWorld world;
    world.Start(true);
    {
        Physics2DScene scene;
        GameObject& ground = scene.Make("Ground", Vector3f(0, 0, 0));
        scene.AddEdge(ground, {{-20, 0}, {20, 0}});
        GameObject& strip = scene.Make("Strip", Vector3f(0, 3, 0));
        PolygonCollider2D& trigger = scene.AddBox(strip, 5, 0.1f);
        trigger.SetIsTrigger(true);
        trigger.Recreate(false, nullptr);
        GameObject& box = scene.Make("Box", Vector3f(0, 6, 0));
        scene.AddBox(box, 0.5f, 0.5f);
        Rigidbody2D& body = scene.Add<Rigidbody2D>(box);
        Physics2DTracer& tracer = scene.Add<Physics2DTracer>(box);

        world.Run(4.0);
        const std::vector<std::string>& log = Physics2DTracer::log;
        auto count = [&log](const char* line) { return std::count(log.begin(), log.end(), std::string(line)); };
        EXPECT_EQ(count("Box OnTriggerEnter2D Strip"), 1);
        EXPECT_EQ(count("Box OnTriggerExit2D Strip"), 1);
        EXPECT_EQ(count("Box OnCollisionEnter2D Ground"), 1);
        auto enter = std::find(log.begin(), log.end(), std::string("Box OnTriggerEnter2D Strip"));
        auto exit = std::find(log.begin(), log.end(), std::string("Box OnTriggerExit2D Strip"));
        auto land = std::find(log.begin(), log.end(), std::string("Box OnCollisionEnter2D Ground"));
        EXPECT_TRUE(enter < exit && exit < land);
        ASSERT_FALSE(tracer.collisions.empty());
        const Physics2DTracer::SeenCollision& hit = tracer.collisions.front();
        ASSERT_GE(hit.pointCount, 1);
        // On the ground's top, under the box (the first solve sees the penetration of one step).
        for (int i = 0; i < hit.pointCount; ++i)
        {
            EXPECT_NEAR(hit.points[i][1], 0, 0.1f);
            EXPECT_NEAR(std::abs(hit.points[i][0]), 0.5f, 0.05f);
        }
        EXPECT_NEAR(TransformOf(box).GetPosition().y, 0.5f, 0.05f);
        EXPECT_TRUE(body.IsSleeping());
    }
    world.Stop();
}
