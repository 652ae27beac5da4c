#pragma once
// Script classes of the JSON tests (image "Assembly-CSharp.dll", namespace "JsonTest"): the
// documented example, a class with a field of every kind, base and derived classes, callbacks,
// arrays of nested classes and structs, and classes the field rules refuse.
#include <cstdint>
#include <string>
#include <vector>

#include "ScriptAPI/AnimationCurve.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Component.h"
#include "ScriptUI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Gradient.h"
#include "ScriptAPI/ISerializationCallbackReceiver.h"
#include "ScriptAPI/LayerMask.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/RectOffset.h"
#include "ScriptAPI/ScriptableObject.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

namespace JsonTest
{
using scriptrt::Array;
using scriptrt::Ref;
using System::String;
using System::Collections::Generic::List;

enum class Rank : int32_t
{
    Ensign,
    Captain = 5,
    Admiral = -2
};
SCRIPT_ENUM(Rank, "JsonTest", Ensign, Captain, Admiral);

enum class Flag : uint8_t
{
    Down,
    Up = 200
};
SCRIPT_ENUM(Flag, "JsonTest", Down, Up);

enum class Wide : int64_t
{
    Narrow,
    Broad = 1LL << 40
};
SCRIPT_ENUM(Wide, "JsonTest", Narrow, Broad);

// Every callback of the tests' receivers, in call order ("Outer.OnBeforeSerialize", ...).
std::vector<std::string>& CallbackLog();

// The nested class of the documented example.
class Inner : public System::Object
{
    SCRIPT_CLASS(Inner, System::Object);

public:
    float ratio = 0.1f;
};

// The documented example: count 3, speed 0.5, title a"b, ids [1, 2], on, inner {ratio 0.1}.
class Example : public System::Object
{
    SCRIPT_CLASS(Example, System::Object);

public:
    void ctor();
    int32_t count = 3;
    float speed = 0.5f;
    Ref<String> title;
    Ref<Array<int32_t>> ids;
    bool on = true;
    Ref<Inner> inner;
};

// A serializable struct with a nested struct.
struct Position
{
    SCRIPT_STRUCT(Position);
    int32_t row;
    QuellinEngine::Vector2 offset;
};

struct Berth
{
    SCRIPT_STRUCT(Berth);
    int32_t pier;
    Position position;
};

// A field of every kind the JSON lists store, and two they leave out.
class Manifest : public System::Object
{
    SCRIPT_CLASS(Manifest, System::Object);

public:
    int32_t number;
    float weight;
    double distance;
    int64_t serial;
    uint64_t mask;
    int8_t trim;
    uint8_t level;
    int16_t heading;
    uint16_t port;
    uint32_t crewCount;
    bool armed;
    char16_t code;
    Ref<String> name;
    Ref<Array<int32_t>> ids;
    Ref<List<int32_t>> scores;
    Ref<Inner> inner;
    Rank rank;
    Flag flag;
    QuellinEngine::Vector3 position;
    QuellinEngine::Vector2 heading2;
    QuellinEngine::Vector4 tint;
    QuellinEngine::Rect area;
    QuellinEngine::Quaternion rotation;
    QuellinEngine::Matrix4x4 transform;
    QuellinEngine::Bounds bounds;
    QuellinEngine::Color color;
    QuellinEngine::Color32 badge;
    QuellinEngine::LayerMask layers;
    Ref<QuellinEngine::AnimationCurve> curve;
    Ref<QuellinEngine::Gradient> gradient;
    Ref<QuellinEngine::RectOffset> padding;
    Ref<QuellinEngine::Component> target;
    Berth berth;
    Ref<Array<Ref<String>>> tags;
    Ref<List<Ref<String>>> notes;
    Ref<Array<QuellinEngine::Vector3>> waypoints;
    Ref<Array<bool>> switches;
    Ref<Array<Rank>> ranks;
    Ref<Array<Ref<Inner>>> inners;
    Ref<List<Ref<Inner>>> innerList;
    Ref<Array<Berth>> berths;
    Ref<Array<Ref<QuellinEngine::Component>>> targets;
    Ref<Array<Ref<QuellinEngine::AnimationCurve>>> curves;

private:
    int32_t hidden; // private, not marked: never stored
    int32_t kept;   // private, marked [SerializeField]

public:
    Wide wide; // 64-bit enumeration: refused with an error
    int32_t GetHidden() const { return hidden; }
    void SetHidden(int32_t value) { hidden = value; }
    int32_t GetKept() const { return kept; }
    void SetKept(int32_t value) { kept = value; }
};

// Base-class fields come first; each class has its own callback pair around everything.
class Hull : public System::Object, public QuellinEngine::ISerializationCallbackReceiver
{
    SCRIPT_CLASS(Hull, System::Object);

public:
    int32_t plates = 4;
    void OnBeforeSerialize() override;
    void OnAfterDeserialize() override;
};

class Vessel : public Hull
{
    SCRIPT_CLASS(Vessel, Hull);

public:
    void ctor();
    Ref<String> callsign;
    Ref<Hull> spare; // a nested receiver
};

// A receiver that throws from both callbacks: logged, and the conversion goes on.
class Faulty : public System::Object, public QuellinEngine::ISerializationCallbackReceiver
{
    SCRIPT_CLASS(Faulty, System::Object);

public:
    int32_t value = 1;
    void OnBeforeSerialize() override;
    void OnAfterDeserialize() override;
};

// A class whose constructor throws: FromJson logs it and still fills the object.
class Grumpy : public System::Object
{
    SCRIPT_CLASS(Grumpy, System::Object);

public:
    void ctor();
    int32_t value;
};

// No serialized field at all.
class Blank : public System::Object
{
    SCRIPT_CLASS(Blank, System::Object);
};

// Neither abstract classes nor engine objects can be made from JSON.
class AbstractCargo : public System::Object
{
    SCRIPT_CLASS(AbstractCargo, System::Object);

public:
    virtual void Load() = 0;
};

// A behaviour and a scriptable object: ToJson writes their script fields.
class Beacon : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Beacon, QuellinEngine::CodeBehaviour);

public:
    int32_t range = 12;
};

class Logbook : public QuellinEngine::ScriptableObject
{
    SCRIPT_CLASS(Logbook, QuellinEngine::ScriptableObject);

public:
    Ref<String> captain;
};

// References to a behaviour class, which a plain component cannot fill.
class Signal : public System::Object
{
    SCRIPT_CLASS(Signal, System::Object);

public:
    Ref<Beacon> beacon;
    Ref<Array<Ref<Beacon>>> beacons;
};

// A style that counts the after-read calls made on it.
class CountingStyle : public QuellinEngine::GUIStyle
{
    SCRIPT_CLASS(CountingStyle, QuellinEngine::GUIStyle);

public:
    static int32_t& AfterReadCalls();
    void InternalOnAfterDeserialize() { ++AfterReadCalls(); }
};

// A field of the GUI style class.
class Skin : public System::Object
{
    SCRIPT_CLASS(Skin, System::Object);

public:
    Ref<QuellinEngine::GUIStyle> style;
    Ref<Array<Ref<QuellinEngine::GUIStyle>>> styles;
};
} // namespace JsonTest
