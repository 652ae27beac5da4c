#pragma once
// CameraPathControlPoint: one point of a camera path, a component on the path's own game object.
// It stores its position and its two Bezier handles in the path object's unrotated frame, so
// moving or turning the path's object carries the whole path; scale is never applied. The path
// writes the names, index and percentages into it whenever it recalculates.
//
//     Ref<CameraPathControlPoint> p = path->AddPoint(Vector3{10, 0, 0});
//     p->set_forwardHandleWorld(Vector3{15, 0, 0});   // the backward handle mirrors it at (5, 0, 0)
//     Vector3 w = p->get_worldPosition();              // R * position + T of the path's object
//
// None of its operations notifies the path: an editor of points calls the path's RebuildSamples.
// CameraPathColours holds the default drawing colours the path copies when it is created.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class CameraPathColours : public System::Object
{
    SCRIPT_CLASS(CameraPathColours, System::Object);

public:
    static constexpr int32_t kSlotCount = 9;
    struct Statics
    {
        QuellinEngine::Color colours[kSlotCount];
        Statics();
    };
    static Statics& S();
    // The colour of a slot 0-8; another slot gives opaque black.
    static QuellinEngine::Color Get(int32_t slot);
};

class CameraPathControlPoint : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CameraPathControlPoint, QuellinEngine::CodeBehaviour);

public:
    using Vector3 = QuellinEngine::Vector3;
    using Quaternion = QuellinEngine::Quaternion;

    // ---- Fields, in declaration order ----
    Ref<System::String> givenName;
    Ref<System::String> customName;
    Ref<System::String> fullName;
    Vector3 position;       // relative to the path origin, unrotated frame
    bool splitHandles;      // false: the backward handle mirrors the forward one
    Vector3 forwardOffset;  // relative to position
    Vector3 backwardOffset; // relative to position; read only while split
    Vector3 normal;
    int32_t index;
    float percentage;
    float normalisedPercentage;

    void ctor();

    // ---- Frames (R and T: the world rotation and position of the path's object) ----
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Vector3 get_worldPosition();
    void set_worldPosition(Vector3 value);
    Vector3 ToWorld(Vector3 stored);
    Vector3 ToStored(Vector3 world);

    // ---- Handles ----
    Vector3 get_forwardHandle();
    void set_forwardHandle(Vector3 value);
    Vector3 get_forwardHandleWorld();
    void set_forwardHandleWorld(Vector3 value);
    Vector3 get_forwardHandleOffset();
    void set_forwardHandleOffset(Vector3 value);
    Vector3 get_backwardHandle();
    void set_backwardHandle(Vector3 value);
    Vector3 get_backwardHandleWorld();
    void set_backwardHandleWorld(Vector3 value);
    // The stored backward offset in effect: `backwardOffset` when split, else the mirror.
    Vector3 EffectiveBackwardOffset() const { return splitHandles ? backwardOffset : forwardOffset * -1.0f; }

    bool get_splitHandles() const { return splitHandles; }
    // A change of either direction first resets the backward handle to the mirror.
    void set_splitHandles(bool value);
    Vector3 get_normal() const { return normal; }
    // A zero vector is ignored; anything else is stored normalised.
    void set_normal(Vector3 value);
    Ref<System::String> get_displayName();

    // Gives `target` this point's custom name, index, percentages, world position and handles.
    void CopyTo(Ref<CameraPathControlPoint> target);

    // The world rotation and position of the carrying object, read once for several conversions.
    void Frame(Quaternion& rotation, Vector3& origin);
};
} // namespace Game
