#pragma once
// Helpers of the light tests: lights on their own game objects, placed and aimed.

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Core/Math/Quaternion.h"

// A light of `type` at `position`, its forward axis rotated by `eulerDegrees`.
inline Light* MakeLight(int32_t type, const Vector3f& position, const Vector3f& eulerDegrees = Vector3f(0, 0, 0))
{
    GameObject* go = CreateGameObjectWithTransform("Light");
    Transform* t = static_cast<Transform*>(go->GetTransformComponent());
    t->SetPosition(position);
    t->SetLocalEulerAngles(eulerDegrees);
    Light* light = static_cast<Light*>(AddComponentOfClass(*go, 108));
    light->SetLightType(type);
    return light;
}

inline void DestroyLight(Light* light)
{
    DestroyObjectChecked(light->GetGameObjectPtr(), true);
}

// Destroys the lights it holds when the test ends.
struct LightScope
{
    // The game objects made, not the lights' own references: a test that reads another light's
    // stored form into a light also reads that light's game-object reference.
    ~LightScope()
    {
        for (GameObject* go : objects)
            DestroyObjectChecked(go, true);
    }
    Light* Add(int32_t type, const Vector3f& position, const Vector3f& euler = Vector3f(0, 0, 0))
    {
        lights.push_back(MakeLight(type, position, euler));
        objects.push_back(lights.back()->GetGameObjectPtr());
        return lights.back();
    }
    std::vector<Light*> lights;
    std::vector<GameObject*> objects;
};
