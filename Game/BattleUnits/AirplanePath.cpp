#include "Game/BattleUnits/AirplanePath.h"

#include <cmath>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using System::String;
using NodeArray = scriptrt::Array<Ref<AirplanePathNode>>;

namespace
{
// Radians to degrees as the bank formula has always used it.
constexpr float kDegrees = 57.29578f;
// Stands in for 1 / frame time in a frame of zero length.
constexpr float kTinyRate = 2.9387359e-39f;

bool Present(const Ref<AirplanePathNode>& node)
{
    return node != nullptr;
}
} // namespace

// ---- Node ----

Vector3 AirplanePathNode::GetPosition()
{
    return get_transform()->get_position();
}

Vector3 AirplanePathNode::GetHandle(int32_t index)
{
    const Vector3 at = GetPosition();
    if (tangents == nullptr || index < 0 || index >= tangents->get_Length())
        return at;
    return at + (*tangents)[index];
}

void AirplanePathNode::OnDestroy()
{
    if (path != nullptr)
        path->RemoveNode(this);
}

// ---- Path ----

Ref<String> AirplanePath::NodePrefix()
{
    return "Node"_s;
}

Ref<String> AirplanePath::ContainerName()
{
    return "Nodes"_s;
}

void AirplanePath::ctor()
{
    loopMode = kLoop;
    playOnStart = true;
    deactivateAtEnd = true;
    drawGizmos = true;
    speed = 100.0f;
    bankFactor = 2.5f;
    nodes = NodeArray::New(0);
    axisOption = AirplanePathAxisOption::New();
}

void AirplanePath::Start()
{
    RecalculateTangents();
    if (playOnStart)
        StartAt(0);
}

void AirplanePath::add_Finished(Ref<AirplanePathFinishedHandler> handler)
{
    scriptrt::EventAdd(Finished, handler);
}

void AirplanePath::remove_Finished(Ref<AirplanePathFinishedHandler> handler)
{
    scriptrt::EventRemove(Finished, handler);
}

Vector3 AirplanePath::Point(float t)
{
    const float u = 1.0f - t;
    return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

Vector3 AirplanePath::Tangent(float t)
{
    const float u = 1.0f - t;
    return -3.0f * u * u * p0 + (9.0f * t * t - 12.0f * t + 3.0f) * p1 + (6.0f * t - 9.0f * t * t) * p2 +
           3.0f * t * t * p3;
}

Vector3 AirplanePath::SecondDerivative(float t)
{
    const float u = 1.0f - t;
    return 6.0f * u * p0 + (18.0f * t - 12.0f) * p1 + (6.0f - 18.0f * t) * p2 + 6.0f * t * p3;
}

Vector3 AirplanePath::AutoTangent(Vector3 previous, Vector3 next, Vector3 own)
{
    const Vector3 d = (next - previous) * 0.5f;
    const Vector3 m = (next + previous) * 0.5f;
    const Vector3 e = own - m;
    const bool useY = axisOption != nullptr && axisOption->useYForNormal;
    Vector3 v = useY ? Vector3{-e.y, 0, e.x} : Vector3{-e.z, 0, e.x};
    if (Vector3::Dot(d, v) < 0)
        v = -v;
    const Vector3 t = v * 0.5f + d * 0.5f;
    return Vector3{t.x, d.y, t.z};
}

void AirplanePath::RecalculateTangents()
{
    const int32_t count = NodeCount();
    for (int32_t i = 0; i < count; ++i)
        if (!Present((*nodes)[i]))
        {
            RemoveMissingNodes();
            break;
        }
    const int32_t n = NodeCount();
    if (n < 2)
        return;
    auto pos = [&](int32_t j) { return (*nodes)[j]->GetPosition(); };
    auto set = [&](int32_t j, Vector3 in, Vector3 out) {
        auto pair = scriptrt::Array<Vector3>::New(2);
        (*pair)[0] = in;
        (*pair)[1] = out;
        (*nodes)[j]->tangents = pair;
    };
    auto inner = [&](int32_t j, int32_t prev, int32_t next) {
        const Ref<AirplanePathNode>& node = (*nodes)[j];
        const Vector3 d = Quaternion::Euler(0, node->yaw, 0) * AutoTangent(pos(prev), pos(next), pos(j));
        set(j, -d * node->tangentScale, d * node->tangentScale);
    };
    if (loopMode == kLoop)
    {
        for (int32_t j = 0; j < n; ++j)
            inner(j, j == 0 ? n - 1 : j - 1, j == n - 1 ? 0 : j + 1);
    }
    else if (loopMode == kOpen)
    {
        if (n == 2)
        {
            set(0, Vector3::get_zero(), (pos(1) - pos(0)) * 0.5f);
            set(1, (pos(0) - pos(1)) * 0.5f, Vector3::get_zero());
            return;
        }
        for (int32_t j = 1; j <= n - 2; ++j)
            inner(j, j - 1, j + 1);
        const Ref<AirplanePathNode>& first = (*nodes)[0];
        const Vector3 d0 = Quaternion::Euler(0, first->yaw, 0) * ((*nodes)[1]->GetHandle(0) - pos(0)) * 0.5f;
        set(0, Vector3::get_zero(), d0 * first->tangentScale);
        const Ref<AirplanePathNode>& last = (*nodes)[n - 1];
        const Vector3 d1 = Quaternion::Euler(0, last->yaw, 0) * ((*nodes)[n - 2]->GetHandle(1) - pos(n - 1)) * 0.5f;
        set(n - 1, d1 * last->tangentScale, Vector3::get_zero());
    }
}

void AirplanePath::LoadSegment(int32_t index, int32_t end)
{
    const Ref<AirplanePathNode>& a = (*nodes)[index];
    const Ref<AirplanePathNode>& b = (*nodes)[end];
    p0 = a->GetPosition();
    p1 = a->GetHandle(1);
    p2 = b->GetHandle(0);
    p3 = b->GetPosition();
}

void AirplanePath::StartAt(int32_t index)
{
    Ref<GameObject> self = get_gameObject();
    const int32_t n = NodeCount();
    if (n < 2)
    {
        QuellinEngine::Debug::LogError(
            String::Concat("Airplane path "_s, self->get_name(), " needs at least two nodes to start"_s), self);
        return;
    }
    if (loopMode == kOpen && index == n - 1)
    {
        QuellinEngine::Debug::Log(
            String::Concat("Airplane path "_s, self->get_name(), " cannot start at its last node"_s), self);
        return;
    }
    if (index < 0 || index >= n)
    {
        QuellinEngine::Debug::LogError(String::Concat("Airplane path "_s, self->get_name(), " has no node "_s + index),
                                       self);
        return;
    }
    if (loopMode == kLoop && n <= 2)
    {
        QuellinEngine::Debug::Log(String::Concat("Airplane path "_s, self->get_name(), " needs three nodes to loop"_s),
                                  self);
        return;
    }
    if (mover == nullptr)
    {
        QuellinEngine::Debug::Log(String::Concat("Airplane path "_s, self->get_name(), " has no mover"_s), self);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        if (!Present((*nodes)[i]))
        {
            RecalculateTangents();
            if (NodeCount() < 2)
                return;
            break;
        }
    index = std::min(index, NodeCount() - 1);
    if ((*nodes)[index]->tangents == nullptr)
        RecalculateTangents();
    mover->set_position((*nodes)[index]->GetPosition());
    mover->get_gameObject()->SetActive(true);
    segmentT = 0;
    segmentIndex = index;
    // A loop started at its last node runs the closing segment first.
    LoadSegment(index, index + 1 < NodeCount() ? index + 1 : 0);
    isMoving = true;
}

void AirplanePath::StopMoving(bool hide)
{
    isMoving = false;
    if (hide && mover != nullptr)
        mover->get_gameObject()->SetActive(false);
    if (Ref<AirplanePathFinishedHandler> handlers = Finished)
        handlers->Invoke(Ref<System::Object>(this), AirplanePathEventArgs::New(hide, velocity, bankAngle + bankOffset));
    if (hide && destroyAtEnd)
        QuellinEngine::Object::Destroy(get_gameObject());
}

void AirplanePath::FailAndDisable()
{
    Ref<GameObject> self = get_gameObject();
    QuellinEngine::Debug::LogError(
        String::Concat("Airplane path "_s, self->get_name(), " stopped: its curve has no direction"_s), self);
    isMoving = false;
    set_enabled(false);
}

void AirplanePath::Update()
{
    Advance(QuellinEngine::Time::get_deltaTime());
}

void AirplanePath::Advance(float dt)
{
    if (!isMoving)
        return;
    const int32_t n = NodeCount();
    if (mover == nullptr || n < 2 || segmentIndex < 0 || segmentIndex >= n)
    {
        FailAndDisable();
        return;
    }
    Vector3 d = Tangent(segmentT);
    float m = d.get_magnitude();
    if (!(m > 0) || !std::isfinite(m))
    {
        FailAndDisable();
        return;
    }
    float g = speed / m;
    segmentT += g * dt;
    if (followMovingNodes && segmentT < 1)
    {
        LoadSegment(segmentIndex, segmentIndex + 1 < n ? segmentIndex + 1 : 0);
    }
    else
    {
        while (segmentT >= 1)
        {
            int32_t end;
            if (loopMode == kOpen)
            {
                ++segmentIndex;
                if (segmentIndex >= n - 1)
                {
                    StopMoving(deactivateAtEnd);
                    return;
                }
                end = segmentIndex + 1;
            }
            else
            {
                segmentIndex = segmentIndex >= n - 1 ? 0 : segmentIndex + 1;
                end = segmentIndex + 1 < n ? segmentIndex + 1 : 0;
            }
            LoadSegment(segmentIndex, end);
            const float left = (segmentT - 1.0f) * m;
            d = Tangent(0);
            m = d.get_magnitude();
            if (!(m > 0) || !std::isfinite(m))
            {
                FailAndDisable();
                return;
            }
            segmentT = left / m;
            if (segmentT < 1)
                g = speed / m;
        }
    }
    velocity = d * g;
    mover->set_position(Point(segmentT));
    Vector3 a = Vector3::get_zero();
    if (followMovingNodes)
    {
        const float k = dt == 0 ? kTinyRate : 1.0f / dt;
        const Vector3 p = get_transform()->get_position();
        const Vector3 w = (p - lastPathPosition) * k;
        velocity = velocity + w;
        lastPathPosition = p;
        a = (w - lastPathVelocity) * k;
        lastPathVelocity = w;
    }
    const Vector3 lateral = Vector3::Normalize(Vector3{velocity.z, 0, -velocity.x});
    if (velocity == Vector3::get_zero())
    {
        FailAndDisable();
        return;
    }
    const float c = Vector3::Dot(((SecondDerivative(segmentT) + a) * g) * 0.001f, lateral);
    smoothedCurvature = QuellinEngine::Mathf::Lerp(smoothedCurvature, c, 5.0f * dt);
    bankAngle = std::atan2(1.0f, smoothedCurvature * bankFactor) * kDegrees - 90.0f;
    const float roll = bankAngle + bankOffset;
    mover->set_rotation(Quaternion::LookRotation(velocity, Vector3::get_up()) * Quaternion::Euler(0, 0, roll));
}

// ---- Editing ----

void AirplanePath::Renumber(Ref<NodeArray> kept)
{
    for (int32_t i = 0; i < kept->get_Length(); ++i)
        (*kept)[i]->get_gameObject()->set_name(NodePrefix() + (i + 1));
    nodes = kept;
}

void AirplanePath::RemoveMissingNodes()
{
    const int32_t before = NodeCount();
    int32_t present = 0;
    for (int32_t i = 0; i < before; ++i)
        present += Present((*nodes)[i]) ? 1 : 0;
    Ref<NodeArray> kept = NodeArray::New(present);
    for (int32_t i = 0, k = 0; i < before; ++i)
        if (Present((*nodes)[i]))
            (*kept)[k++] = (*nodes)[i];
    Renumber(kept);
    if (present != before)
        QuellinEngine::Debug::Log(
            String::Concat("Airplane path "_s, get_gameObject()->get_name(), ": removed missing nodes"_s),
            get_gameObject());
}

void AirplanePath::RemoveNode(Ref<AirplanePathNode> node)
{
    const int32_t before = NodeCount();
    int32_t others = 0;
    for (int32_t i = 0; i < before; ++i)
        others += Present((*nodes)[i]) && (*nodes)[i] != node ? 1 : 0;
    Ref<NodeArray> kept = NodeArray::New(others);
    for (int32_t i = 0, k = 0; i < before; ++i)
        if (Present((*nodes)[i]) && (*nodes)[i] != node)
            (*kept)[k++] = (*nodes)[i];
    Renumber(kept);
}

void AirplanePath::EnsureNodeContainer()
{
    if (nodeContainer != nullptr)
        return;
    if (Ref<Transform> child = get_transform()->Find(ContainerName()))
    {
        nodeContainer = child->get_gameObject();
        return;
    }
    nodeContainer = GameObject::New(ContainerName());
    Ref<Transform> t = nodeContainer->get_transform();
    t->SetParent(get_transform());
    t->set_localPosition(Vector3::get_zero());
    t->set_localRotation(Quaternion::get_identity());
}

void AirplanePath::AddNode()
{
    EnsureNodeContainer();
    const int32_t n = NodeCount();
    Ref<GameObject> object = GameObject::New(NodePrefix() + (n + 1));
    Ref<Transform> t = object->get_transform();
    t->SetParent(nodeContainer->get_transform());
    if (lastAddedNode != nullptr)
    {
        t->set_localPosition(lastAddedNode->get_localPosition() + Vector3{0, 0, 1});
        t->set_localRotation(lastAddedNode->get_localRotation());
    }
    else
    {
        t->set_localPosition(Vector3::get_zero());
        t->set_localRotation(Quaternion::get_identity());
    }
    lastAddedNode = t;
    Ref<AirplanePathNode> node = object->AddComponent<AirplanePathNode>();
    node->path = this;
    Ref<NodeArray> grown = NodeArray::New(n + 1);
    for (int32_t i = 0; i < n; ++i)
        (*grown)[i] = (*nodes)[i];
    (*grown)[n] = node;
    nodes = grown;
}

Ref<scriptrt::Array<Ref<QuellinEngine::Object>>> AirplanePath::GetEditableObjects()
{
    const int32_t n = NodeCount();
    auto objects = scriptrt::Array<Ref<QuellinEngine::Object>>::New(n + 1);
    for (int32_t i = 0; i < n; ++i)
        (*objects)[i] = Present((*nodes)[i]) ? Ref<QuellinEngine::Object>((*nodes)[i]->get_gameObject()) : nullptr;
    (*objects)[n] = Ref<QuellinEngine::Object>(this);
    return objects;
}

bool AirplanePath::IsFirstNode(Ref<QuellinEngine::Object> object)
{
    if (loopMode != kOpen || NodeCount() == 0 || object == nullptr)
        return false;
    const Ref<AirplanePathNode>& first = (*nodes)[0];
    return first != nullptr && (object == Ref<QuellinEngine::Object>(first) ||
                                object == Ref<QuellinEngine::Object>(first->get_gameObject()));
}

bool AirplanePath::IsLastNode(Ref<QuellinEngine::Object> object)
{
    if (loopMode != kOpen || NodeCount() == 0 || object == nullptr)
        return false;
    const Ref<AirplanePathNode>& last = (*nodes)[NodeCount() - 1];
    return last != nullptr &&
           (object == Ref<QuellinEngine::Object>(last) || object == Ref<QuellinEngine::Object>(last->get_gameObject()));
}
} // namespace Game

SCRIPT_REFLECT(Game::AirplanePathEventArgs, "Game", SCRIPT_FIELD(moverHidden), SCRIPT_FIELD(finalVelocity),
               SCRIPT_FIELD(finalRoll), SCRIPT_METHOD(ctor));
SCRIPT_REFLECT(Game::AirplanePathAxisOption, "Game", SCRIPT_FIELD(useYForNormal));
SCRIPT_REFLECT(Game::AirplanePathNode, "Game", SCRIPT_FIELD(tangentScale), SCRIPT_FIELD(yaw), SCRIPT_FIELD(tangents),
               SCRIPT_FIELD(path), SCRIPT_METHOD(GetPosition), SCRIPT_METHOD(GetHandle), SCRIPT_METHOD(OnDestroy));
SCRIPT_REFLECT(Game::AirplanePath, "Game", SCRIPT_FIELD(loopMode), SCRIPT_FIELD(playOnStart),
               SCRIPT_FIELD(deactivateAtEnd), SCRIPT_FIELD(destroyAtEnd), SCRIPT_FIELD(followMovingNodes),
               SCRIPT_FIELD(drawGizmos), SCRIPT_FIELD(speed), SCRIPT_FIELD(bankFactor), SCRIPT_FIELD(mover),
               SCRIPT_FIELD(nodes), SCRIPT_FIELD(axisOption), SCRIPT_FIELD(Finished), SCRIPT_FIELD(smoothedCurvature),
               SCRIPT_FIELD(segmentT), SCRIPT_FIELD(isMoving), SCRIPT_FIELD(segmentIndex), SCRIPT_FIELD(velocity),
               SCRIPT_FIELD(bankOffset), SCRIPT_FIELD(bankAngle), SCRIPT_FIELD(p0), SCRIPT_FIELD(p1), SCRIPT_FIELD(p2),
               SCRIPT_FIELD(p3), SCRIPT_FIELD(lastPathPosition), SCRIPT_FIELD(lastPathVelocity),
               SCRIPT_FIELD(nodeContainer), SCRIPT_FIELD(lastAddedNode), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(StartAt), SCRIPT_METHOD(StartAtFirst), SCRIPT_METHOD(Stop), SCRIPT_METHOD(StopMoving),
               SCRIPT_METHOD(add_Finished), SCRIPT_METHOD(remove_Finished), SCRIPT_METHOD(RecalculateTangents),
               SCRIPT_METHOD(AddNode), SCRIPT_METHOD(RemoveNode), SCRIPT_METHOD(RemoveMissingNodes),
               SCRIPT_METHOD(EnsureNodeContainer), SCRIPT_METHOD(GetEditableObjects), SCRIPT_METHOD(IsFirstNode),
               SCRIPT_METHOD(IsLastNode));
