#pragma once
// Behaviour classes of the scene-source tests (image "Assembly-CSharp.dll", namespace
// "SceneFixture"): one field of every kind a scene source sets, and a nested record two levels
// deep, as a fleet group's placeholders hold their ship data.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/LayerMask.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

namespace SceneFixture
{
using scriptrt::Array;
using scriptrt::Ref;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

enum class Hull : int32_t
{
    Destroyer = 1,
    Cruiser = 2,
    Carrier = 5,
};
SCRIPT_ENUM(Hull, "SceneFixture", Destroyer, Cruiser, Carrier);

// The innermost record: its constructor marks it available.
class Crew : public System::Object
{
    SCRIPT_CLASS(Crew, System::Object);

public:
    int32_t level;
    Ref<String> captain;
    bool available;
    void ctor() { available = true; }
};

class Ship : public System::Object
{
    SCRIPT_CLASS(Ship, System::Object);

public:
    int32_t typeId;
    Ref<Crew> crew;
};

// A field of every kind; the constructor gives `count` 7 and `ratio` 0.25, which a source that
// does not name them keeps.
class EveryField : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(EveryField, QuellinEngine::CodeBehaviour);

public:
    bool flag;
    int32_t count;
    float ratio;
    Ref<String> label;
    Hull hull;
    Hull hullByNumber;
    QuellinEngine::Vector2 v2;
    QuellinEngine::Vector3 v3;
    QuellinEngine::Vector4 v4;
    QuellinEngine::Quaternion heading;
    QuellinEngine::Color tint;
    QuellinEngine::LayerMask hits;
    Ref<Array<int32_t>> numbers;
    Ref<Array<int32_t>> empty;
    Ref<List<float>> ratios;
    Ref<Array<Ref<String>>> names;
    Ref<Array<Hull>> hulls;
    Ref<List<QuellinEngine::Vector3>> points;
    Ref<Array<QuellinEngine::Color>> tints;
    Ref<Ship> data;
    Ref<Array<Ref<Ship>>> ships;
    Ref<QuellinEngine::GameObject> target;
    Ref<QuellinEngine::Transform> targetTransform;
    Ref<EveryField> peer;
    Ref<Array<Ref<QuellinEngine::GameObject>>> slots;
    void ctor()
    {
        count = 7;
        ratio = 0.25f;
    }
};

// Not a behaviour: a scene may not add it as a component.
class NotABehaviour : public System::Object
{
    SCRIPT_CLASS(NotABehaviour, System::Object);

public:
    int32_t value;
};
} // namespace SceneFixture
