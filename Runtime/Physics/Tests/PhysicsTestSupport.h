#pragma once
// What the physics tests share: the engine with the build's classes and a physics manager in its
// slot, a native component that records the physics messages its game object receives, and a
// scene builder.

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Vector3.h"

class Collider;

// Records "<message> <other object's name>" for the trigger, collision and velocity messages.
class PhysicsTracer : public Component
{
    QUELLIN_OBJECT_CLASS(PhysicsTracer, Component)
public:
    PhysicsTracer(MemLabelIdentifier label, ObjectCreationMode mode);
    uint32_t GetSupportedMessages() override { return mask; }
    // Changes the mask and lets the game object's components know.
    void SetMask(uint32_t newMask);

    uint32_t mask = 0;
    // Shared by every tracer, in delivery order: "<receiver> <message> <argument> [swapped]".
    static std::vector<std::string> log;
    // Run once inside the next message this tracer receives (then cleared).
    void (*onMessage)(PhysicsTracer& self) = nullptr;

    static void InitializeClass();
};

void RegisterPhysicsTestClasses();

// Game objects of one test, destroyed with the scope.
struct PhysicsScene
{
    PhysicsScene();
    ~PhysicsScene();
    GameObject& Make(const char* name, const Vector3f& position, GameObject* parent = nullptr);
    template<class T>
    T& Add(GameObject& go);
    void Step(int count = 1, float dt = 0.02f);

    std::vector<GameObject*> objects;
    // Their instance IDs, taken when made: a test may destroy an object itself, and the scope then
    // must not read the freed object to learn whether it is still there.
    std::vector<int32_t> instanceIDs;
};

Component& AddPhysicsComponent(GameObject& go, const char* className);

template<class T>
T& PhysicsScene::Add(GameObject& go)
{
    return static_cast<T&>(AddPhysicsComponent(go, T::s_TypeRecord.className));
}
