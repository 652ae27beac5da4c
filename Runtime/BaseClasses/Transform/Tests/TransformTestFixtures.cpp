#include "Runtime/BaseClasses/Transform/Tests/TransformTestFixtures.h"

#include <cmath>
#include <cstdio>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"

IMPLEMENT_OBJECT_CLASS(TransformMessageRecorder, 400, "")

void RegisterTransformTestClasses()
{
    RegisterClass_Transform();
    RegisterClass_RectTransform();
    RegisterClass_TransformMessageRecorder();
}

std::vector<std::string>& TransformEvents()
{
    static std::vector<std::string> events;
    return events;
}

namespace
{
const char* OwnerName(Component* receiver)
{
    GameObject* gameObject = receiver->GetGameObjectPtr();
    return gameObject ? gameObject->GetName() : "?";
}

void RecordChanged(Component* receiver, int32_t, MessageData& data)
{
    char text[96];
    std::snprintf(text, sizeof(text), "changed %s %x", OwnerName(receiver), static_cast<unsigned>(data.GetInt()));
    TransformEvents().push_back(text);
}

template<const char* kWhat>
void RecordPlain(Component* receiver, int32_t, MessageData&)
{
    TransformEvents().push_back(std::string(kWhat) + " " + OwnerName(receiver));
}

constexpr char kParent[] = "parent";
constexpr char kChildren[] = "children";
constexpr char kBefore[] = "before";
constexpr char kDimensions[] = "dimensions";
constexpr char kRemoved[] = "removed";
}

void TransformMessageRecorder::RegisterHandlers()
{
    MessageHandler& handler = GetMessageHandler();
    const RTTI* type = TypeOf<TransformMessageRecorder>();
    handler.RegisterMessageCallback(type, kOnTransformChanged, &RecordChanged, nullptr);
    handler.RegisterMessageCallback(type, kOnTransformParentChanged, &RecordPlain<kParent>, nullptr);
    handler.RegisterMessageCallback(type, kOnTransformChildrenChanged, &RecordPlain<kChildren>, nullptr);
    handler.RegisterMessageCallback(type, kOnBeforeTransformParentChanged, &RecordPlain<kBefore>, nullptr);
    handler.RegisterMessageCallback(type, kOnRectTransformDimensionsChange, &RecordPlain<kDimensions>, nullptr);
    handler.RegisterMessageCallback(type, kOnRectTransformRemoved, &RecordPlain<kRemoved>, nullptr);
}

// ---- Base fixture ---------------------------------------------------------------------------------

void TransformTestBase::SetUp()
{
    // Game-object tests install a stand-in transform for their duration.
    GameObject::SetTransformHierarchyAccess(&Transform::GetHierarchyAccess());
    MessageHandler& handler = GetMessageHandler();
    handler.Initialize(TypeManager::GetPtr(), TypeOf<Object>());
    RectTransform::RegisterMessageHandlers();
    TransformMessageRecorder::RegisterHandlers();
    handler.ResolveCallbacks();
    RuntimeSceneManager::Initialize();
    TransformEvents().clear();
}

void TransformTestBase::TearDown()
{
    // Whole trees first, from their roots; then whatever is left.
    for (int32_t id : m_Made)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::IDToPointer(id));
        if (gameObject == nullptr)
            continue;
        Transform* transform = gameObject->QueryComponent<Transform>();
        if (transform != nullptr && transform->GetParent() == nullptr)
            DestroyTree(transform);
    }
    for (int32_t id : m_Made)
        if (GameObject* gameObject = static_cast<GameObject*>(Object::IDToPointer(id)))
            if (Transform* transform = gameObject->QueryComponent<Transform>())
                DestroyTree(&transform->GetRoot());
    m_Made.clear();
    RuntimeSceneManager::Cleanup();
    GetMessageHandler().Cleanup();
}

GameObject* TransformTestBase::MakeGameObject(const char* name)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->ResetToDefaults();
    gameObject->SetName(name);
    gameObject->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    gameObject->Activate();
    m_Made.push_back(gameObject->GetInstanceID());
    return gameObject;
}

namespace
{
template<class T>
T* MakeWithTransform(GameObject* gameObject, Transform* parent, bool recorder)
{
    T* transform = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    transform->ResetToDefaults();
    gameObject->AddComponentInternal(transform);
    transform->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    if (recorder)
        gameObject->AddComponentInternal(static_cast<Component*>(
            Object::Produce(TypeOf<TransformMessageRecorder>(), 0, kMemBaseObject, kCreateObjectDefault)));
    if (parent != nullptr)
        transform->SetParent(parent, Transform::kLocalPositionStays);
    return transform;
}
}

Transform* TransformTestBase::Make(const char* name, Transform* parent, bool recorder)
{
    return MakeWithTransform<Transform>(MakeGameObject(name), parent, recorder);
}

RectTransform* TransformTestBase::MakeRect(const char* name, Transform* parent, bool recorder)
{
    return MakeWithTransform<RectTransform>(MakeGameObject(name), parent, recorder);
}

void TransformTestBase::DestroyTree(Transform* transform)
{
    std::vector<int32_t> gameObjects;
    std::vector<Transform*> stack{transform};
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        if (GameObject* gameObject = t->GetGameObjectPtr())
            gameObjects.push_back(gameObject->GetInstanceID());
        for (int32_t i = t->GetChildrenCount(); i-- > 0;)
            stack.push_back(&t->GetChild(i));
    }
    for (int32_t id : gameObjects)
        static_cast<GameObject*>(Object::IDToPointer(id))->MarkBeingDestroyed();
    transform->RemoveFromParent(1);
    for (int32_t id : gameObjects)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::IDToPointer(id));
        while (gameObject->GetComponentCount() > 0)
        {
            Component& component = gameObject->GetComponentAtIndex(gameObject->GetComponentCount() - 1);
            gameObject->RemoveComponentAtIndex(gameObject->GetComponentCount() - 1);
            Object::Destroy(&component);
        }
        Object::Destroy(gameObject);
    }
}

std::vector<std::string> TransformTestBase::Events(const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (const std::string& line : TransformEvents())
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    return lines;
}

// ---- Invariants -----------------------------------------------------------------------------------

testing::AssertionResult CheckHierarchyInvariants(const TransformHierarchy& h)
{
    const int32_t capacity = static_cast<int32_t>(h.capacity);
    Transform* root = h.transforms[0];
    if (root == nullptr || root->GetHierarchy() != &h || root->GetHierarchyIndex() != 0)
        return testing::AssertionFailure() << "slot 0 does not hold its root";
    if (root->GetParent() != nullptr)
        return testing::AssertionFailure() << "the transform at slot 0 has a parent";

    std::vector<Transform*> order;
    std::vector<Transform*> stack{root};
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        order.push_back(t);
        for (int32_t i = t->GetChildrenCount(); i-- > 0;)
            stack.push_back(&t->GetChild(i));
    }
    if (order.size() != h.subtreeSize[0])
        return testing::AssertionFailure()
               << "slot 0's subtree size " << h.subtreeSize[0] << " but the tree has " << order.size();

    std::vector<int> state(static_cast<size_t>(capacity), 0);
    int32_t slot = 0;
    int32_t previous = -1;
    for (size_t i = 0; i < order.size(); ++i)
    {
        if (slot < 0 || slot >= capacity)
            return testing::AssertionFailure() << "used chain leaves the block at step " << i;
        if (state[slot] != 0)
            return testing::AssertionFailure() << "slot " << slot << " twice in the used chain";
        state[slot] = 1;
        if (h.previous[slot] != previous)
            return testing::AssertionFailure() << "previous of used slot " << slot << " is " << h.previous[slot];
        Transform* t = order[i];
        if (h.transforms[slot] != t)
            return testing::AssertionFailure() << "used chain step " << i << " is not the pre-order transform";
        if (t->GetHierarchy() != &h || static_cast<int32_t>(t->GetHierarchyIndex()) != slot)
            return testing::AssertionFailure() << "back-pointer of slot " << slot;
        int32_t expectedParent = -1;
        if (Transform* parent = t->GetParent())
        {
            if (parent->GetHierarchy() != &h)
                return testing::AssertionFailure() << "parent of slot " << slot << " in another block";
            expectedParent = static_cast<int32_t>(parent->GetHierarchyIndex());
        }
        if (h.parentIndices[slot] != expectedParent)
            return testing::AssertionFailure() << "parent index of slot " << slot;
        uint32_t size = 1;
        for (int32_t c = 0; c < t->GetChildrenCount(); ++c)
        {
            Transform& child = t->GetChild(c);
            if (child.GetParent() != t)
                return testing::AssertionFailure() << "child of slot " << slot << " names another parent";
            size += h.subtreeSize[child.GetHierarchyIndex()];
        }
        if (h.subtreeSize[slot] != size)
            return testing::AssertionFailure()
                   << "subtree size of slot " << slot << " is " << h.subtreeSize[slot] << ", expected " << size;
        previous = slot;
        slot = h.next[slot];
    }
    if (slot != -1)
        return testing::AssertionFailure() << "used chain does not end after " << order.size() << " slots";

    int32_t freeCount = 0;
    previous = -1;
    for (slot = h.firstFree; slot != -1; slot = h.next[slot])
    {
        if (slot < 0 || slot >= capacity || state[slot] != 0)
            return testing::AssertionFailure() << "free chain reaches slot " << slot << " again or out of range";
        state[slot] = 2;
        if (h.previous[slot] != previous)
            return testing::AssertionFailure() << "previous of free slot " << slot;
        previous = slot;
        ++freeCount;
    }
    if (static_cast<int32_t>(order.size()) + freeCount != capacity)
        return testing::AssertionFailure()
               << "used " << order.size() << " + free " << freeCount << " != capacity " << capacity;
    return testing::AssertionSuccess();
}

bool NearlyEqual(const Vector3f& a, const Vector3f& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

bool SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    return std::fabs(std::fabs(Dot(a, b)) - 1.0f) <= tolerance;
}
