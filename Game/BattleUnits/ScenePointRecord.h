#pragma once
// ScenePointRecord: one scene point object the battle manager finds: its position, a number and
// the object itself.
//
//     Ref<ScenePointRecord> point = ScenePointRecord::New(pos.x, pos.y, pos.z, 2, marker);
#include <cstdint>

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace Game
{
class ScenePointRecord : public System::Object
{
    SCRIPT_CLASS(ScenePointRecord, System::Object);

public:
    float x, y, z;
    int32_t number;
    scriptrt::Ref<QuellinEngine::GameObject> pointObject;

    void ctor(float x_, float y_, float z_, int32_t number_, scriptrt::Ref<QuellinEngine::GameObject> pointObject_)
    {
        x = x_;
        y = y_;
        z = z_;
        number = number_;
        pointObject = pointObject_;
    }
    QuellinEngine::Vector3 get_position() const { return QuellinEngine::Vector3(x, y, z); }
};
} // namespace Game
