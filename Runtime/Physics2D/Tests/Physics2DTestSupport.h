#pragma once
// What the 2D physics tests share: the engine with the build's classes, a Physics2DSettings in the
// global manager table, a native component that records the 2D contact messages its game object
// receives, and a scene builder that steps the 2D world.

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class Collider2D;
class EdgeCollider2D;
class PolygonCollider2D;
class Transform;

// Records "<receiver> <message> <other collider's object>" for the six 2D contact messages.
class Physics2DTracer : public Component
{
    QUELLIN_OBJECT_CLASS(Physics2DTracer, Component)
public:
    Physics2DTracer(MemLabelIdentifier label, ObjectCreationMode mode);

    // Shared by every tracer, in delivery order.
    static std::vector<std::string> log;
    // Run inside each message this tracer receives until cleared.
    void (*onMessage)(Physics2DTracer& self, const char* message) = nullptr;
    // The last collision record data this tracer saw (copied).
    struct SeenCollision
    {
        int pointCount = 0;
        float points[2][2] = {};
        float normal[2] = {};
        float relativeVelocity[2] = {};
        bool sideA = false;
    };
    std::vector<SeenCollision> collisions;

    static void InitializeClass();
};

void RegisterPhysics2DTestClasses();

// Game objects of one test, destroyed with the scope (and the pairs they leave with an empty step).
struct Physics2DScene
{
    Physics2DScene();
    ~Physics2DScene();
    GameObject& Make(const char* name, const Vector3f& position, GameObject* parent = nullptr);
    template<class T>
    T& Add(GameObject& go);
    // Fixed steps through the manager at the engine's fixed time step.
    void Step(int count = 1);
    // A polygon collider with one box path of half sizes (hx, hy) about the origin.
    PolygonCollider2D& AddBox(GameObject& go, float hx, float hy);
    EdgeCollider2D& AddEdge(GameObject& go, const std::vector<Vector2f>& points);

    std::vector<GameObject*> objects;
    std::vector<int32_t> objectIDs; // of the objects, in the same order
};

Component& AddPhysics2DComponent(GameObject& go, const char* className);
Transform& TransformOf(GameObject& go);

template<class T>
T& Physics2DScene::Add(GameObject& go)
{
    return static_cast<T&>(AddPhysics2DComponent(go, T::s_TypeRecord.className));
}
