#include "Runtime/BaseClasses/CloneObject.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/RemapFunctorTempRemapTable.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/Transform/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

namespace
{
const CloneObjectScriptingHooks* s_Hooks = nullptr;

constexpr size_t kInitialRemapPairs = 64;
// Hierarchy bookkeeping stays on the stack up to these many transforms (target, source).
constexpr uint32_t kInlineTargetSlots = 249;
constexpr uint32_t kInlineSourceSlots = 499;
constexpr int32_t kRectTransformClassID = 224;

// The transform of a game object, or of a component's game object; null for anything else.
Transform* HierarchyTransformOf(Object& object)
{
    GameObject* gameObject = nullptr;
    if (object.IsDerivedFrom<GameObject>())
        gameObject = static_cast<GameObject*>(&object);
    else if (object.IsDerivedFrom<Component>())
        gameObject = static_cast<Component&>(object).GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    Component* transform = gameObject->GetTransformComponent();
    if (transform == nullptr || !transform->IsDerivedFrom<Transform>())
        return nullptr;
    return static_cast<Transform*>(transform);
}

// A new object of the source's exact class, registered (the caller holds the creation lock).
Object* ProduceCloneOf(Object& source, RemapFunctorTempRemapTable& remap)
{
    Object* copy = Object::Produce(source.GetType(), 0, kMemBaseObject, kCreateObjectDefaultNoLock);
    if (copy == nullptr)
        return nullptr;
    if (s_Hooks != nullptr && s_Hooks->takeOverScript != nullptr)
        s_Hooks->takeOverScript(source, *copy);
    remap.Add(source.GetInstanceID(), copy->GetInstanceID());
    return copy;
}

// The game object's copy with its basic fields and a copy of each component, in order. Returns
// the copy of `sourceTransform` among them (null when the list does not hold it).
Component* ProduceGameObjectClone(GameObject& source, const Component* sourceTransform,
                                  RemapFunctorTempRemapTable& remap)
{
    GameObject* copy = static_cast<GameObject*>(ProduceCloneOf(source, remap));
    if (copy == nullptr)
        return nullptr;
    source.CopyBasicFields(*copy);
    Component* transformCopy = nullptr;
    for (int32_t i = 0; i < source.GetComponentCount(); ++i)
    {
        Component& component = source.GetComponentAtIndex(i);
        Component* componentCopy = static_cast<Component*>(ProduceCloneOf(component, remap));
        if (componentCopy == nullptr)
            continue;
        copy->AppendComponent(componentCopy);
        if (&component == sourceTransform)
            transformCopy = componentCopy;
    }
    return transformCopy;
}

// Storage of `capacity` elements: the inline array when it fits, else temporary memory.
template<class T, uint32_t kInline>
class ScratchArray
{
public:
    explicit ScratchArray(uint32_t capacity) : m_Heap(kMemTempAlloc)
    {
        m_Data = m_Inline;
        if (capacity > kInline)
        {
            m_Heap.resize_uninitialized(capacity);
            m_Data = m_Heap.data();
        }
    }
    T& operator[](size_t i) { return m_Data[i]; }
    T* data() { return m_Data; }

private:
    T m_Inline[kInline];
    dynamic_array<T> m_Heap;
    T* m_Data;
};

// Copies of the transform subtree at `sourceRoot` with their game objects and components, placed
// last under `parent` (or as a new root). Returns false when no storage could be made.
bool ProduceHierarchyClones(Transform& sourceRoot, Transform* parent, RemapFunctorTempRemapTable& remap)
{
    sourceRoot.EnsureHierarchy();
    const uint32_t count = sourceRoot.GetHierarchy()->subtreeSize[sourceRoot.GetHierarchyIndex()];
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    const uint32_t kindBits = dispatch ? dispatch->GetHasChangedMask() : 0;

    TransformHierarchy* target = nullptr;
    int32_t first = 0;
    int32_t last = 0;
    if (parent != nullptr)
    {
        // Growing the parent's block may move the source too when both share it: read the
        // source's place only afterwards.
        parent->EnsureHierarchy();
        TransformHierarchy::EnsureCapacity(*parent, count);
        target = parent->GetHierarchy();
    }
    else
    {
        target = TransformHierarchy::Create(count);
        if (target == nullptr)
            return false;
    }
    TransformHierarchy& source = *sourceRoot.GetHierarchy();
    const int32_t sourceSlot = static_cast<int32_t>(sourceRoot.GetHierarchyIndex());
    if (parent != nullptr)
    {
        TransformHierarchy::MoveSubtree(source, sourceSlot, *target, kindBits, true, first, last);
    }
    else
    {
        TransformHierarchy::CopySubtreeToNew(source, sourceSlot, *target, kindBits, true);
        first = 0;
        last = static_cast<int32_t>(count) - 1;
    }

    // The copied slots still name their source transforms: produce the copies in chain order.
    ScratchArray<Transform*, kInlineTargetSlots> sourceByNewSlot(target->capacity);
    ScratchArray<int32_t, kInlineSourceSlots> newSlotBySourceSlot(source.capacity);
    int32_t slot = first;
    for (uint32_t i = 0; i < count; ++i, slot = target->next[slot])
    {
        Transform* sourceTransform = target->transforms[slot];
        sourceByNewSlot[slot] = sourceTransform;
        newSlotBySourceSlot[sourceTransform->GetHierarchyIndex()] = slot;
        Component* copy = nullptr;
        if (GameObject* gameObject = sourceTransform->GetGameObjectPtr())
            copy = ProduceGameObjectClone(*gameObject, sourceTransform, remap);
        if (copy == nullptr)
            copy = static_cast<Component*>(ProduceCloneOf(*sourceTransform, remap));
        target->transforms[slot] = static_cast<Transform*>(copy);
    }

    // Parent indices in the target, then the transforms' own links.
    target->parentIndices[first] = parent ? static_cast<int32_t>(parent->GetHierarchyIndex()) : -1;
    slot = target->next[first];
    for (uint32_t i = 1; i < count; ++i, slot = target->next[slot])
    {
        const Transform* sourceTransform = sourceByNewSlot[slot];
        const int32_t sourceParent = source.parentIndices[sourceTransform->GetHierarchyIndex()];
        target->parentIndices[slot] = newSlotBySourceSlot[sourceParent];
    }
    TransformHierarchy::RebuildTransformLinks(*target, sourceByNewSlot.data(), newSlotBySourceSlot.data(), first);

    if (parent != nullptr)
    {
        // The run joins the chain after the parent's current last descendant.
        const int32_t after = TransformHierarchy::GetLastSlotOfSubtree(*parent);
        parent->GetChildrenInternal().push_back(target->transforms[first]);
        TransformHierarchy::LinkAfter(*target, first, last, after);
        TransformHierarchy::AddToSubtreeSizes(*target, static_cast<int32_t>(parent->GetHierarchyIndex()),
                                              static_cast<int32_t>(count));
    }
    return true;
}

// Step 1: produce every copy and record the pairs.
bool ProduceClones(Object& source, Transform* parent, RemapFunctorTempRemapTable& remap)
{
    bool produced = true;
    LockObjectCreation();
    remap.Reserve(kInitialRemapPairs);
    GameObject* gameObject = nullptr;
    if (source.IsDerivedFrom<GameObject>())
        gameObject = static_cast<GameObject*>(&source);
    else if (source.IsDerivedFrom<Component>())
        gameObject = static_cast<Component&>(source).GetGameObjectPtr();

    if (gameObject != nullptr)
    {
        if (Transform* transform = HierarchyTransformOf(*gameObject))
            produced = ProduceHierarchyClones(*transform, parent, remap);
        else
            ProduceGameObjectClone(*gameObject, nullptr, remap);
    }
    else
    {
        produced = ProduceCloneOf(source, remap) != nullptr;
    }
    UnlockObjectCreation();
    remap.Sort();
    return produced;
}

// Step 4: data of every copy except plain transforms and game objects (done with the
// hierarchy), then its references redirected to the copies.
void CopyClonedData(RemapFunctorTempRemapTable& remap)
{
    const RTTI* transformType = TypeOf<Transform>();
    const RTTI* gameObjectType = TypeOf<GameObject>();
    // Read into a fresh copy, leaving its place in the hierarchy alone.
    const uint32_t writeFlags = kIgnoreHierarchyLinks;
    const uint32_t readFlags = kIgnoreHierarchyLinks | kReadingIntoClone;

    for (const TempRemapPair& pair : remap.GetPairs())
    {
        Object* source = ResolvePPtrInstanceID(pair.source);
        Object* copy = Object::IDToPointer(pair.copy);
        if (source == nullptr || copy == nullptr)
            continue;
        const RTTI* type = source->GetType();
        if (type == transformType || type == gameObjectType)
            continue;

        BlockMemoryCacheWriter sink(kMemTempAlloc);
        BinaryWriteTransfer write;
        write.SetupWrite(sink, writeFlags, kTargetPlatformInMemory);
        source->VirtualRedirectTransfer(write);
        write.CompleteWriting();

        const size_t size = static_cast<size_t>(sink.GetFileLength());
        MemoryCacherReadBlocks bytes(sink.GetBlocks(), size, sink.GetCacheSize());
        BinaryReadTransfer<false> read;
        read.SetupRead(bytes, 0, size, readFlags, copy->GetMemoryLabel());
        copy->VirtualRedirectTransfer(read);

        ReferenceRemapTransfer references(kIgnoreHierarchyLinks, true);
        references.SetGenerateIDFunctor(&remap);
        copy->VirtualRedirectTransfer(references);
    }
}

void RenameClone(Object& copy)
{
    EngineString name(copy.GetName());
    name += "(Clone)";
    copy.SetName(name.c_str());
}

void SendChildrenChanged(Transform& parent)
{
    if (GameObject* gameObject = parent.GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(kOnTransformChildrenChanged, data);
    }
}
}

void SetCloneObjectScriptingHooks(const CloneObjectScriptingHooks* hooks)
{
    s_Hooks = hooks;
}

Object* CloneObjectImpl(Object& source, Transform* parent, RemapFunctorTempRemapTable& remap)
{
    if (!ProduceClones(source, parent, remap))
    {
        LogMessage("Cloning failed: no storage could be made for the copied hierarchy.", 0, __FILE__, __LINE__,
                   kLogModeError, source.GetInstanceID());
        return nullptr;
    }
    CopyClonedData(remap);
    const int32_t index = remap.Find(source.GetInstanceID());
    return index < 0 ? nullptr : Object::IDToPointer(remap.GetPairs()[index].copy);
}

void AwakeClonedObjects(const RemapFunctorTempRemapTable& remap)
{
    LoadedObjectLists lists;
    lists.Init(kMemTempAlloc);
    lists.Reserve(remap.GetCount());
    for (const TempRemapPair& pair : remap.GetPairs())
    {
        Object* copy = Object::IDToPointer(pair.copy);
        if (copy == nullptr)
            continue;
        copy->SetHideFlags(0);
        lists.Add(copy);
    }
    lists.AwakeAll(kAwakeFromLoadCreatedOrCloned, false);
    lists.Clear(true);
}

void CopyWorldPoseToClone(Object& source, Object& copy)
{
    Transform* sourceTransform = HierarchyTransformOf(source);
    Transform* copyTransform = HierarchyTransformOf(copy);
    if (sourceTransform == nullptr || copyTransform == nullptr)
        return;
    sourceTransform->EnsureHierarchy();
    copyTransform->EnsureHierarchy();
    const TransformHierarchy& from = *sourceTransform->GetHierarchy();
    const int32_t fromSlot = static_cast<int32_t>(sourceTransform->GetHierarchyIndex());
    const Vector3f position = CalculateGlobalPosition(from, fromSlot);
    const Quaternionf rotation = CalculateGlobalRotation(from, fromSlot);
    Matrix3x3f scale;
    CalculateGlobalScaleMatrix(from, fromSlot, scale);

    const bool isRect = sourceTransform->GetType()->persistentTypeID == kRectTransformClassID &&
                        copyTransform->IsDerivedFrom<RectTransform>();
    Vector2f rectSize;
    Vector3f rectWorldPosition;
    if (isRect)
        static_cast<RectTransform*>(sourceTransform)->GetSizeAndWorldPosition(rectSize, rectWorldPosition);

    TransformHierarchy::SetWorldPoseAndScaleMatrix(*copyTransform->GetHierarchy(),
                                                   static_cast<int32_t>(copyTransform->GetHierarchyIndex()), position,
                                                   rotation, scale);
    if (isRect)
        static_cast<RectTransform*>(copyTransform)->SetSizeAndWorldPosition(rectWorldPosition, rectSize, false);
}

Object* CloneObject(Object& source)
{
    RemapFunctorTempRemapTable remap(kMemTempAlloc);
    Object* copy = CloneObjectImpl(source, nullptr, remap);
    if (copy == nullptr)
        return nullptr;
    RenameClone(*copy);
    AwakeClonedObjects(remap);
    return copy;
}

Object* CloneObjectWithParent(Object& source, Transform& parent, bool worldPositionStays)
{
    RemapFunctorTempRemapTable remap(kMemTempAlloc);
    Object* copy = CloneObjectImpl(source, &parent, remap);
    if (copy == nullptr)
        return nullptr;
    RenameClone(*copy);
    if (worldPositionStays)
        CopyWorldPoseToClone(source, *copy);
    AwakeClonedObjects(remap);
    SendChildrenChanged(parent);
    return copy;
}

Object* CloneObjectWithTransform(Object& source, Transform* parent, const Vector3f& position,
                                 const Quaternionf& rotation, RemapFunctorTempRemapTable& remap)
{
    Object* copy = CloneObjectImpl(source, parent, remap);
    if (copy == nullptr)
        return nullptr;
    RenameClone(*copy);
    if (Transform* transform = HierarchyTransformOf(*copy))
    {
        // A rect transform computes its rect before being moved.
        if (transform->GetType() == TypeOf<RectTransform>())
            transform->AwakeAfterLoad(kAwakeFromLoadDefault);
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return copy;
}

Object* CloneObjectAtPose(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    RemapFunctorTempRemapTable remap(kMemTempAlloc);
    Object* copy = CloneObjectWithTransform(source, nullptr, position, rotation, remap);
    if (copy == nullptr)
        return nullptr;
    AwakeClonedObjects(remap);
    return copy;
}

Object* CloneObjectAtPoseWithParent(Object& source, Transform& parent, const Vector3f& position,
                                    const Quaternionf& rotation)
{
    RemapFunctorTempRemapTable remap(kMemTempAlloc);
    Object* copy = CloneObjectWithTransform(source, &parent, position, rotation, remap);
    if (copy == nullptr)
        return nullptr;
    AwakeClonedObjects(remap);
    SendChildrenChanged(parent);
    return copy;
}
