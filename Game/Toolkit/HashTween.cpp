#include "Game/Toolkit/HashTween.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Rigidbody.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Box.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Guid.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Reflection.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Transform;
using QuellinEngine::Vector2;
using scriptrt::Box;
using scriptrt::Unbox;
using System::String;

using Vector3 = QuellinEngine::Vector3;

namespace
{
constexpr float kPi = 3.14159265358979f;

const scriptrt::ClassInfo* ClassOfValue(const Ref<System::Object>& o)
{
    return o.object() ? o->GetClassInfo() : nullptr;
}

template<class T>
bool IsExactly(const Ref<System::Object>& o)
{
    return ClassOfValue(o) == scriptrt::ClassOf<T>();
}

// Transform values stand for their object only when they are exactly a Transform.
bool IsTransform(const Ref<System::Object>& o)
{
    return ClassOfValue(o) == Transform::Class();
}

Ref<Transform> AsTransform(const Ref<System::Object>& o)
{
    return scriptrt::Cast<Transform>(o);
}

float AxisOf(Vector3 v, int i)
{
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

void SetComponent(Vector3& v, int i, float value)
{
    (i == 0 ? v.x : i == 1 ? v.y : v.z) = value;
}

Ref<String> AxisKey(int i)
{
    return i == 0 ? "xaxis"_s : i == 1 ? "yaxis"_s : "zaxis"_s;
}

bool ValuesEqual(const Ref<System::Object>& a, const Ref<System::Object>& b)
{
    if (!a.object() || !b.object())
        return a.object() == b.object();
    return a->Equals(b);
}
} // namespace

HashTween::Statics& HashTween::S()
{
    static Statics s{TableList::New(), nullptr};
    return s;
}

// ---------------------------------------------------------------- tables and launch

namespace
{
Ref<HashTween::Table> TableOfPairs(const Ref<System::Object>* items, int32_t n, int32_t room = 0)
{
    Ref<HashTween::Table> table = HashTween::Table::New(n / 2 + room);
    if (n % 2 != 0)
    {
        QuellinEngine::Debug::LogError("HashTween.Hash: the arguments must be key/value pairs"_s);
        return nullptr;
    }
    for (int32_t i = 0; i < n; i += 2)
        table->Add(items[i], items[i + 1]);
    return table;
}
} // namespace

Ref<HashTween::Table> HashTween::Hash(std::initializer_list<Ref<System::Object>> items)
{
    return TableOfPairs(items.begin(), int32_t(items.size()));
}

Ref<HashTween::Table> HashTween::HashForLaunch(std::initializer_list<Ref<System::Object>> items)
{
    return TableOfPairs(items.begin(), int32_t(items.size()), kLaunchEntries);
}

Ref<HashTween::Table> HashTween::Hash(Ref<scriptrt::Array<Ref<System::Object>>> items)
{
    return TableOfPairs(items->data(), items->get_Length());
}

namespace
{
// Turns the ints and doubles of the caller's table into floats; a null value throws.
void RewriteNumbers(Ref<HashTween::Table> given)
{
    Ref<HashTween::Table> copy = HashTween::Table::New(given->get_Count());
    for (auto entry : *given)
        copy->Add(entry.Key, entry.Value);
    for (auto entry : *copy)
    {
        if (!entry.Value.object())
            scriptrt::Throw(nullptr);
        if (IsExactly<int32_t>(entry.Value))
            given->set_Item(entry.Key, Box(float(Unbox<int32_t>(entry.Value))));
        else if (IsExactly<double>(entry.Value))
            given->set_Item(entry.Key, Box(float(Unbox<double>(entry.Value))));
    }
}
} // namespace

namespace
{
void RewriteNumbersIfAny(Ref<HashTween::Table> given)
{
    // Most tables hold no number to turn into a float and no null: they need neither the copy that
    // the rewrite walks (the caller's table changes under it) nor the rewrite.
    for (auto entry : *given)
        if (!entry.Value.object() || IsExactly<int32_t>(entry.Value) || IsExactly<double>(entry.Value))
        {
            RewriteNumbers(given);
            return;
        }
}

// Whether every key is text that lower-casing leaves as it is (the very same string), so a copy
// under lower-case keys would hold exactly the table's own entries.
bool KeysAreLowerCaseText(Ref<HashTween::Table> table)
{
    for (auto entry : *table)
    {
        Ref<String> key = scriptrt::As<String>(entry.Key);
        if (!key.object() || key->ToLower().object() != key.object())
            return false;
    }
    return true;
}

Ref<HashTween::Table> LowerCaseCopy(Ref<HashTween::Table> given)
{
    // Room for what the launch adds (kind, mode, uid, host), so the table is not rebuilt on the way.
    Ref<HashTween::Table> result = HashTween::Table::New(given->get_Count() + HashTween::kLaunchEntries);
    for (auto entry : *given)
        result->Add(entry.Key->ToString()->ToLower(), entry.Value);
    return result;
}
} // namespace

Ref<HashTween::Table> HashTween::NormalizeArgs(Ref<Table> given)
{
    RewriteNumbersIfAny(given);
    return LowerCaseCopy(given);
}

Ref<HashTween::Table> HashTween::NormalizeOwnArgs(Ref<Table> own)
{
    RewriteNumbersIfAny(own);
    return KeysAreLowerCaseText(own) ? own : LowerCaseCopy(own);
}

void HashTween::LaunchTable(Ref<GameObject> target, Ref<Table> table)
{
    if (!target.object())
        scriptrt::Throw(nullptr);
    if (!table->ContainsKey("uid"_s))
        table->set_Item("uid"_s, NewUid());
    if (!table->ContainsKey("host"_s))
        table->set_Item("host"_s, target);
    S().registry->Insert(0, table);
    target->AddComponent<HashTween>();
}

Ref<String> HashTween::NewUid()
{
    return System::Guid::NewGuid().ToString();
}

// ---------------------------------------------------------------- curves

float HashTween::Linear(float s, float e, float t)
{
    return QuellinEngine::Mathf::Lerp(s, e, t);
}
float HashTween::Springy(float s, float e, float t)
{
    t = QuellinEngine::Mathf::Clamp01(t);
    t = (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1.0f - t, 2.2f) + t) * (1.0f + 1.2f * (1.0f - t));
    return s + (e - s) * t;
}
float HashTween::QuadIn(float s, float e, float t)
{
    return (e - s) * t * t + s;
}
float HashTween::QuadOut(float s, float e, float t)
{
    return -(e - s) * t * (t - 2.0f) + s;
}
float HashTween::QuadInOut(float s, float e, float t)
{
    const float c = e - s;
    float u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * u * u + s;
    u -= 1.0f;
    return -c / 2.0f * (u * (u - 2.0f) - 1.0f) + s;
}
float HashTween::CubicIn(float s, float e, float t)
{
    return (e - s) * t * t * t + s;
}
float HashTween::CubicOut(float s, float e, float t)
{
    t -= 1.0f;
    return (e - s) * (t * t * t + 1.0f) + s;
}
float HashTween::CubicInOut(float s, float e, float t)
{
    const float c = e - s;
    float u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * u * u * u + s;
    u -= 2.0f;
    return c / 2.0f * (u * u * u + 2.0f) + s;
}
float HashTween::QuartIn(float s, float e, float t)
{
    return (e - s) * t * t * t * t + s;
}
float HashTween::QuartOut(float s, float e, float t)
{
    t -= 1.0f;
    return -(e - s) * (t * t * t * t - 1.0f) + s;
}
float HashTween::QuartInOut(float s, float e, float t)
{
    const float c = e - s;
    float u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * u * u * u * u + s;
    u -= 2.0f;
    return -c / 2.0f * (u * u * u * u - 2.0f) + s;
}
float HashTween::QuintIn(float s, float e, float t)
{
    return (e - s) * t * t * t * t * t + s;
}
float HashTween::QuintOut(float s, float e, float t)
{
    t -= 1.0f;
    return (e - s) * (t * t * t * t * t + 1.0f) + s;
}
float HashTween::QuintInOut(float s, float e, float t)
{
    const float c = e - s;
    float u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * u * u * u * u * u + s;
    u -= 2.0f;
    return c / 2.0f * (u * u * u * u * u + 2.0f) + s;
}
float HashTween::SineIn(float s, float e, float t)
{
    const float c = e - s;
    return -c * std::cos(t * (kPi / 2.0f)) + c + s;
}
float HashTween::SineOut(float s, float e, float t)
{
    return (e - s) * std::sin(t * (kPi / 2.0f)) + s;
}
float HashTween::SineInOut(float s, float e, float t)
{
    return -(e - s) / 2.0f * (std::cos(kPi * t) - 1.0f) + s;
}
float HashTween::ExpoIn(float s, float e, float t)
{
    return (e - s) * std::pow(2.0f, 10.0f * (t - 1.0f)) + s;
}
float HashTween::ExpoOut(float s, float e, float t)
{
    return (e - s) * (-std::pow(2.0f, -10.0f * t) + 1.0f) + s;
}
float HashTween::ExpoInOut(float s, float e, float t)
{
    const float c = e - s;
    float u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * std::pow(2.0f, 10.0f * (u - 1.0f)) + s;
    u -= 1.0f;
    return c / 2.0f * (-std::pow(2.0f, -10.0f * u) + 2.0f) + s;
}
float HashTween::CircIn(float s, float e, float t)
{
    return -(e - s) * (std::sqrt(1.0f - t * t) - 1.0f) + s;
}
float HashTween::CircOut(float s, float e, float t)
{
    t -= 1.0f;
    return (e - s) * std::sqrt(1.0f - t * t) + s;
}
float HashTween::CircInOut(float s, float e, float t)
{
    const float c = e - s;
    float u = t * 2.0f;
    if (u < 1.0f)
        return -c / 2.0f * (std::sqrt(1.0f - u * u) - 1.0f) + s;
    u -= 2.0f;
    return c / 2.0f * (std::sqrt(1.0f - u * u) + 1.0f) + s;
}
float HashTween::BounceOut(float s, float e, float t)
{
    const float c = e - s;
    float f;
    if (t < 1.0f / 2.75f)
        f = 7.5625f * t * t;
    else if (t < 2.0f / 2.75f)
    {
        const float v = t - 1.5f / 2.75f;
        f = 7.5625f * v * v + 0.75f;
    }
    else if (double(t) < 2.5 / 2.75)
    {
        const float v = t - 2.25f / 2.75f;
        f = 7.5625f * v * v + 0.9375f;
    }
    else
    {
        const float v = t - 2.625f / 2.75f;
        f = 7.5625f * v * v + 0.984375f;
    }
    return c * f + s;
}
float HashTween::BounceIn(float s, float e, float t)
{
    const float c = e - s;
    return c - BounceOut(0.0f, c, 1.0f - t) + s;
}
float HashTween::BounceInOut(float s, float e, float t)
{
    const float c = e - s;
    if (t < 0.5f)
        return (c - BounceOut(0.0f, c, 1.0f - t * 2.0f)) * 0.5f + s;
    return BounceOut(0.0f, c, t * 2.0f - 1.0f) * 0.5f + c * 0.5f + s;
}
float HashTween::BackIn(float s, float e, float t)
{
    const float k = 1.70158f;
    return (e - s) * t * t * ((k + 1.0f) * t - k) + s;
}
float HashTween::BackOut(float s, float e, float t)
{
    const float k = 1.70158f;
    t -= 1.0f;
    return (e - s) * (t * t * ((k + 1.0f) * t + k) + 1.0f) + s;
}
float HashTween::BackInOut(float s, float e, float t)
{
    const float k = 1.70158f * 1.525f;
    const float c = e - s;
    float u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * (u * u * ((k + 1.0f) * u - k)) + s;
    u -= 2.0f;
    return c / 2.0f * (u * u * ((k + 1.0f) * u + k) + 2.0f) + s;
}
namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kElasticPeriod = 0.3f;
constexpr float kElasticShift = kElasticPeriod / 4.0f;
} // namespace
float HashTween::ElasticIn(float s, float e, float t)
{
    const float c = e - s;
    if (t == 0.0f)
        return s;
    if (t == 1.0f)
        return s + c;
    const float v = t - 1.0f;
    return s - c * std::pow(2.0f, 10.0f * v) * std::sin((v - kElasticShift) * kTwoPi / kElasticPeriod);
}
float HashTween::ElasticOut(float s, float e, float t)
{
    const float c = e - s;
    if (t == 0.0f)
        return s;
    if (t == 1.0f)
        return s + c;
    return c * std::pow(2.0f, -10.0f * t) * std::sin((t - kElasticShift) * kTwoPi / kElasticPeriod) + c + s;
}
float HashTween::ElasticInOut(float s, float e, float t)
{
    const float c = e - s;
    if (t == 0.0f)
        return s;
    const float u = t * 2.0f;
    if (u == 2.0f)
        return s + c;
    const float v = u - 1.0f;
    if (u < 1.0f)
        return s - 0.5f * c * std::pow(2.0f, 10.0f * v) * std::sin((v - kElasticShift) * kTwoPi / kElasticPeriod);
    return 0.5f * c * std::pow(2.0f, -10.0f * v) * std::sin((v - kElasticShift) * kTwoPi / kElasticPeriod) + c + s;
}

float HashTween::WrapAngleLerp(float start, float end, float t)
{
    const float d = end - start;
    if (d < -180.0f)
        return start + ((360.0f - start) + end) * t;
    if (d > 180.0f)
        return start - ((360.0f - end) + start) * t;
    return start + d * t;
}

HashTween::CurveFunction HashTween::CurveFor(int32_t curveKind)
{
    static constexpr CurveFunction kCurves[32] = {
        &Linear,    &Springy,     &QuadIn,     &QuadOut,   &QuadInOut, &CubicIn,    &CubicOut,   &CubicInOut,
        &QuartIn,   &QuartOut,    &QuartInOut, &QuintIn,   &QuintOut,  &QuintInOut, &SineIn,     &SineOut,
        &SineInOut, &ExpoIn,      &ExpoOut,    &ExpoInOut, &CircIn,    &CircOut,    &CircInOut,  &BounceIn,
        &BounceOut, &BounceInOut, &BackIn,     &BackOut,   &BackInOut, &ElasticIn,  &ElasticOut, &ElasticInOut};
    return curveKind >= 0 && curveKind < 32 ? kCurves[curveKind] : nullptr;
}

float HashTween::Ease(float s, float e, float t) const
{
    CurveFunction f = CurveFor(curveKind);
    if (!f)
        scriptrt::Throw(nullptr); // only kinds that do not ease may run without a curve
    return f(s, e, t);
}

Vector3 HashTween::EaseVector(Vector3 s, Vector3 e) const
{
    CurveFunction f = CurveFor(curveKind);
    if (!f)
        scriptrt::Throw(nullptr);
    return Vector3{f(s.x, e.x, progress), f(s.y, e.y, progress), f(s.z, e.z, progress)};
}

// ---------------------------------------------------------------- entry points

namespace
{
using LaunchFn = void (*)(Ref<GameObject>, Ref<HashTween::Table>);

void Launch(Ref<GameObject> target, Ref<HashTween::Table> table, Ref<String> kind, Ref<String> mode)
{
    table->set_Item("kind"_s, kind);
    table->set_Item("mode"_s, mode);
    HashTween::LaunchTable(target, table);
}

// A Transform under the member's own key stands for its position, angles and scale.
void ExpandTransform(Ref<HashTween::Table> table, Ref<String> key)
{
    Ref<System::Object> value = table->get_Item(key);
    if (!IsTransform(value))
        return;
    Ref<Transform> t = AsTransform(value);
    table->set_Item("place"_s, Box(t->get_position()));
    table->set_Item("angles"_s, Box(t->get_eulerAngles()));
    table->set_Item("size"_s, Box(t->get_localScale()));
}

bool LocalCoordsOf(Ref<HashTween::Table> table)
{
    return table->ContainsKey("localcoords"_s) ? Unbox<bool>(table->get_Item("localcoords"_s))
                                               : HashTween::StandardValues::localCoords;
}

// The value to jump to for a return variant: the whole value, or the components replacing those
// of the current value.
Vector3 JumpValue(Ref<HashTween::Table> table, Ref<String> key, Vector3 current,
                  Vector3 (*fromTransform)(Ref<Transform>))
{
    if (table->ContainsKey(key))
    {
        Ref<System::Object> value = table->get_Item(key);
        if (IsTransform(value))
            return fromTransform(AsTransform(value));
        if (IsExactly<Vector3>(value))
            return Unbox<Vector3>(value);
        return current;
    }
    for (int i = 0; i < 3; ++i)
        if (table->ContainsKey(AxisKey(i)))
            SetComponent(current, i, Unbox<float>(table->get_Item(AxisKey(i))));
    return current;
}

Ref<HashTween::Table> Pair(Ref<String> key, Vector3 v, float duration)
{
    return HashTween::Hash({key, Box(v), "duration"_s, Box(duration)});
}
} // namespace

namespace
{
void LaunchMoveTo(Ref<GameObject> target, Ref<HashTween::Table> normalized)
{
    ExpandTransform(normalized, "place"_s);
    Launch(target, normalized, "translate"_s, "goal"_s);
}
} // namespace

void HashTween::MoveTo(Ref<GameObject> target, Ref<Table> table)
{
    LaunchMoveTo(target, NormalizeArgs(table));
}

void HashTween::MoveToWithOwnTable(Ref<GameObject> target, Ref<Table> table)
{
    LaunchMoveTo(target, NormalizeOwnArgs(table));
}

void HashTween::MoveBack(Ref<GameObject> target, Ref<Table> table)
{
    table = NormalizeArgs(table);
    const bool local = LocalCoordsOf(table);
    Ref<Transform> t = target->get_transform();
    auto setPosition = [&](Vector3 p) { local ? t->set_localPosition(p) : t->set_position(p); };
    const Vector3 current = local ? t->get_localPosition() : t->get_position();
    if (table->ContainsKey("route"_s))
    {
        Ref<System::Object> value = table->get_Item("route"_s);
        Ref<scriptrt::Array<Vector3>> points;
        if (auto transforms = scriptrt::As<scriptrt::Array<Ref<Transform>>>(value))
        {
            points = scriptrt::Array<Vector3>::New(transforms->get_Length());
            for (int32_t i = 0; i < transforms->get_Length(); ++i)
                (*points)[i] = (*transforms)[i]->get_position();
        }
        else
        {
            auto given = scriptrt::Cast<scriptrt::Array<Vector3>>(value);
            points = scriptrt::Array<Vector3>::New(given->get_Length());
            for (int32_t i = 0; i < given->get_Length(); ++i)
                (*points)[i] = (*given)[i];
        }
        const int32_t n = points->get_Length();
        const Vector3 first = (*points)[0]; // an empty route raises the index error
        if ((*points)[n - 1] != current)
        {
            auto longer = scriptrt::Array<Vector3>::New(n + 1);
            for (int32_t i = 0; i < n; ++i)
                (*longer)[i] = (*points)[i];
            (*longer)[n] = current;
            points = longer;
        }
        setPosition(first);
        table->set_Item("route"_s, points);
    }
    else
    {
        setPosition(JumpValue(table, "place"_s, current, [](Ref<Transform> x) { return x->get_position(); }));
        table->set_Item("place"_s, Box(current));
    }
    Launch(target, table, "translate"_s, "goal"_s);
}

void HashTween::MoveOffset(Ref<GameObject> target, Ref<Table> table)
{
    Launch(target, NormalizeArgs(table), "translate"_s, "offset"_s);
}

void HashTween::LaunchPreset(Ref<GameObject> target, Ref<Table> table)
{
    Launch(target, NormalizeArgs(table), "translate"_s, "relative"_s);
}

void HashTween::ResizeTo(Ref<GameObject> target, Ref<Table> table)
{
    table = NormalizeArgs(table);
    ExpandTransform(table, "size"_s);
    Launch(target, table, "size"_s, "goal"_s);
}

void HashTween::ResizeBack(Ref<GameObject> target, Ref<Table> table)
{
    table = NormalizeArgs(table);
    Ref<Transform> t = target->get_transform();
    const Vector3 current = t->get_localScale();
    t->set_localScale(JumpValue(table, "size"_s, current, [](Ref<Transform> x) { return x->get_localScale(); }));
    table->set_Item("size"_s, Box(current));
    Launch(target, table, "size"_s, "goal"_s);
}

void HashTween::ResizeOffset(Ref<GameObject> target, Ref<Table> table)
{
    Launch(target, NormalizeArgs(table), "size"_s, "offset"_s);
}

void HashTween::ResizeRelative(Ref<GameObject> target, Ref<Table> table)
{
    Launch(target, NormalizeArgs(table), "size"_s, "relative"_s);
}

void HashTween::TurnTo(Ref<GameObject> target, Ref<Table> table)
{
    table = NormalizeArgs(table);
    ExpandTransform(table, "angles"_s);
    Launch(target, table, "turn"_s, "goal"_s);
}

void HashTween::TurnBack(Ref<GameObject> target, Ref<Table> table)
{
    table = NormalizeArgs(table);
    const bool local = LocalCoordsOf(table);
    Ref<Transform> t = target->get_transform();
    const Vector3 current = local ? t->get_localEulerAngles() : t->get_eulerAngles();
    const Vector3 jump = JumpValue(table, "angles"_s, current, [](Ref<Transform> x) { return x->get_eulerAngles(); });
    local ? t->set_localEulerAngles(jump) : t->set_eulerAngles(jump);
    table->set_Item("angles"_s, Box(current));
    Launch(target, table, "turn"_s, "goal"_s);
}

void HashTween::TurnOffset(Ref<GameObject> target, Ref<Table> table)
{
    Launch(target, NormalizeArgs(table), "turn"_s, "offset"_s);
}

void HashTween::TurnRelative(Ref<GameObject> target, Ref<Table> table)
{
    Launch(target, NormalizeArgs(table), "turn"_s, "relative"_s);
}

void HashTween::FaceTo(Ref<GameObject> target, Ref<Table> table)
{
    table = NormalizeArgs(table);
    Ref<System::Object> value = table->get_Item("facepoint"_s);
    if (IsTransform(value))
    {
        Ref<Transform> t = AsTransform(value);
        table->set_Item("place"_s, Box(t->get_position()));
        table->set_Item("angles"_s, Box(t->get_eulerAngles()));
    }
    Launch(target, table, "face"_s, "goal"_s);
}

void HashTween::FaceBack(Ref<GameObject> target, Ref<Table> table)
{
    table = NormalizeArgs(table);
    Ref<Transform> t = target->get_transform();
    const Vector3 remembered = t->get_eulerAngles();
    if (!table->ContainsKey("facepoint"_s))
        scriptrt::Throw(nullptr); // a face point is required
    Ref<System::Object> up = table->get_Item("upward"_s);
    const Vector3 upward = IsExactly<Vector3>(up) ? Unbox<Vector3>(up) : StandardValues::upward();
    Ref<System::Object> point = table->get_Item("facepoint"_s);
    if (IsTransform(point))
        t->LookAt(AsTransform(point), upward);
    else if (IsExactly<Vector3>(point))
        t->LookAt(Unbox<Vector3>(point), upward);
    if (table->ContainsKey("lockaxis"_s))
    {
        Ref<String> axis = scriptrt::Cast<String>(table->get_Item("lockaxis"_s));
        Vector3 now = t->get_eulerAngles();
        for (int keep = 0; keep < 3; ++keep)
            if (axis == AxisKey(keep))
                for (int i = 0; i < 3; ++i)
                    if (i != keep)
                        SetComponent(now, i, AxisOf(remembered, i));
        t->set_eulerAngles(now);
    }
    table->set_Item("angles"_s, Box(remembered));
    Launch(target, table, "turn"_s, "goal"_s);
}

void HashTween::TweenValue(Ref<GameObject> target, Ref<Table> table)
{
    table = NormalizeArgs(table);
    if (!table->ContainsKey("onstep"_s) || !table->ContainsKey("origin"_s) || !table->ContainsKey("goal"_s))
    {
        QuellinEngine::Debug::LogError("HashTween.TweenValue: a value tween needs onstep, origin and goal"_s);
        return;
    }
    table->set_Item("kind"_s, "datum"_s);
    Ref<System::Object> origin = table->get_Item("origin"_s);
    Ref<String> mode;
    if (IsExactly<float>(origin))
        mode = "scalar"_s;
    else if (IsExactly<Vector2>(origin))
        mode = "pair"_s;
    else if (IsExactly<Vector3>(origin))
        mode = "triple"_s;
    else if (IsExactly<QuellinEngine::Color>(origin))
        mode = "tint"_s;
    else if (IsExactly<QuellinEngine::Rect>(origin))
        mode = "area"_s;
    else
    {
        QuellinEngine::Debug::LogError(String::Concat("HashTween.TweenValue: values of this type cannot be tweened: "_s,
                                                      origin->GetType()->ToString()));
        return;
    }
    if (!table->ContainsKey("curve"_s))
        table->set_Item("curve"_s, Box(CurveKind(kDatumCurve)));
    Launch(target, table, "datum"_s, mode);
}

void HashTween::MoveTo(Ref<GameObject> target, Vector3 place, float duration)
{
    MoveTo(target, Pair("place"_s, place, duration));
}
void HashTween::MoveBack(Ref<GameObject> target, Vector3 place, float duration)
{
    MoveBack(target, Pair("place"_s, place, duration));
}
void HashTween::MoveOffset(Ref<GameObject> target, Vector3 extent, float duration)
{
    MoveOffset(target, Pair("extent"_s, extent, duration));
}
void HashTween::LaunchPreset(Ref<GameObject> target, Vector3 extent, float duration)
{
    LaunchPreset(target, Pair("extent"_s, extent, duration));
}
void HashTween::ResizeTo(Ref<GameObject> target, Vector3 size, float duration)
{
    ResizeTo(target, Pair("size"_s, size, duration));
}
void HashTween::ResizeBack(Ref<GameObject> target, Vector3 size, float duration)
{
    ResizeBack(target, Pair("size"_s, size, duration));
}
void HashTween::ResizeOffset(Ref<GameObject> target, Vector3 extent, float duration)
{
    ResizeOffset(target, Pair("extent"_s, extent, duration));
}
void HashTween::ResizeRelative(Ref<GameObject> target, Vector3 extent, float duration)
{
    ResizeRelative(target, Pair("extent"_s, extent, duration));
}
void HashTween::TurnTo(Ref<GameObject> target, Vector3 angles, float duration)
{
    TurnTo(target, Pair("angles"_s, angles, duration));
}
void HashTween::TurnBack(Ref<GameObject> target, Vector3 angles, float duration)
{
    TurnBack(target, Pair("angles"_s, angles, duration));
}
void HashTween::TurnOffset(Ref<GameObject> target, Vector3 extent, float duration)
{
    TurnOffset(target, Pair("extent"_s, extent, duration));
}
void HashTween::TurnRelative(Ref<GameObject> target, Vector3 extent, float duration)
{
    TurnRelative(target, Pair("extent"_s, extent, duration));
}
void HashTween::FaceTo(Ref<GameObject> target, Vector3 facepoint, float duration)
{
    FaceTo(target, Pair("facepoint"_s, facepoint, duration));
}
void HashTween::JitterPlace(Ref<GameObject> target, Ref<Table> table)
{
    Launch(target, NormalizeArgs(table), "jitter"_s, "place"_s);
}
void HashTween::JitterSize(Ref<GameObject> target, Ref<Table> table)
{
    Launch(target, NormalizeArgs(table), "jitter"_s, "size"_s);
}
void HashTween::JitterAngles(Ref<GameObject> target, Ref<Table> table)
{
    Launch(target, NormalizeArgs(table), "jitter"_s, "angles"_s);
}
namespace
{
void LaunchKick(Ref<GameObject> target, Ref<HashTween::Table> table, Ref<String> mode)
{
    table = HashTween::NormalizeArgs(table);
    table->set_Item("curve"_s, Box(HashTween::CurveKind::Kick));
    Launch(target, table, "kick"_s, mode);
}
} // namespace
void HashTween::KickPlace(Ref<GameObject> target, Ref<Table> table)
{
    LaunchKick(target, table, "place"_s);
}
void HashTween::KickAngles(Ref<GameObject> target, Ref<Table> table)
{
    LaunchKick(target, table, "angles"_s);
}
void HashTween::KickSize(Ref<GameObject> target, Ref<Table> table)
{
    LaunchKick(target, table, "size"_s);
}
void HashTween::JitterPlace(Ref<GameObject> target, Vector3 extent, float duration)
{
    JitterPlace(target, Pair("extent"_s, extent, duration));
}
void HashTween::JitterSize(Ref<GameObject> target, Vector3 extent, float duration)
{
    JitterSize(target, Pair("extent"_s, extent, duration));
}
void HashTween::JitterAngles(Ref<GameObject> target, Vector3 extent, float duration)
{
    JitterAngles(target, Pair("extent"_s, extent, duration));
}
void HashTween::KickPlace(Ref<GameObject> target, Vector3 extent, float duration)
{
    KickPlace(target, Pair("extent"_s, extent, duration));
}
void HashTween::KickAngles(Ref<GameObject> target, Vector3 extent, float duration)
{
    KickAngles(target, Pair("extent"_s, extent, duration));
}
void HashTween::KickSize(Ref<GameObject> target, Vector3 extent, float duration)
{
    KickSize(target, Pair("extent"_s, extent, duration));
}
void HashTween::FaceBack(Ref<GameObject> target, Vector3 facepoint, float duration)
{
    FaceBack(target, Pair("facepoint"_s, facepoint, duration));
}
void HashTween::Prewarm(Ref<GameObject> target)
{
    LaunchPreset(target, Vector3{0.0f, 0.0f, 0.0f}, 0.0f);
}

// ---------------------------------------------------------------- lifecycle

void HashTween::Awake()
{
    cachedTransform = get_transform();
    ReadArgs();
    lastRealtime = QuellinEngine::Time::get_realtimeSinceStartup();
}

float HashTween::Seconds(Ref<String> key, float fallback)
{
    return args->ContainsKey(key) ? Unbox<float>(args->get_Item(key)) : fallback;
}

bool HashTween::Flag(Ref<String> key, bool fallback)
{
    return args->ContainsKey(key) ? Unbox<bool>(args->get_Item(key)) : fallback;
}

// The enumeration's own value, or a member name or number in a string; anything else warns and
// falls back.
int32_t HashTween::EnumValue(Ref<String> key, const scriptrt::ClassInfo* enumClass, int32_t fallback, int32_t absent)
{
    if (!args->ContainsKey(key))
        return absent;
    Ref<System::Object> value = args->get_Item(key);
    if (ClassOfValue(value) == enumClass)
        return Unbox<int32_t>(value);
    if (auto text = scriptrt::As<String>(value))
    {
        try
        {
            return Unbox<int32_t>(
                System::Enum::Parse(Ref<System::Type>(scriptrt::ClassGetTypeObject(enumClass)), text, true));
        }
        catch (scriptrt::Catch<System::Exception>)
        {
        }
    }
    QuellinEngine::Debug::LogWarning(
        String::Concat("HashTween: the value under \""_s, key, "\" is not understood; the default is used"_s));
    return fallback;
}

void HashTween::ReadArgs()
{
    Ref<GameObject> self = get_gameObject();
    Ref<TableList> registry = S().registry;
    for (int32_t i = 0; i < registry->get_Count(); ++i)
    {
        Ref<Table> table = (*registry)[i];
        Ref<GameObject> host = scriptrt::As<GameObject>(table->get_Item("host"_s));
        if (host == self)
        {
            args = table;
            break;
        }
    }
    uid = scriptrt::Cast<String>(args->get_Item("uid"_s));
    kind = scriptrt::Cast<String>(args->get_Item("kind"_s));
    label = scriptrt::Cast<String>(args->get_Item("label"_s));
    mode = scriptrt::Cast<String>(args->get_Item("mode"_s));
    duration = Seconds("duration"_s, StandardValues::duration);
    bodyDriven = self->GetComponent<QuellinEngine::Rigidbody>() != nullptr;
    wait = Seconds("wait"_s, StandardValues::wait);
    repeatMode = EnumValue("repeat"_s, scriptrt::ClassOf<RepeatMode>(), 0, 0);
    if (repeatMode < 0 || repeatMode > 2)
    {
        QuellinEngine::Debug::LogWarning("HashTween: no such repeat mode; the tween runs once"_s);
        repeatMode = 0;
    }
    curveKind =
        EnumValue("curve"_s, scriptrt::ClassOf<CurveKind>(), StandardValues::curveKind, StandardValues::curveKind);
    tintSlot = EnumValue("tintslot"_s, scriptrt::ClassOf<TintSlot>(), 0, StandardValues::tintSlot);
    if (tintSlot < 0 || tintSlot > int32_t(TintSlot::_EmissionColor))
    {
        QuellinEngine::Debug::LogWarning("HashTween: no such tint slot; the main colour is used"_s);
        tintSlot = StandardValues::tintSlot;
    }
    const bool eases = !(kind == "jitter"_s || kind == "kick"_s || kind == "oneshot"_s);
    if (eases && CurveFor(curveKind) == nullptr)
    {
        // A kind that eases cannot run without a curve: the default instead of an error every frame.
        QuellinEngine::Debug::LogWarning("HashTween: no such curve for an easing tween; the default curve is used"_s);
        curveKind = StandardValues::curveKind;
    }
    refSpace = EnumValue("refspace"_s, scriptrt::ClassOf<QuellinEngine::Space>(), StandardValues::refSpace,
                         StandardValues::refSpace);
    if (refSpace != 0 && refSpace != 1)
    {
        QuellinEngine::Debug::LogWarning("HashTween: no such space; the object's own space is used"_s);
        refSpace = StandardValues::refSpace;
    }
    localCoords = Flag("localcoords"_s, StandardValues::localCoords);
    realtime = Flag("realtime"_s, StandardValues::realtime);
}

Ref<System::Collections::IEnumerator> HashTween::Start()
{
    if (wait > 0.0f)
    {
        co_yield StartCoroutine("RunWait"_s);
        // A pause stops the wait; the wait restarted on resume begins the run itself.
        if (paused || pausedDuringWait || running)
            co_return;
    }
    BeginRun();
}

Ref<System::Collections::IEnumerator> HashTween::RunWait()
{
    waitStartedAt = QuellinEngine::Time::get_time();
    co_yield QuellinEngine::WaitForSeconds::New(wait);
    if (pausedDuringWait)
    {
        pausedDuringWait = false;
        wait = 0.0f;
        BeginRun();
    }
}

Ref<System::Collections::IEnumerator> HashTween::RunRestart()
{
    if (wait > 0.0f)
    {
        waitStartedAt = QuellinEngine::Time::get_time();
        co_yield QuellinEngine::WaitForSeconds::New(wait);
    }
    restarted = true;
    BeginRun();
}

void HashTween::RestartWait()
{
    StartCoroutine("RunWait"_s);
}

void HashTween::OnEnable()
{
    if (!paused)
        return;
    paused = false;
    lastRealtime = QuellinEngine::Time::get_realtimeSinceStartup();
    if (wait > 0.0f && !running)
    {
        pausedDuringWait = true;
        RestartWait();
    }
}

void HashTween::BeginRun()
{
    Notify("onbegin"_s, "onbeginhost"_s, "onbeginarg"_s);
    if (!restarted)
    {
        ResolveConflicts();
        PrepareTargets();
    }
    if (kind == "oneshot"_s && soundSource != nullptr)
        soundSource->PlayOneShot(soundSource->get_clip());
    running = true;
    lastRealtime = QuellinEngine::Time::get_realtimeSinceStartup();
}

void HashTween::Update()
{
    if (!running || bodyDriven)
        return;
    if ((!backward && progress < 1.0f) || (backward && progress > 0.0f))
        Step();
    else
        Finish();
}

void HashTween::FixedUpdate()
{
    if (!running || !bodyDriven)
        return;
    if ((!backward && progress < 1.0f) || (backward && progress > 0.0f))
        Step();
    else
        Finish();
}

void HashTween::Step()
{
    Apply();
    Notify("onstep"_s, "onstephost"_s, "onsteparg"_s);
    AdvanceProgress();
}

void HashTween::AdvanceProgress()
{
    // The real-time mark matters only to real-time tweens (it is taken again whenever a run
    // begins or resumes), so scaled tweens skip the clock read.
    const float now = realtime ? QuellinEngine::Time::get_realtimeSinceStartup() : lastRealtime;
    elapsed += realtime ? now - lastRealtime : QuellinEngine::Time::get_deltaTime();
    // A run of no length is over after its first step, also when no time passed.
    const float fraction = duration == 0.0f ? std::numeric_limits<float>::infinity() : elapsed / duration;
    progress = backward ? 1.0f - fraction : fraction;
    lastRealtime = now;
}

void HashTween::Finish()
{
    running = false;
    progress = progress > 0.5f ? 1.0f : 0.0f;
    Apply();
    if (kind == "datum"_s)
        Notify("onstep"_s, "onstephost"_s, "onsteparg"_s);
    if (repeatMode != int32_t(RepeatMode::Once))
        RestartLoop();
    else
        Retire();
    Notify("onend"_s, "onendhost"_s, "onendarg"_s);
}

void HashTween::RestartLoop()
{
    if (repeatMode == int32_t(RepeatMode::Restart))
    {
        elapsed = 0.0f;
        progress = 0.0f;
        Apply();
        StartCoroutine("RunRestart"_s);
    }
    else if (repeatMode == int32_t(RepeatMode::Bounce))
    {
        backward = !backward;
        elapsed = 0.0f;
        StartCoroutine("RunRestart"_s);
    }
}

void HashTween::Notify(Ref<String> key, Ref<String> hostKey, Ref<String> argKey)
{
    if (!args->ContainsKey(key) || args->ContainsKey("childcopy"_s))
        return;
    Ref<GameObject> receiver =
        args->ContainsKey(hostKey) ? scriptrt::Cast<GameObject>(args->get_Item(hostKey)) : get_gameObject();
    Ref<System::Object> value = args->get_Item(key);
    if (!value.object())
        scriptrt::Throw(nullptr);
    if (auto method = scriptrt::As<String>(value))
    {
        receiver->SendMessage(method, args->get_Item(argKey), QuellinEngine::SendMessageOptions::DontRequireReceiver);
        return;
    }
    QuellinEngine::Debug::LogError("HashTween: callbacks must be given as method names"_s);
    QuellinEngine::Object::Destroy(Ref<QuellinEngine::Object>(this));
}

void HashTween::ResolveConflicts()
{
    auto tweens = get_gameObject()->GetComponents<HashTween>();
    for (int32_t i = 0; i < tweens->get_Length(); ++i)
    {
        Ref<HashTween> c = (*tweens)[i];
        if (c->kind == "datum"_s)
            return;
        if (!c->running || !(c->kind == kind))
            continue;
        if (!(c->mode == mode))
            return;
        if (c->args->get_Count() != args->get_Count())
        {
            c->Retire();
            return;
        }
        for (auto entry : *args)
        {
            if (!c->args->ContainsKey(entry.Key))
            {
                c->Retire();
                return;
            }
            if (!ValuesEqual(c->args->get_Item(entry.Key), entry.Value) && !ValuesEqual(entry.Key, "uid"_s))
            {
                c->Retire();
                return;
            }
        }
        Retire();
    }
}

void HashTween::Retire()
{
    Ref<TableList> registry = S().registry;
    for (int32_t i = 0; i < registry->get_Count(); ++i)
        if (scriptrt::Cast<String>((*registry)[i]->get_Item("uid"_s)) == uid)
        {
            registry->RemoveAt(i);
            break;
        }
    QuellinEngine::Object::Destroy(Ref<QuellinEngine::Object>(this));
}

void HashTween::OnDestroy()
{
    // A tween destroyed with its object (or by a failed callback) takes its table with it, so
    // counts stay true and the registry does not grow from scene to scene.
    if (!args.object())
        return;
    Ref<TableList> registry = S().registry;
    for (int32_t i = 0; i < registry->get_Count(); ++i)
        if ((*registry)[i].object() == args.object())
        {
            registry->RemoveAt(i);
            break;
        }
}

// ---------------------------------------------------------------- preparation

void HashTween::PrepareTargets()
{
    applyStep = int32_t(ApplyStep::None);
    if (kind == "oneshot"_s)
    {
        PrepareOneshot();
        return;
    }
    if (!kind.object() || !mode.object())
        return;
    if (kind == "datum"_s)
    {
        if (mode == "scalar"_s || mode == "pair"_s || mode == "triple"_s || mode == "tint"_s || mode == "area"_s)
            PrepareDatum();
    }
    else if (kind == "translate"_s)
    {
        if (mode == "goal"_s)
        {
            if (args->ContainsKey("route"_s))
                PrepareRouteMove();
            else
                PreparePlaceMove();
        }
        else if (mode == "relative"_s || mode == "offset"_s)
            PrepareOffsetMove();
    }
    else if (kind == "size"_s)
    {
        if (mode == "goal"_s || mode == "relative"_s || mode == "offset"_s)
            PrepareResize();
    }
    else if (kind == "turn"_s)
    {
        if (mode == "goal"_s)
            PrepareTurnGoal();
        else if (mode == "offset"_s)
            PrepareTurnOffset(1.0f);
        else if (mode == "relative"_s)
            PrepareTurnOffset(360.0f);
    }
    else if (kind == "face"_s)
    {
        if (mode == "goal"_s)
            PrepareFace();
    }
    else if (kind == "jitter"_s || kind == "kick"_s)
    {
        if (mode == "place"_s || mode == "size"_s || mode == "angles"_s)
            PrepareShake();
    }
    else if (kind == "tint"_s)
    {
        if (mode == "goal"_s)
            PrepareTint();
    }
    else if (kind == "sound"_s)
    {
        if (mode == "goal"_s)
            PrepareSound();
    }
}

void HashTween::Apply()
{
    switch (ApplyStep(applyStep))
    {
        case ApplyStep::None: break;
        case ApplyStep::DatumScalar:
        case ApplyStep::DatumPair:
        case ApplyStep::DatumTriple: StepDatum(); break;
        case ApplyStep::DatumTint:
        case ApplyStep::DatumArea: StepDatumFour(); break;
        case ApplyStep::PlaceMove: StepPlaceMove(); break;
        case ApplyStep::OffsetMove: StepOffsetMove(); break;
        case ApplyStep::RouteMove: StepRouteMove(); break;
        case ApplyStep::Resize: StepResize(); break;
        case ApplyStep::TurnGoal: StepTurnGoal(); break;
        case ApplyStep::TurnOffset: StepTurnOffset(); break;
        case ApplyStep::Face: StepFace(); break;
        case ApplyStep::JitterPlace:
        case ApplyStep::JitterSize:
        case ApplyStep::JitterAngles: StepJitter(); break;
        case ApplyStep::KickPlace:
        case ApplyStep::KickAngles:
        case ApplyStep::KickSize: StepKick(); break;
        case ApplyStep::Tint: StepTint(); break;
        case ApplyStep::Sound: StepSound(); break;
        case ApplyStep::Oneshot: break; // the clip plays by itself; the tween waits it out
    }
}

void HashTween::SpeedRule(Vector3 from, Vector3 to)
{
    if (args->ContainsKey("rate"_s))
        duration = std::fabs(Vector3::Distance(from, to)) / Unbox<float>(args->get_Item("rate"_s));
}

Vector3 HashTween::CurrentPosition()
{
    return localCoords ? cachedTransform->get_localPosition() : cachedTransform->get_position();
}

void HashTween::WritePosition(Vector3 p)
{
    localCoords ? cachedTransform->set_localPosition(p) : cachedTransform->set_position(p);
}

Vector3 HashTween::CurrentAngles()
{
    return localCoords ? cachedTransform->get_localEulerAngles() : cachedTransform->get_eulerAngles();
}

void HashTween::WriteAngles(Vector3 angles)
{
    localCoords ? cachedTransform->set_localRotation(Quaternion::Euler(angles))
                : cachedTransform->set_rotation(Quaternion::Euler(angles));
}

// An object with a rigid body is not moved by its transform: the step is undone and the body is
// asked to reach the new pose, so the simulation carries it (and pushes what it touches).
void HashTween::HandOffPosition()
{
    if (!bodyDriven)
        return;
    Ref<QuellinEngine::Rigidbody> body = get_gameObject()->GetComponent<QuellinEngine::Rigidbody>();
    if (body == nullptr)
        return;
    cachedTransform->set_position(stepBefore);
    body->MovePosition(stepAfter);
}

void HashTween::HandOffRotation()
{
    if (!bodyDriven)
        return;
    Ref<QuellinEngine::Rigidbody> body = get_gameObject()->GetComponent<QuellinEngine::Rigidbody>();
    if (body == nullptr)
        return;
    cachedTransform->set_eulerAngles(stepBefore);
    body->MoveRotation(Quaternion::Euler(stepAfter));
}

void HashTween::PrepareDatum()
{
    Ref<System::Object> origin = args->get_Item("origin"_s);
    Ref<System::Object> goal = args->get_Item("goal"_s);
    // Colours and areas ease their four numbers and ignore `rate`.
    if (mode == "tint"_s)
    {
        tints = scriptrt::Array<QuellinEngine::Color>::New(3);
        (*tints)[0] = Unbox<QuellinEngine::Color>(origin);
        (*tints)[1] = Unbox<QuellinEngine::Color>(goal);
        applyStep = int32_t(ApplyStep::DatumTint);
        return;
    }
    if (mode == "area"_s)
    {
        areas = scriptrt::Array<QuellinEngine::Rect>::New(3);
        (*areas)[0] = Unbox<QuellinEngine::Rect>(origin);
        (*areas)[1] = Unbox<QuellinEngine::Rect>(goal);
        applyStep = int32_t(ApplyStep::DatumArea);
        return;
    }
    points3 = scriptrt::Array<Vector3>::New(3);
    Vector3& s = (*points3)[0];
    Vector3& e = (*points3)[1];
    if (mode == "scalar"_s)
    {
        s.x = Unbox<float>(origin);
        e.x = Unbox<float>(goal);
        applyStep = int32_t(ApplyStep::DatumScalar);
    }
    else if (mode == "pair"_s)
    {
        const Vector2 a = Unbox<Vector2>(origin), b = Unbox<Vector2>(goal);
        s = Vector3{a.x, a.y, 0.0f};
        e = Vector3{b.x, b.y, 0.0f};
        applyStep = int32_t(ApplyStep::DatumPair);
    }
    else
    {
        s = Unbox<Vector3>(origin);
        e = Unbox<Vector3>(goal);
        applyStep = int32_t(ApplyStep::DatumTriple);
    }
    SpeedRule((*points3)[0], (*points3)[1]);
}

void HashTween::StepDatum()
{
    const Vector3 s = (*points3)[0], e = (*points3)[1];
    Vector3 v = progress == 1.0f ? e : EaseVector(s, e);
    if (progress != 1.0f && ApplyStep(applyStep) != ApplyStep::DatumTriple)
        v.z = 0.0f;
    (*points3)[2] = v;
    Ref<System::Object> boxed;
    switch (ApplyStep(applyStep))
    {
        case ApplyStep::DatumScalar: boxed = Box(v.x); break;
        case ApplyStep::DatumPair: boxed = Box(Vector2{v.x, v.y}); break;
        default: boxed = Box(v); break;
    }
    args->set_Item("onsteparg"_s, boxed);
}

void HashTween::StepDatumFour()
{
    const bool tint = ApplyStep(applyStep) == ApplyStep::DatumTint;
    float from[4], to[4], now[4];
    static_assert(sizeof(QuellinEngine::Color) == sizeof(from) && sizeof(QuellinEngine::Rect) == sizeof(from));
    std::memcpy(from, tint ? static_cast<void*>(&(*tints)[0]) : static_cast<void*>(&(*areas)[0]), sizeof from);
    std::memcpy(to, tint ? static_cast<void*>(&(*tints)[1]) : static_cast<void*>(&(*areas)[1]), sizeof to);
    for (int i = 0; i < 4; ++i)
        now[i] = progress == 1.0f ? to[i] : Ease(from[i], to[i], progress);
    if (tint)
    {
        std::memcpy(static_cast<void*>(&(*tints)[2]), now, sizeof now);
        args->set_Item("onsteparg"_s, Box((*tints)[2]));
    }
    else
    {
        std::memcpy(static_cast<void*>(&(*areas)[2]), now, sizeof now);
        args->set_Item("onsteparg"_s, Box((*areas)[2]));
    }
}

void HashTween::PreparePlaceMove()
{
    points3 = scriptrt::Array<Vector3>::New(3);
    Vector3 start = CurrentPosition(), end = start;
    if (args->ContainsKey("place"_s))
    {
        Ref<System::Object> place = args->get_Item("place"_s);
        if (IsTransform(place))
            end = AsTransform(place)->get_position();
        else if (IsExactly<Vector3>(place))
            end = Unbox<Vector3>(place);
    }
    else
        for (int i = 0; i < 3; ++i)
            if (args->ContainsKey(AxisKey(i)))
                SetComponent(end, i, Unbox<float>(args->get_Item(AxisKey(i))));
    (*points3)[0] = start;
    (*points3)[1] = end;
    if (Flag("facealong"_s, false))
        args->set_Item("facepoint"_s, Box(end));
    SpeedRule(start, end);
    applyStep = int32_t(ApplyStep::PlaceMove);
}

void HashTween::StepPlaceMove()
{
    stepBefore = cachedTransform->get_position();
    (*points3)[2] = EaseVector((*points3)[0], (*points3)[1]);
    WritePosition(progress == 1.0f ? (*points3)[1] : (*points3)[2]);
    stepAfter = cachedTransform->get_position();
    HandOffPosition();
}

void HashTween::PrepareOffsetMove()
{
    points3 = scriptrt::Array<Vector3>::New(5);
    const Vector3 start = cachedTransform->get_position();
    Vector3 end = start;
    if (args->ContainsKey("extent"_s))
        end = start + Unbox<Vector3>(args->get_Item("extent"_s));
    else
        for (int i = 0; i < 3; ++i)
            if (args->ContainsKey(AxisKey(i)))
                SetComponent(end, i, AxisOf(start, i) + Unbox<float>(args->get_Item(AxisKey(i))));
    (*points3)[0] = start;
    (*points3)[1] = end;
    (*points3)[3] = start;
    (*points3)[4] = cachedTransform->get_eulerAngles();
    if (Flag("facealong"_s, false))
        args->set_Item("facepoint"_s, Box(end));
    SpeedRule(start, end);
    applyStep = int32_t(ApplyStep::OffsetMove);
}

void HashTween::StepOffsetMove()
{
    stepBefore = cachedTransform->get_position();
    const bool facing = args->ContainsKey("facepoint"_s);
    Vector3 angles{};
    if (facing)
    {
        angles = cachedTransform->get_eulerAngles();
        cachedTransform->set_eulerAngles((*points3)[4]);
    }
    (*points3)[2] = EaseVector((*points3)[0], (*points3)[1]);
    cachedTransform->Translate((*points3)[2] - (*points3)[3], QuellinEngine::Space(refSpace));
    (*points3)[3] = (*points3)[2];
    if (facing)
        cachedTransform->set_eulerAngles(angles);
    stepAfter = cachedTransform->get_position();
    HandOffPosition();
}

void HashTween::PrepareResize()
{
    points3 = scriptrt::Array<Vector3>::New(3);
    const Vector3 start = cachedTransform->get_localScale();
    Vector3 end = start;
    if (mode == "goal"_s)
    {
        if (args->ContainsKey("size"_s))
        {
            Ref<System::Object> size = args->get_Item("size"_s);
            if (IsTransform(size))
                end = AsTransform(size)->get_localScale();
            else if (IsExactly<Vector3>(size))
                end = Unbox<Vector3>(size);
        }
        else
            for (int i = 0; i < 3; ++i)
                if (args->ContainsKey(AxisKey(i)))
                    SetComponent(end, i, Unbox<float>(args->get_Item(AxisKey(i))));
    }
    else
    {
        const bool scale = mode == "relative"_s;
        if (args->ContainsKey("extent"_s))
        {
            const Vector3 by = Unbox<Vector3>(args->get_Item("extent"_s));
            end = scale ? Vector3::Scale(start, by) : start + by;
        }
        else
            for (int i = 0; i < 3; ++i)
                if (args->ContainsKey(AxisKey(i)))
                {
                    const float by = Unbox<float>(args->get_Item(AxisKey(i)));
                    SetComponent(end, i, scale ? AxisOf(start, i) * by : AxisOf(start, i) + by);
                }
    }
    (*points3)[0] = start;
    (*points3)[1] = end;
    SpeedRule(start, end);
    applyStep = int32_t(ApplyStep::Resize);
}

void HashTween::StepResize()
{
    (*points3)[2] = EaseVector((*points3)[0], (*points3)[1]);
    cachedTransform->set_localScale((*points3)[2]);
    if (progress == 1.0f)
        cachedTransform->set_localScale((*points3)[1]);
}

namespace
{
Vector3 NearestAngles(Vector3 start, Vector3 end)
{
    return Vector3{HashTween::WrapAngleLerp(start.x, end.x, 1.0f), HashTween::WrapAngleLerp(start.y, end.y, 1.0f),
                   HashTween::WrapAngleLerp(start.z, end.z, 1.0f)};
}
} // namespace

void HashTween::PrepareTurnGoal()
{
    points3 = scriptrt::Array<Vector3>::New(3);
    const Vector3 start = CurrentAngles();
    Vector3 end = start;
    if (args->ContainsKey("angles"_s))
    {
        Ref<System::Object> angles = args->get_Item("angles"_s);
        if (IsTransform(angles))
            end = AsTransform(angles)->get_eulerAngles();
        else if (IsExactly<Vector3>(angles))
            end = Unbox<Vector3>(angles);
    }
    else
        for (int i = 0; i < 3; ++i)
            if (args->ContainsKey(AxisKey(i)))
                SetComponent(end, i, Unbox<float>(args->get_Item(AxisKey(i))));
    end = NearestAngles(start, end);
    (*points3)[0] = start;
    (*points3)[1] = end;
    SpeedRule(start, end);
    applyStep = int32_t(ApplyStep::TurnGoal);
}

void HashTween::StepTurnGoal()
{
    stepBefore = cachedTransform->get_eulerAngles();
    (*points3)[2] = EaseVector((*points3)[0], (*points3)[1]);
    WriteAngles((*points3)[2]);
    if (progress == 1.0f)
        WriteAngles((*points3)[1]);
    stepAfter = cachedTransform->get_eulerAngles();
    HandOffRotation();
}

void HashTween::PrepareTurnOffset(float unit)
{
    points3 = scriptrt::Array<Vector3>::New(4);
    const Vector3 start = cachedTransform->get_eulerAngles();
    Vector3 end = start;
    if (args->ContainsKey("extent"_s))
        end = start + Unbox<Vector3>(args->get_Item("extent"_s)) * unit;
    else
        for (int i = 0; i < 3; ++i)
            if (args->ContainsKey(AxisKey(i)))
                SetComponent(end, i, AxisOf(start, i) + Unbox<float>(args->get_Item(AxisKey(i))) * unit);
    (*points3)[0] = start;
    (*points3)[1] = end;
    (*points3)[3] = start;
    SpeedRule(start, end);
    applyStep = int32_t(ApplyStep::TurnOffset);
}

void HashTween::StepTurnOffset()
{
    stepBefore = cachedTransform->get_eulerAngles();
    (*points3)[2] = EaseVector((*points3)[0], (*points3)[1]);
    cachedTransform->Rotate((*points3)[2] - (*points3)[3], QuellinEngine::Space(refSpace));
    (*points3)[3] = (*points3)[2];
    stepAfter = cachedTransform->get_eulerAngles();
    HandOffRotation();
}

void HashTween::PrepareFace()
{
    points3 = scriptrt::Array<Vector3>::New(3);
    const Vector3 start = CurrentAngles();
    if (!args->ContainsKey("facepoint"_s))
    {
        QuellinEngine::Debug::LogError("HashTween: a face tween needs a face point"_s);
        Retire();
        return;
    }
    Ref<System::Object> up = args->get_Item("upward"_s);
    const Vector3 upward = IsExactly<Vector3>(up) ? Unbox<Vector3>(up) : StandardValues::upward();
    Ref<System::Object> point = args->get_Item("facepoint"_s);
    if (IsTransform(point))
        cachedTransform->LookAt(AsTransform(point), upward);
    else if (IsExactly<Vector3>(point))
        cachedTransform->LookAt(Unbox<Vector3>(point), upward);
    Vector3 end = CurrentAngles();
    localCoords ? cachedTransform->set_localEulerAngles(start) : cachedTransform->set_eulerAngles(start);
    if (args->ContainsKey("lockaxis"_s))
    {
        Ref<String> axis = scriptrt::Cast<String>(args->get_Item("lockaxis"_s));
        for (int keep = 0; keep < 3; ++keep)
            if (axis == AxisKey(keep))
                for (int i = 0; i < 3; ++i)
                    if (i != keep)
                        SetComponent(end, i, AxisOf(start, i));
    }
    end = NearestAngles(start, end);
    (*points3)[0] = start;
    (*points3)[1] = end;
    SpeedRule(start, end);
    applyStep = int32_t(ApplyStep::Face);
}

void HashTween::StepFace()
{
    (*points3)[2] = EaseVector((*points3)[0], (*points3)[1]);
    WriteAngles((*points3)[2]);
}
// ---------------------------------------------------------------- jitter and kick

float HashTween::KickWave(float strength, float v)
{
    if (v == 0.0f || v == 1.0f)
        return 0.0f;
    return strength * std::pow(2.0f, -10.0f * v) * std::sin(v * kTwoPi / kElasticPeriod);
}

void HashTween::PrepareShake()
{
    const bool kick = kind == "kick"_s;
    points3 = scriptrt::Array<Vector3>::New(5);
    Vector3 strength{};
    if (args->ContainsKey("extent"_s))
        strength = Unbox<Vector3>(args->get_Item("extent"_s));
    else
        for (int i = 0; i < 3; ++i)
            if (args->ContainsKey(AxisKey(i)))
                SetComponent(strength, i, Unbox<float>(args->get_Item(AxisKey(i))));
    (*points3)[1] = strength;
    if (mode == "place"_s)
    {
        (*points3)[0] = kick ? cachedTransform->get_position() : CurrentPosition();
        (*points3)[4] = cachedTransform->get_eulerAngles();
        applyStep = int32_t(kick ? ApplyStep::KickPlace : ApplyStep::JitterPlace);
    }
    else if (mode == "size"_s)
    {
        (*points3)[0] = cachedTransform->get_localScale();
        applyStep = int32_t(kick ? ApplyStep::KickSize : ApplyStep::JitterSize);
    }
    else
    {
        (*points3)[0] = cachedTransform->get_eulerAngles();
        applyStep = int32_t(kick ? ApplyStep::KickAngles : ApplyStep::JitterAngles);
    }
}

void HashTween::StepJitter()
{
    const Vector3 strength = (*points3)[1];
    const float d = 1.0f - progress;
    Vector3 offset;
    offset.x = QuellinEngine::Random::Range(-strength.x * d, strength.x * d);
    offset.y = QuellinEngine::Random::Range(-strength.y * d, strength.y * d);
    offset.z = QuellinEngine::Random::Range(-strength.z * d, strength.z * d);
    (*points3)[2] = offset;
    switch (ApplyStep(applyStep))
    {
        case ApplyStep::JitterPlace:
            stepBefore = cachedTransform->get_position();
            WritePosition((*points3)[0] + offset);
            stepAfter = cachedTransform->get_position();
            HandOffPosition();
            break;
        case ApplyStep::JitterSize: cachedTransform->set_localScale((*points3)[0] + offset); break;
        default:
            stepBefore = cachedTransform->get_eulerAngles();
            cachedTransform->set_eulerAngles((*points3)[0]);
            cachedTransform->Rotate(offset, QuellinEngine::Space(refSpace));
            stepAfter = cachedTransform->get_eulerAngles();
            HandOffRotation();
            break;
    }
}

void HashTween::StepKick()
{
    const Vector3 strength = (*points3)[1];
    const Vector3 wave{KickWave(strength.x, progress), KickWave(strength.y, progress), KickWave(strength.z, progress)};
    (*points3)[2] = wave;
    switch (ApplyStep(applyStep))
    {
        case ApplyStep::KickPlace:
        {
            stepBefore = cachedTransform->get_position();
            const bool facing = args->ContainsKey("facepoint"_s);
            Vector3 angles{};
            if (facing)
            {
                angles = cachedTransform->get_eulerAngles();
                cachedTransform->set_eulerAngles((*points3)[4]);
            }
            cachedTransform->Translate(wave - (*points3)[3], QuellinEngine::Space(refSpace));
            (*points3)[3] = wave;
            if (facing)
                cachedTransform->set_eulerAngles(angles);
            stepAfter = cachedTransform->get_position();
            HandOffPosition();
            break;
        }
        case ApplyStep::KickAngles:
            stepBefore = cachedTransform->get_eulerAngles();
            cachedTransform->Rotate(wave - (*points3)[3], QuellinEngine::Space(refSpace));
            (*points3)[3] = wave;
            stepAfter = cachedTransform->get_eulerAngles();
            HandOffRotation();
            break;
        default: cachedTransform->set_localScale((*points3)[0] + wave); break;
    }
}

// ---------------------------------------------------------------- run control

void HashTween::PauseRun()
{
    // Only a wait still ahead is shortened; a running tween simply holds where it is.
    if (wait > 0.0f && !running)
    {
        wait -= QuellinEngine::Time::get_time() - waitStartedAt;
        StopCoroutine("RunWait"_s);
    }
    paused = true;
    set_enabled(false);
}

void HashTween::ResumeRun()
{
    set_enabled(true);
}

namespace
{
enum class Action
{
    Pause,
    Resume,
    Stop
};

bool KindMatches(Ref<String> kindText, Ref<String> prefix)
{
    if (!prefix.object())
        scriptrt::Throw(nullptr);
    // A prefix longer than the kind text matches nothing.
    Ref<String> lower = kindText->ToLower(), wanted = prefix->ToLower();
    return wanted->get_Length() <= lower->get_Length() && lower->Substring(0, wanted->get_Length()) == wanted;
}

Ref<String> KindText(Ref<String> kind, Ref<String> mode)
{
    return String::Concat(kind, mode);
}

void Act(Ref<HashTween> c, Action action)
{
    switch (action)
    {
        case Action::Pause: c->PauseRun(); break;
        case Action::Resume: c->ResumeRun(); break;
        case Action::Stop: c->Retire(); break;
    }
}

// One object: every tween, those matching a kind prefix, or those with a label.
void OnObject(Ref<GameObject> target, Action action, Ref<String> prefix, bool byPrefix, Ref<String> label, bool byLabel,
              bool withChildren)
{
    if (!target.object())
        scriptrt::Throw(nullptr);
    // Most objects asked (a shell that lands, a rig between flights) run no tween: one lookup
    // answers that without making the list of them.
    if (target->GetComponent<HashTween>().object() != nullptr)
    {
        auto tweens = target->GetComponents<HashTween>();
        for (int32_t i = 0; i < tweens->get_Length(); ++i)
        {
            Ref<HashTween> c = (*tweens)[i];
            if (byPrefix && !KindMatches(KindText(c->kind, c->mode), prefix))
                continue;
            if (byLabel && !(c->label == label))
                continue;
            Act(c, action);
        }
    }
    if (!withChildren)
        return;
    Ref<Transform> t = target->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        OnObject(t->GetChild(i)->get_gameObject(), action, prefix, byPrefix, label, byLabel, true);
}

// The hosts of every record, in registry order (repeats kept), taken before acting.
Ref<System::Collections::Generic::List<Ref<GameObject>>> Hosts()
{
    auto hosts = System::Collections::Generic::List<Ref<GameObject>>::New();
    Ref<HashTween::TableList> registry = HashTween::get_Registry();
    for (int32_t i = 0; i < registry->get_Count(); ++i)
        hosts->Add(scriptrt::Cast<GameObject>((*registry)[i]->get_Item("host"_s)));
    return hosts;
}

void OnRegistry(Action action, Ref<String> prefix, bool byPrefix, Ref<String> label, bool byLabel)
{
    auto hosts = Hosts();
    for (int32_t i = 0; i < hosts->get_Count(); ++i)
        if (Ref<GameObject> host = (*hosts)[i])
            OnObject(host, action, prefix, byPrefix, label, byLabel, false);
}
} // namespace

void HashTween::Pause(Ref<GameObject> target)
{
    OnObject(target, Action::Pause, nullptr, false, nullptr, false, false);
}
void HashTween::Pause(Ref<GameObject> target, bool withChildren)
{
    OnObject(target, Action::Pause, nullptr, false, nullptr, false, withChildren);
}
void HashTween::Pause(Ref<GameObject> target, Ref<String> kindPrefix)
{
    OnObject(target, Action::Pause, kindPrefix, true, nullptr, false, false);
}
void HashTween::Pause(Ref<GameObject> target, Ref<String> kindPrefix, bool withChildren)
{
    OnObject(target, Action::Pause, kindPrefix, true, nullptr, false, withChildren);
}
void HashTween::Pause(Ref<String> kindPrefix)
{
    OnRegistry(Action::Pause, kindPrefix, true, nullptr, false);
}
void HashTween::Pause()
{
    OnRegistry(Action::Pause, nullptr, false, nullptr, false);
}
void HashTween::Resume(Ref<GameObject> target)
{
    OnObject(target, Action::Resume, nullptr, false, nullptr, false, false);
}
void HashTween::Resume(Ref<GameObject> target, bool withChildren)
{
    OnObject(target, Action::Resume, nullptr, false, nullptr, false, withChildren);
}
void HashTween::Resume(Ref<GameObject> target, Ref<String> kindPrefix)
{
    OnObject(target, Action::Resume, kindPrefix, true, nullptr, false, false);
}
void HashTween::Resume(Ref<GameObject> target, Ref<String> kindPrefix, bool withChildren)
{
    OnObject(target, Action::Resume, kindPrefix, true, nullptr, false, withChildren);
}
void HashTween::Resume(Ref<String> kindPrefix)
{
    OnRegistry(Action::Resume, kindPrefix, true, nullptr, false);
}
void HashTween::Resume()
{
    OnRegistry(Action::Resume, nullptr, false, nullptr, false);
}
void HashTween::Stop(Ref<GameObject> target)
{
    OnObject(target, Action::Stop, nullptr, false, nullptr, false, false);
}
void HashTween::Stop(Ref<GameObject> target, bool withChildren)
{
    OnObject(target, Action::Stop, nullptr, false, nullptr, false, withChildren);
}
void HashTween::Stop(Ref<GameObject> target, Ref<String> kindPrefix)
{
    OnObject(target, Action::Stop, kindPrefix, true, nullptr, false, false);
}
void HashTween::Stop(Ref<GameObject> target, Ref<String> kindPrefix, bool withChildren)
{
    OnObject(target, Action::Stop, kindPrefix, true, nullptr, false, withChildren);
}
void HashTween::Stop(Ref<String> kindPrefix)
{
    OnRegistry(Action::Stop, kindPrefix, true, nullptr, false);
}
void HashTween::Stop()
{
    OnRegistry(Action::Stop, nullptr, false, nullptr, false);
    S().registry->Clear();
}
void HashTween::StopNamed(Ref<GameObject> target, Ref<String> label)
{
    OnObject(target, Action::Stop, nullptr, false, label, true, false);
}
void HashTween::StopNamed(Ref<GameObject> target, Ref<String> label, bool withChildren)
{
    OnObject(target, Action::Stop, nullptr, false, label, true, withChildren);
}
void HashTween::StopNamed(Ref<String> label)
{
    OnRegistry(Action::Stop, nullptr, false, label, true);
}

int32_t HashTween::Count()
{
    return S().registry->get_Count();
}

int32_t HashTween::Count(Ref<String> kindPrefix)
{
    int32_t n = 0;
    Ref<TableList> registry = S().registry;
    for (int32_t i = 0; i < registry->get_Count(); ++i)
    {
        Ref<Table> t = (*registry)[i];
        if (KindMatches(
                KindText(scriptrt::Cast<String>(t->get_Item("kind"_s)), scriptrt::Cast<String>(t->get_Item("mode"_s))),
                kindPrefix))
            ++n;
    }
    return n;
}

int32_t HashTween::Count(Ref<GameObject> target)
{
    if (!target.object())
        scriptrt::Throw(nullptr);
    return target->GetComponents<HashTween>()->get_Length();
}

int32_t HashTween::Count(Ref<GameObject> target, Ref<String> kindPrefix)
{
    if (!target.object())
        scriptrt::Throw(nullptr);
    auto tweens = target->GetComponents<HashTween>();
    int32_t n = 0;
    for (int32_t i = 0; i < tweens->get_Length(); ++i)
        if (KindMatches(KindText((*tweens)[i]->kind, (*tweens)[i]->mode), kindPrefix))
            ++n;
    return n;
}

// ---------------------------------------------------------------- follow functions

float HashTween::FollowScalar(float current, float target, float rate)
{
    return ((target - current) * rate) * QuellinEngine::Time::get_deltaTime() + current;
}

Vector2 HashTween::FollowPair(Vector2 current, Vector2 target, float rate)
{
    return ((target - current) * rate) * QuellinEngine::Time::get_deltaTime() + current;
}

Vector3 HashTween::FollowTriple(Vector3 current, Vector3 target, float rate)
{
    return ((target - current) * rate) * QuellinEngine::Time::get_deltaTime() + current;
}

namespace
{
float SmoothingTime(Ref<HashTween::Table> table)
{
    return table->ContainsKey("duration"_s)
               ? Unbox<float>(table->get_Item("duration"_s)) * HashTween::StandardValues::followFraction
               : HashTween::StandardValues::followTime;
}

Vector3 Smooth(Vector3 from, Vector3 to, float time, bool angles)
{
    Vector3 out;
    for (int i = 0; i < 3; ++i)
    {
        float velocity = 0.0f;
        SetComponent(out, i,
                     angles ? QuellinEngine::Mathf::SmoothDampAngle(AxisOf(from, i), AxisOf(to, i), velocity, time)
                            : QuellinEngine::Mathf::SmoothDamp(AxisOf(from, i), AxisOf(to, i), velocity, time));
    }
    return out;
}

// The target of a follow: a Transform (exactly) or a Vector3 under `key`, else the axis keys.
Vector3 FollowTarget(Ref<HashTween::Table> table, Ref<String> key, Vector3 target,
                     Vector3 (*fromTransform)(Ref<Transform>), bool axes)
{
    if (table->ContainsKey(key))
    {
        Ref<System::Object> value = table->get_Item(key);
        if (IsTransform(value))
            return fromTransform(AsTransform(value));
        if (IsExactly<Vector3>(value))
            return Unbox<Vector3>(value);
        return target;
    }
    if (axes)
        for (int i = 0; i < 3; ++i)
            if (table->ContainsKey(AxisKey(i)))
                SetComponent(target, i, Unbox<float>(table->get_Item(AxisKey(i))));
    return target;
}
} // namespace

void HashTween::FollowAngles(Ref<GameObject> target, Ref<Table> table)
{
    NormalizeArgs(table);
    Ref<Transform> t = target->get_transform();
    const bool local = LocalCoordsOf(table);
    const Vector3 start = local ? t->get_localEulerAngles() : t->get_eulerAngles();
    const Vector3 goal = FollowTarget(
        table, "angles"_s, Vector3{0.0f, 0.0f, 0.0f}, [](Ref<Transform> x) { return x->get_eulerAngles(); }, false);
    const Vector3 result = Smooth(start, goal, SmoothingTime(table), true);
    local ? t->set_localEulerAngles(result) : t->set_eulerAngles(result);
}

void HashTween::FollowSize(Ref<GameObject> target, Ref<Table> table)
{
    NormalizeArgs(table);
    Ref<Transform> t = target->get_transform();
    const Vector3 start = t->get_localScale();
    const Vector3 goal = FollowTarget(
        table, "size"_s, start, [](Ref<Transform> x) { return x->get_localScale(); }, true);
    t->set_localScale(Smooth(start, goal, SmoothingTime(table), false));
}

void HashTween::FollowPlace(Ref<GameObject> target, Ref<Table> table)
{
    NormalizeArgs(table);
    Ref<Transform> t = target->get_transform();
    const bool local = LocalCoordsOf(table);
    const Vector3 start = local ? t->get_localPosition() : t->get_position();
    const Vector3 goal = FollowTarget(
        table, "place"_s, start, [](Ref<Transform> x) { return x->get_position(); }, true);
    const Vector3 result = Smooth(start, goal, SmoothingTime(table), false);
    if (table->ContainsKey("facealong"_s) && Unbox<bool>(table->get_Item("facealong"_s)))
        table->set_Item("facepoint"_s, Box(result));
    if (table->ContainsKey("facepoint"_s))
        FollowFace(target, table);
    local ? t->set_localPosition(result) : t->set_position(result);
}

void HashTween::FollowFace(Ref<GameObject> target, Ref<Table> table)
{
    NormalizeArgs(table);
    float time = StandardValues::followTime;
    if (table->ContainsKey("faceduration"_s))
        time = Unbox<float>(table->get_Item("faceduration"_s)) * StandardValues::followFraction;
    else if (table->ContainsKey("duration"_s))
        time = (Unbox<float>(table->get_Item("duration"_s)) * 0.15f) * StandardValues::followFraction;
    Ref<Transform> t = target->get_transform();
    const Vector3 start = t->get_eulerAngles();
    if (!table->ContainsKey("facepoint"_s))
    {
        QuellinEngine::Debug::LogError("HashTween.FollowFace: a face point is required"_s);
        return;
    }
    Ref<System::Object> up = table->get_Item("upward"_s);
    const Vector3 upward = IsExactly<Vector3>(up) ? Unbox<Vector3>(up) : StandardValues::upward();
    Ref<System::Object> point = table->get_Item("facepoint"_s);
    if (IsTransform(point))
        t->LookAt(AsTransform(point), upward);
    else if (IsExactly<Vector3>(point))
        t->LookAt(Unbox<Vector3>(point), upward);
    const Vector3 goal = t->get_eulerAngles();
    t->set_eulerAngles(start);
    t->set_eulerAngles(Smooth(start, goal, time, true));
    if (table->ContainsKey("lockaxis"_s))
    {
        Ref<String> axis = scriptrt::Cast<String>(table->get_Item("lockaxis"_s));
        Vector3 now = t->get_eulerAngles();
        for (int keep = 0; keep < 3; ++keep)
            if (axis == AxisKey(keep))
                for (int i = 0; i < 3; ++i)
                    if (i != keep)
                        SetComponent(now, i, AxisOf(start, i));
        t->set_eulerAngles(now);
    }
}

void HashTween::FollowAngles(Ref<GameObject> target, Vector3 angles, float duration)
{
    FollowAngles(target, Pair("angles"_s, angles, duration));
}
void HashTween::FollowSize(Ref<GameObject> target, Vector3 size, float duration)
{
    FollowSize(target, Pair("size"_s, size, duration));
}
void HashTween::FollowPlace(Ref<GameObject> target, Vector3 place, float duration)
{
    FollowPlace(target, Pair("place"_s, place, duration));
}
void HashTween::FollowFace(Ref<GameObject> target, Vector3 facepoint, float duration)
{
    FollowFace(target, Pair("facepoint"_s, facepoint, duration));
}

void HashTween::LateUpdate()
{
    if (running && args->ContainsKey("facepoint"_s) &&
        (kind == "translate"_s || kind == "jitter"_s || kind == "kick"_s))
        FollowFace(get_gameObject(), args);
}

// ---------------------------------------------------------------- path splines

Ref<scriptrt::Array<Vector3>> HashTween::BuildSplinePoints(Ref<scriptrt::Array<Vector3>> path)
{
    const int32_t n = path->get_Length();
    auto c = scriptrt::Array<Vector3>::New(n + 2);
    for (int32_t i = 0; i < n; ++i)
        (*c)[i + 1] = (*path)[i];
    (*c)[0] = (*c)[1] + ((*c)[1] - (*c)[2]);
    (*c)[n + 1] = (*c)[n] + ((*c)[n] - (*c)[n - 1]);
    if ((*c)[1] == (*c)[n])
    {
        // A closed path leaves and arrives with the same tangent.
        (*c)[0] = (*c)[n - 1];
        (*c)[n + 1] = (*c)[2];
    }
    return c;
}

Vector3 HashTween::EvaluateSpline(Ref<scriptrt::Array<Vector3>> c, float t)
{
    const int32_t sections = c->get_Length() - 3;
    const float scaled = t * float(sections);
    const int32_t k = std::min(QuellinEngine::Mathf::FloorToInt(scaled), sections - 1);
    const float u = scaled - float(k);
    const Vector3 a = (*c)[k], b = (*c)[k + 1], cc = (*c)[k + 2], d = (*c)[k + 3];
    const Vector3 cubic = (-a + 3.0f * b - 3.0f * cc + d) * (u * (u * u));
    const Vector3 quadratic = (2.0f * a - 5.0f * b + 4.0f * cc - d) * (u * u);
    return (cubic + quadratic + (-a + cc) * u + 2.0f * b) * 0.5f;
}

namespace
{
Ref<scriptrt::Array<Vector3>> PositionsOf(Ref<scriptrt::Array<Ref<Transform>>> path)
{
    auto points = scriptrt::Array<Vector3>::New(path->get_Length());
    for (int32_t i = 0; i < path->get_Length(); ++i)
        (*points)[i] = (*path)[i]->get_position();
    return points;
}
} // namespace

float HashTween::MeasurePath(Ref<scriptrt::Array<Vector3>> path)
{
    Ref<scriptrt::Array<Vector3>> c = BuildSplinePoints(path);
    const int32_t samples = path->get_Length() * 20;
    Vector3 prev = EvaluateSpline(c, 0.0f);
    float length = 0.0f;
    for (int32_t i = 1; i <= samples; ++i)
    {
        const Vector3 cur = EvaluateSpline(c, float(i) / float(samples));
        length += Vector3::Distance(prev, cur);
        prev = cur;
    }
    return length;
}

float HashTween::MeasurePath(Ref<scriptrt::Array<Ref<Transform>>> path)
{
    return MeasurePath(PositionsOf(path));
}

Vector3 HashTween::PathPointAt(Ref<scriptrt::Array<Vector3>> path, float fraction)
{
    return EvaluateSpline(BuildSplinePoints(path), fraction);
}

Vector3 HashTween::PathPointAt(Ref<scriptrt::Array<Ref<Transform>>> path, float fraction)
{
    return PathPointAt(PositionsOf(path), fraction);
}

void HashTween::PlaceOnPath(Ref<Transform> target, Ref<scriptrt::Array<Vector3>> path, float fraction)
{
    const Vector3 p = PathPointAt(path, fraction);
    target->set_position(p);
}

void HashTween::PlaceOnPath(Ref<GameObject> target, Ref<scriptrt::Array<Vector3>> path, float fraction)
{
    if (!target.object())
        scriptrt::Throw(nullptr);
    PlaceOnPath(target->get_transform(), path, fraction);
}

void HashTween::PlaceOnPath(Ref<Transform> target, Ref<scriptrt::Array<Ref<Transform>>> path, float fraction)
{
    PlaceOnPath(target, PositionsOf(path), fraction);
}

void HashTween::PlaceOnPath(Ref<GameObject> target, Ref<scriptrt::Array<Ref<Transform>>> path, float fraction)
{
    PlaceOnPath(target, PositionsOf(path), fraction);
}

Ref<HashTween::RouteSpline> HashTween::RouteSpline::Make(Ref<scriptrt::Array<Vector3>> controlPoints)
{
    Ref<RouteSpline> spline = New();
    spline->points = scriptrt::Array<Vector3>::New(controlPoints->get_Length());
    for (int32_t i = 0; i < controlPoints->get_Length(); ++i)
        (*spline->points)[i] = (*controlPoints)[i];
    return spline;
}

Vector3 HashTween::RouteSpline::PointAt(float t)
{
    return EvaluateSpline(points, t);
}

void HashTween::PrepareRouteMove()
{
    Ref<System::Object> value = args->get_Item("route"_s);
    Ref<scriptrt::Array<Vector3>> route;
    if (auto transforms = scriptrt::As<scriptrt::Array<Ref<Transform>>>(value))
        route = PositionsOf(transforms);
    else
    {
        auto given = scriptrt::Cast<scriptrt::Array<Vector3>>(value);
        route = scriptrt::Array<Vector3>::New(given->get_Length());
        for (int32_t i = 0; i < given->get_Length(); ++i)
            (*route)[i] = (*given)[i];
    }
    if (route->get_Length() == 1)
    {
        QuellinEngine::Debug::LogError("HashTween: a route needs at least two points"_s);
        Retire();
        return;
    }
    const Vector3 current = CurrentPosition();
    if (current != (*route)[0] && Flag("joinroute"_s, true))
    {
        auto joined = scriptrt::Array<Vector3>::New(route->get_Length() + 1);
        (*joined)[0] = current;
        for (int32_t i = 0; i < route->get_Length(); ++i)
            (*joined)[i + 1] = (*route)[i];
        route = joined;
    }
    points3 = BuildSplinePoints(route);
    routeSpline = RouteSpline::Make(points3);
    if (args->ContainsKey("rate"_s))
        duration = std::fabs(MeasurePath(points3)) / Unbox<float>(args->get_Item("rate"_s));
    applyStep = int32_t(ApplyStep::RouteMove);
}

void HashTween::StepRouteMove()
{
    stepBefore = cachedTransform->get_position();
    const float t = Ease(0.0f, 1.0f, progress);
    WritePosition(routeSpline->PointAt(QuellinEngine::Mathf::Clamp(t, 0.0f, 1.0f)));
    if (Flag("facealong"_s, false))
    {
        const float ahead = Seconds("faceahead"_s, StandardValues::faceAhead);
        const float t2 = Ease(0.0f, 1.0f, std::min(1.0f, progress + ahead));
        args->set_Item("facepoint"_s, Box(routeSpline->PointAt(QuellinEngine::Mathf::Clamp(t2, 0.0f, 1.0f))));
    }
    stepAfter = cachedTransform->get_position();
    HandOffPosition();
}
} // namespace Game

SCRIPT_REFLECT(Game::HashTween::RouteSpline, "", SCRIPT_PRIVATE_FIELD(points), SCRIPT_NESTED_IN(Game::HashTween));
SCRIPT_REFLECT(Game::HashTween, "Game", SCRIPT_FIELD(uid), SCRIPT_FIELD(kind), SCRIPT_FIELD(mode),
               SCRIPT_FIELD(curveKind), SCRIPT_FIELD(duration), SCRIPT_FIELD(wait), SCRIPT_FIELD(repeatMode),
               SCRIPT_FIELD(running), SCRIPT_FIELD(paused), SCRIPT_FIELD(label), SCRIPT_FIELD(elapsed),
               SCRIPT_FIELD(progress), SCRIPT_FIELD(waitStartedAt), SCRIPT_FIELD(localCoords), SCRIPT_FIELD(restarted),
               SCRIPT_FIELD(backward), SCRIPT_FIELD(pausedDuringWait), SCRIPT_FIELD(bodyDriven), SCRIPT_FIELD(args),
               SCRIPT_FIELD(refSpace), SCRIPT_FIELD(applyStep), SCRIPT_FIELD(soundSource), SCRIPT_FIELD(points3),
               SCRIPT_FIELD(points2), SCRIPT_FIELD(tints), SCRIPT_FIELD(areas), SCRIPT_FIELD(routeSpline),
               SCRIPT_FIELD(stepBefore), SCRIPT_FIELD(stepAfter), SCRIPT_FIELD(tintSlot), SCRIPT_FIELD(lastRealtime),
               SCRIPT_FIELD(realtime), SCRIPT_FIELD(cachedTransform), SCRIPT_METHOD(RunWait), SCRIPT_METHOD(RunRestart),
               SCRIPT_METHOD(RestartWait), SCRIPT_METHOD(ReadArgs), SCRIPT_METHOD(BeginRun), SCRIPT_METHOD(Retire));
