#pragma once
#include "Runtime/Core/Math/Vector2.h"

// 2D physics for one bindings test: the bindings' engine starts without modules, so the scope
// publishes a 2D physics manager (as the module start-up would) and puts a Physics2DSettings at
// defaults in its global slot; both go when the scope ends. Declare it before the test's objects.
class Component;
class GameObject;
class Object;
class Physics2DManager;
class IPhysics2D;

class Physics2DTestScope
{
public:
    Physics2DTestScope();
    ~Physics2DTestScope();
    Physics2DTestScope(const Physics2DTestScope&) = delete;
    Physics2DTestScope& operator=(const Physics2DTestScope&) = delete;

    Physics2DManager& Manager() { return *m_Manager; }

private:
    Physics2DManager* m_Manager;
    IPhysics2D* m_SavedInterface;
    Object* m_SavedSettings;
    Object* m_Settings = nullptr;
};

// Adds a PolygonCollider2D with one path of the points (in the game object's space).
Component& AddPolygonCollider2D(GameObject& go, const Vector2f* points, int count);
