// 2D physics end to end in the player loop, headless: a box on a dynamic body drops through a
// trigger strip onto an edge ground, comes to rest and falls asleep; a native component on the box
// records what it was told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/StoredBytes.h"

namespace
{
// The scene as its stored records: per game object (path ids 10 + 10 i onwards) the game object,
// its transform and its components.
struct SceneObject
{
    const char* name;
    Vector3f position;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> components; // class id, bytes after m_GameObject
};

std::vector<uint8_t> ColliderHead(bool trigger)
{
    StoredBytes b;
    b.U8(1).Align();                                      // m_Enabled
    b.F32(1).Ref(0, 0).Bool(trigger).Bool(false).Align(); // density, material, trigger, effector
    b.F32(0).F32(0);                                      // m_Offset
    return b.bytes;
}

std::vector<uint8_t> EdgeBytes(const std::vector<Vector2f>& points)
{
    StoredBytes b;
    b.bytes = ColliderHead(false);
    b.I32(static_cast<int32_t>(points.size()));
    for (const Vector2f& p : points)
        b.F32(p.x).F32(p.y);
    return b.bytes;
}

std::vector<uint8_t> BoxBytes(float hx, float hy, bool trigger)
{
    StoredBytes b;
    b.bytes = ColliderHead(trigger);
    b.I32(1).I32(4); // one path of four points
    b.F32(-hx).F32(-hy).F32(hx).F32(-hy).F32(hx).F32(hy).F32(-hx).F32(hy);
    return b.bytes;
}

std::vector<uint8_t> DynamicBodyBytes()
{
    StoredBytes b;
    b.I32(0).Bool(true).Bool(false).Bool(false).Align(); // dynamic, simulated
    b.F32(1).F32(0).F32(0.05f).F32(1).Ref(0, 0);         // mass, drags, gravity scale, material
    b.I32(0).I32(1).I32(0).I32(0);                       // interpolate, sleeping, detection, constraints
    return b.bytes;
}

void WriteScene(SerializedFileWriter& writer, const std::vector<SceneObject>& objects)
{
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const SceneObject& object = objects[i];
        const int64_t goID = 10 + 10 * static_cast<int64_t>(i);
        StoredBytes go;
        go.I32(static_cast<int32_t>(1 + object.components.size())).Ref(0, goID + 1);
        for (size_t c = 0; c < object.components.size(); ++c)
            go.Ref(0, goID + 2 + static_cast<int64_t>(c));
        go.I32(0).Str(object.name);
        const uint16_t tag = 0;
        const uint8_t active = 1;
        go.Raw(&tag, 2).Raw(&active, 1);
        writer.AddRawObject(goID, 1, go.bytes.data(), go.bytes.size());
        StoredBytes transform;
        transform.Ref(0, goID);
        transform.F32(0).F32(0).F32(0).F32(1);
        transform.F32(object.position.x).F32(object.position.y).F32(object.position.z);
        transform.F32(1).F32(1).F32(1);
        transform.I32(0).Ref(0, 0);
        writer.AddRawObject(goID + 1, 4, transform.bytes.data(), transform.bytes.size());
        for (size_t c = 0; c < object.components.size(); ++c)
        {
            StoredBytes component;
            component.Ref(0, goID);
            component.bytes.insert(component.bytes.end(), object.components[c].second.begin(),
                                   object.components[c].second.end());
            writer.AddRawObject(goID + 2 + static_cast<int64_t>(c), object.components[c].first, component.bytes.data(),
                                component.bytes.size());
        }
    }
}

GameObject* FindNamed(const char* name)
{
    dynamic_array<Object*> all(kMemTempAlloc);
    FindObjectsOfType(TypeOf<GameObject>(), all, true);
    for (Object* object : all)
        if (std::string(name) == object->GetName())
            return static_cast<GameObject*>(object);
    return nullptr;
}
} // namespace

TEST(Physics2DPlayerLoop, AStoredSceneLoadsAndRunsHeadless)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quellin_physics2d_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "level0").string();
    {
        SerializedFileWriter writer;
        WriteScene(writer, {{"Ground", Vector3f(0, 0, 0), {{68, EdgeBytes({{-20, 0}, {20, 0}})}}},
                            {"Strip", Vector3f(0, 3, 0), {{60, BoxBytes(5, 0.1f, true)}}},
                            {"Box",
                             Vector3f(0, 6, 0),
                             {{60, BoxBytes(0.5f, 0.5f, false)},
                              {50, DynamicBodyBytes()},
                              {TypeOf<Physics2DTracer>()->persistentTypeID, {}}}}});
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    }
    PathNamePersistentManager& persistent = *GetPathNamePersistentManager();
    persistent.SetPathRemap("level0", path);
    VirtualFrameWorld world;
    world.Start(true);
    Physics2DTracer::log.clear();
    ASSERT_NE(LoadSceneSync("Assets/Scenes/Physics2D.quellin", "level0", "", nullptr, 0, kLoadSceneAdditive), nullptr);
    GameObject* box = FindNamed("Box");
    ASSERT_NE(box, nullptr);
    Rigidbody2D* body = box->QueryComponent<Rigidbody2D>();
    Physics2DTracer* tracer = box->QueryComponent<Physics2DTracer>();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(tracer, nullptr);
    PolygonCollider2D* boxCollider = box->QueryComponent<PolygonCollider2D>();
    ASSERT_FALSE(boxCollider->GetFixtures().empty());
    EXPECT_EQ(boxCollider->GetAttachedRigidbody(false), body);

    world.Run(4.0);
    const std::vector<std::string>& log = Physics2DTracer::log;
    auto count = [&log](const char* line) { return std::count(log.begin(), log.end(), std::string(line)); };
    EXPECT_EQ(count("Box OnTriggerEnter2D Strip"), 1);
    EXPECT_EQ(count("Box OnTriggerExit2D Strip"), 1);
    EXPECT_EQ(count("Box OnCollisionEnter2D Ground"), 1);
    ASSERT_FALSE(tracer->collisions.empty());
    for (int i = 0; i < tracer->collisions.front().pointCount; ++i)
        EXPECT_NEAR(tracer->collisions.front().points[i][1], 0, 0.1f);
    EXPECT_NEAR(TransformOf(*box).GetPosition().y, 0.5f, 0.05f);
    EXPECT_TRUE(body->IsSleeping());

    for (const char* name : {"Box", "Strip", "Ground"})
        if (GameObject* go = FindNamed(name))
            DestroyObjectChecked(go, true);
    GetPhysics2DManager()->Step(GetPhysics2DFixedDeltaTime());
    world.Stop();
    persistent.UnloadStream(path.c_str(), true);
    persistent.RemoveFileMappings(path.c_str());
    persistent.SetPathRemap("level0", "");
    std::filesystem::remove_all(folder);
}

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
