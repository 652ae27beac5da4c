#pragma once
// AirplanePath: moves one transform (the `mover`) along a chain of waypoint objects
// (AirplanePathNode) at a constant speed. Each pair of neighbouring nodes is joined by a cubic
// Bezier segment whose handles come from the nodes' tangents (RecalculateTangents derives them);
// the mover turns along its velocity and banks into the turns.
//
//     Ref<AirplanePath> path = pathObject->AddComponent<AirplanePath>();
//     path->playOnStart = false;
//     path->AddNode(); path->AddNode(); path->AddNode();      // nodes "Node1".. under "Nodes"
//     path->mover = plane->get_transform();
//     path->RecalculateTangents();
//     path->StartAt(0);                                      // moves on every Update
//
// `loopMode` 0 runs from the first node to the last and stops (hiding the mover when
// `deactivateAtEnd`); 1 cycles through every node for ever. Speeds are world units per second,
// angles degrees. A frame that crosses segment ends carries the distance left over into the next
// segment. Main thread only; the `Finished` event may be subscribed from any thread.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Delegate.h"

namespace Game
{
using scriptrt::Ref;
class AirplanePath;

// What a path reports when its mover stops.
class AirplanePathEventArgs : public System::Object
{
    SCRIPT_CLASS(AirplanePathEventArgs, System::Object);

public:
    bool moverHidden;
    QuellinEngine::Vector3 finalVelocity;
    float finalRoll; // degrees

    void ctor(bool hidden, QuellinEngine::Vector3 velocity, float roll)
    {
        moverHidden = hidden;
        finalVelocity = velocity;
        finalRoll = roll;
    }
};

SCRIPT_DELEGATE(AirplanePathFinishedHandler, "Game", void(Ref<System::Object>, Ref<AirplanePathEventArgs>));

// Which axes the automatic tangent's sideways normal is taken from.
class AirplanePathAxisOption : public System::Object
{
    SCRIPT_CLASS(AirplanePathAxisOption, System::Object);

public:
    bool useYForNormal;
    void ctor() {}
};

// One waypoint; its transform's world position is the point the curve passes through.
class AirplanePathNode : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AirplanePathNode, QuellinEngine::CodeBehaviour);

public:
    float tangentScale;                                    // length factor of both tangents
    float yaw;                                             // degrees about world y applied to the automatic tangent
    Ref<scriptrt::Array<QuellinEngine::Vector3>> tangents; // [in, out]; null until computed
    Ref<AirplanePath> path;

    void ctor() { tangentScale = 1.0f; }
    QuellinEngine::Vector3 GetPosition();
    // Position plus tangent `index` (0 in, 1 out); the position alone before tangents exist.
    QuellinEngine::Vector3 GetHandle(int32_t index);
    void OnDestroy();
};

class AirplanePath : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AirplanePath, QuellinEngine::CodeBehaviour);

public:
    using Vector3 = QuellinEngine::Vector3;
    static constexpr int32_t kOpen = 0;
    static constexpr int32_t kLoop = 1;

    int32_t loopMode;
    bool playOnStart;
    bool deactivateAtEnd;
    bool destroyAtEnd;
    bool followMovingNodes;
    bool drawGizmos; // kept for the editor; nothing is drawn at run time
    float speed;     // world units per second along the curve
    float bankFactor;
    Ref<QuellinEngine::Transform> mover;
    Ref<scriptrt::Array<Ref<AirplanePathNode>>> nodes;
    Ref<AirplanePathAxisOption> axisOption;
    Ref<AirplanePathFinishedHandler> Finished;
    float smoothedCurvature;
    float segmentT; // 0..1 within the current segment
    bool isMoving;
    int32_t segmentIndex;
    Vector3 velocity;
    float bankOffset; // degrees added to the computed bank
    float bankAngle;  // degrees
    Vector3 p0, p1, p2, p3;
    Vector3 lastPathPosition, lastPathVelocity;
    Ref<QuellinEngine::GameObject> nodeContainer;
    Ref<QuellinEngine::Transform> lastAddedNode;

    // The node objects' name prefix ("Node1", "Node2" ...) and their container's name.
    static Ref<System::String> NodePrefix();
    static Ref<System::String> ContainerName();

    void ctor();
    void Start();
    void Update();
    // One frame of motion over `deltaTime` seconds (what Update does with the frame time).
    void Advance(float deltaTime);

    void StartAt(int32_t index);
    void StartAtFirst() { StartAt(0); }
    void Stop() { StopMoving(deactivateAtEnd); }
    void StopMoving(bool hide);

    bool get_isMoving() { return isMoving; }
    void set_isMoving(bool v) { isMoving = v; }
    int32_t get_segmentIndex() { return segmentIndex; }
    void set_segmentIndex(int32_t v) { segmentIndex = v; }
    Vector3 get_velocity() { return velocity; }
    void set_velocity(Vector3 v) { velocity = v; }
    float get_bankOffset() { return bankOffset; }
    void set_bankOffset(float v) { bankOffset = v; }
    float get_bankAngle() { return bankAngle; }
    void set_bankAngle(float v) { bankAngle = v; }
    void add_Finished(Ref<AirplanePathFinishedHandler> handler);
    void remove_Finished(Ref<AirplanePathFinishedHandler> handler);

    // The current segment's curve at t (0..1), its first and its second derivative.
    Vector3 Point(float t);
    Vector3 Tangent(float t);
    Vector3 SecondDerivative(float t);
    // The smooth tangent at C between its neighbours A and B.
    Vector3 AutoTangent(Vector3 previous, Vector3 next, Vector3 own);

    // ---- Editing ----
    void RecalculateTangents();
    void AddNode();
    void RemoveNode(Ref<AirplanePathNode> node);
    void RemoveMissingNodes();
    void EnsureNodeContainer();
    Ref<scriptrt::Array<Ref<QuellinEngine::Object>>> GetEditableObjects();
    bool IsFirstNode(Ref<QuellinEngine::Object> object);
    bool IsLastNode(Ref<QuellinEngine::Object> object);

    int32_t NodeCount() { return nodes == nullptr ? 0 : nodes->get_Length(); }

private:
    // Loads P0..P3 of segment `index`, ending at node `end`.
    void LoadSegment(int32_t index, int32_t end);
    void FailAndDisable();
    void Renumber(Ref<scriptrt::Array<Ref<AirplanePathNode>>> kept);
};
} // namespace Game
