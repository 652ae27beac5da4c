// Game objects, their components and the managers through the real transfer kinds: binary
// round trips, the hierarchy-link option, type trees and the layout-tolerant read.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/BehaviourTestClasses.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/BaseClasses/Transform/Tests/TransformTestFixtures.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

namespace
{
class GameObjectTransfer : public TransformTestBase
{
protected:
    void TearDown() override
    {
        for (int32_t id : m_Loose)
            if (Object* object = Object::IDToPointer(id))
            {
                if (Transform* t = dynamic_cast<Transform*>(object))
                {
                    t->GetChildrenInternal().clear();
                    t->SetParentInternal(nullptr);
                }
                if (Component* c = dynamic_cast<Component*>(object))
                    c->SetGameObjectInternal(nullptr);
                Object::Destroy(object);
            }
        TransformTestBase::TearDown();
    }

    // An object as loading produces it (not attached, not in any tree).
    template<class T>
    T* Loaded()
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Loose.push_back(object->GetInstanceID());
        return object;
    }

    // A component added to a game object made by the test (destroyed with it).
    template<class T>
    T* Attached(GameObject& owner)
    {
        T* component = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        owner.AddComponentInternal(component);
        return component;
    }

    std::vector<int32_t> m_Loose;
};

std::vector<std::string> ChildNames(const TypeTreeIterator& node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}

// Reads `object` from `bytes` through the layout `stored`.
bool ReadThroughTree(Object& object, const TypeTree& stored, const dynamic_array<uint8_t>& bytes, uint32_t flags)
{
    MemoryCacheReader source(bytes);
    TypeTreeReadTransfer transfer;
    if (!transfer.SetupRead(source, stored.Root(), 0, bytes.size(), flags, object.GetMemoryLabel()))
        return false;
    object.VirtualRedirectTransfer(transfer);
    const bool outOfBounds = transfer.IsOutOfBounds();
    return transfer.End() <= bytes.size() && !outOfBounds;
}

TEST_F(GameObjectTransfer, GameObjectWithTransformChildAndBehaviourRoundTrips)
{
    Transform* root = Make("Ship");
    Transform* child = Make("Mast", root);
    GameObject& ship = root->GetGameObject();
    TestBehaviour* behaviour = Attached<TestBehaviour>(ship);
    behaviour->SetEnabled(false);
    ship.SetLayer(5);
    ship.SetTag(3);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(ship, bytes, 0));
    GameObject* copy = Loaded<GameObject>();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_STREQ(copy->GetName(), "Ship");
    EXPECT_EQ(copy->GetLayer(), 5u);
    EXPECT_EQ(copy->GetTag(), 3);
    EXPECT_TRUE(copy->IsActive());
    ASSERT_EQ(copy->GetComponentCount(), 2);
    EXPECT_EQ(&copy->GetComponentAtIndex(0), root);
    EXPECT_EQ(&copy->GetComponentAtIndex(1), behaviour);
    // The pair's type index comes from the loaded component.
    EXPECT_EQ(copy->GetComponentTypeIndexAtIndex(1), behaviour->GetRuntimeTypeIndex());

    // The transform carries its owner and its links; the behaviour its owner and switch.
    ASSERT_TRUE(WriteObjectToMemory(*root, bytes, 0));
    Transform* rootCopy = Loaded<Transform>();
    ASSERT_TRUE(ReadObjectFromMemory(*rootCopy, bytes, 0));
    EXPECT_EQ(rootCopy->GetGameObjectPtr(), &ship);
    ASSERT_EQ(rootCopy->GetChildrenCount(), 1);
    EXPECT_EQ(&rootCopy->GetChild(0), child);
    EXPECT_EQ(rootCopy->GetParent(), nullptr);

    ASSERT_TRUE(WriteObjectToMemory(*behaviour, bytes, 0));
    EXPECT_EQ(bytes.size(), 16u); // owner reference (12) + enabled (1) + alignment
    TestBehaviour* behaviourCopy = Loaded<TestBehaviour>();
    ASSERT_TRUE(ReadObjectFromMemory(*behaviourCopy, bytes, 0));
    EXPECT_EQ(behaviourCopy->GetGameObjectPtr(), &ship);
    EXPECT_FALSE(behaviourCopy->GetEnabled());
}

TEST_F(GameObjectTransfer, SkippingHierarchyLinksKeepsTheReadersOwnPlace)
{
    Transform* source = Make("Source");
    Make("SourceChild", source);
    GameObject& sourceObject = source->GetGameObject();
    sourceObject.SetLayer(9);
    Transform* target = Make("Target");
    Transform* targetChild = Make("TargetChild", target);
    GameObject& targetObject = target->GetGameObject();

    // Game object: no "m_Component"; the target keeps its list and takes the rest.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(sourceObject, bytes, kIgnoreHierarchyLinks));
    ASSERT_TRUE(ReadObjectFromMemory(targetObject, bytes, kIgnoreHierarchyLinks));
    EXPECT_STREQ(targetObject.GetName(), "Source");
    EXPECT_EQ(targetObject.GetLayer(), 9u);
    ASSERT_EQ(targetObject.GetComponentCount(), 1);
    EXPECT_EQ(&targetObject.GetComponentAtIndex(0), target);

    // Transform: no "m_GameObject", "m_Children", "m_Father".
    source->SetLocalPosition(Vector3f(1, 2, 3));
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, kIgnoreHierarchyLinks));
    EXPECT_EQ(bytes.size(), 40u);
    ASSERT_TRUE(ReadObjectFromMemory(*target, bytes, kIgnoreHierarchyLinks));
    EXPECT_EQ(target->GetGameObjectPtr(), &targetObject);
    ASSERT_EQ(target->GetChildrenCount(), 1);
    EXPECT_EQ(&target->GetChild(0), targetChild);

    // A behaviour's form is its switch alone.
    TestBehaviour* behaviour = Attached<TestBehaviour>(sourceObject);
    TestBehaviour* other = Attached<TestBehaviour>(targetObject);
    ASSERT_TRUE(WriteObjectToMemory(*behaviour, bytes, kIgnoreHierarchyLinks));
    EXPECT_EQ(bytes.size(), 4u);
    ASSERT_TRUE(ReadObjectFromMemory(*other, bytes, kIgnoreHierarchyLinks));
    EXPECT_EQ(other->GetGameObjectPtr(), &targetObject);

    // The type tree leaves the links out too.
    TypeTree tree;
    GenerateTypeTree(sourceObject, tree, kIgnoreHierarchyLinks);
    EXPECT_EQ(ChildNames(tree.Root()), (std::vector<std::string>{"m_Layer", "m_Name", "m_Tag", "m_IsActive"}));
}

struct TreeCase
{
    const RTTI* type;
    const char* typeName;
    std::vector<std::string> fields;
};

TEST_F(GameObjectTransfer, TypeTreesOfTheEngineClassesNameTheirFields)
{
    const std::vector<std::string> transformFields = {"m_GameObject", "m_LocalRotation", "m_LocalPosition",
                                                      "m_LocalScale", "m_Children",      "m_Father"};
    std::vector<std::string> rectFields = transformFields;
    for (const char* name : {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"})
        rectFields.push_back(name);
    const TreeCase cases[] = {
        {TypeOf<GameObject>(), "GameObject", {"m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive"}},
        {TypeOf<Component>(), "Component", {"m_GameObject"}},
        {TypeOf<Transform>(), "Transform", transformFields},
        {TypeOf<RectTransform>(), "RectTransform", rectFields},
        {TypeOf<TestBehaviour>(), "TestBehaviour", {"m_GameObject", "m_Enabled"}},
        {TypeOf<TagManager>(), "TagManager", {"tags", "layers", "m_SortingLayers"}},
        {TypeOf<DelayedCallManager>(), "DelayedCallManager", {}},
    };
    for (const TreeCase& test : cases)
    {
        SCOPED_TRACE(test.typeName);
        Object* object = Object::Produce(test.type, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(object, nullptr);
        m_Loose.push_back(object->GetInstanceID());
        TypeTree tree;
        GenerateTypeTree(*object, tree, 0);
        EXPECT_STREQ(tree.Root().Name(), "Base");
        EXPECT_STREQ(tree.Root().TypeName(), test.typeName);
        EXPECT_EQ(ChildNames(tree.Root()), test.fields);
    }

    // The details the stored form depends on.
    GameObject* gameObject = Loaded<GameObject>();
    TypeTree tree;
    GenerateTypeTree(*gameObject, tree, 0);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 5);
    TypeTreeIterator components = tree.Root().FindByPath("m_Component");
    EXPECT_STREQ(components.TypeName(), "vector");
    EXPECT_EQ(components.GetNode().m_MetaFlag & 0x41u, 0x41u);
    EXPECT_STREQ(tree.Root().FindByPath("m_Component.Array.data").TypeName(), "ComponentPair");
    EXPECT_STREQ(tree.Root().FindByPath("m_Component.Array.data.component").TypeName(), "PPtr<Component>");
    EXPECT_STREQ(tree.Root().FindByPath("m_Layer").TypeName(), "unsigned int");
    EXPECT_STREQ(tree.Root().FindByPath("m_Name").TypeName(), "string");
    EXPECT_STREQ(tree.Root().FindByPath("m_Tag").TypeName(), "UInt16");
    EXPECT_STREQ(tree.Root().FindByPath("m_IsActive").TypeName(), "bool");

    TestBehaviour* behaviour = Loaded<TestBehaviour>();
    GenerateTypeTree(*behaviour, tree, 0);
    TypeTreeIterator enabled = tree.Root().FindByPath("m_Enabled");
    EXPECT_STREQ(enabled.TypeName(), "UInt8");
    EXPECT_EQ(enabled.GetNode().m_MetaFlag & 0x4101u, 0x4101u) << "meta flags 0x0101, then alignment";
}

TEST_F(GameObjectTransfer, TypeTreeReadOfTheCurrentLayoutEqualsTheBinaryRead)
{
    Transform* root = Make("Frigate");
    GameObject& source = root->GetGameObject();
    source.SetLayer(12);
    source.SetTag(7);
    TypeTree tree;
    GenerateTypeTree(source, tree, 0);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(source, bytes, 0));

    GameObject* binary = Loaded<GameObject>();
    ASSERT_TRUE(ReadObjectFromMemory(*binary, bytes, 0));
    GameObject* throughTree = Loaded<GameObject>();
    ASSERT_TRUE(ReadThroughTree(*throughTree, tree, bytes, 0));

    for (GameObject* read : {binary, throughTree})
    {
        EXPECT_STREQ(read->GetName(), "Frigate");
        EXPECT_EQ(read->GetLayer(), 12u);
        EXPECT_EQ(read->GetTag(), 7);
        EXPECT_EQ(read->IsActive(), source.IsActive());
        ASSERT_EQ(read->GetComponentCount(), 1);
        EXPECT_EQ(&read->GetComponentAtIndex(0), root);
    }
    // Both write the same bytes again.
    dynamic_array<uint8_t> a(kMemTempAlloc), b(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*binary, a, 0));
    ASSERT_TRUE(WriteObjectToMemory(*throughTree, b, 0));
    EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.end()), std::vector<uint8_t>(b.begin(), b.end()));
}

TEST_F(GameObjectTransfer, RectTransformReadsTheOldPositionName)
{
    ASSERT_NE(FindAllowNameConversions("RectTransform", "m_AnchoredPosition"), nullptr)
        << "the class start-up registers the old name";

    RectTransform* source = MakeRect("Panel");
    source->SetAnchoredPosition(Vector2f(30, -12));
    source->SetSizeDelta(Vector2f(100, 50));
    TypeTree stored;
    GenerateTypeTree(*source, stored, kIgnoreHierarchyLinks);
    // The old layout: the field under its former name.
    stored.SetName(stored.Root().FindByPath("m_AnchoredPosition"), "m_Position");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, kIgnoreHierarchyLinks));

    RectTransform* copy = Loaded<RectTransform>();
    ASSERT_TRUE(ReadThroughTree(*copy, stored, bytes, kIgnoreHierarchyLinks));
    EXPECT_EQ(copy->GetAnchoredPosition(), Vector2f(30, -12));
    EXPECT_EQ(copy->GetSizeDelta(), Vector2f(100, 50));
}
}
