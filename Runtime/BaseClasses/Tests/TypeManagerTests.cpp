#include "Runtime/BaseClasses/TypeManager.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
Object* FakeFactory(MemLabelIdentifier, ObjectCreationMode)
{
    return nullptr;
}

struct ClassLine
{
    const char* name;
    int32_t classID;
    const char* base; // null: no base
    bool isAbstract;
};

// A realistic part of the engine's class tree (names and ids as the engine uses them), plus two
// siblings whose names differ only in letter case order.
const ClassLine kClassTree[] = {
    {"Object", 0, nullptr, true},
    {"EditorExtension", 18, "Object", true},
    {"GameObject", 1, "EditorExtension", false},
    {"Component", 2, "EditorExtension", false},
    {"Behaviour", 8, "Component", true},
    {"CodeBehaviour", 114, "Behaviour", false},
    {"Camera", 20, "Behaviour", false},
    {"Light", 108, "Behaviour", false},
    {"AudioBehaviour", 180, "Behaviour", true},
    {"AudioSource", 82, "AudioBehaviour", false},
    {"AudioListener", 81, "AudioBehaviour", false},
    {"Transform", 4, "Component", false},
    {"RectTransform", 224, "Transform", false},
    {"Collider", 56, "Component", true},
    {"BoxCollider", 65, "Collider", false},
    {"SphereCollider", 135, "Collider", false},
    {"MeshCollider", 64, "Collider", false},
    {"Renderer", 25, "Component", true},
    {"MeshRenderer", 23, "Renderer", false},
    {"SkinnedMeshRenderer", 137, "Renderer", false},
    {"ParticleSystemRenderer", 199, "Renderer", false},
    {"ZUpperSibling", 300, "Component", false},
    {"aLowerSibling", 301, "Component", false},
    {"NamedObject", 130, "EditorExtension", true},
    {"Texture", 27, "NamedObject", true},
    {"Texture2D", 28, "Texture", false},
    {"RenderTexture", 84, "Texture", false},
    {"Mesh", 43, "NamedObject", false},
    {"Material", 21, "NamedObject", false},
    {"Shader", 48, "NamedObject", false},
    {"GameManager", 9, "Object", true},
    {"LevelGameManager", 3, "GameManager", true},
    {"GlobalGameManager", 6, "GameManager", true},
    {"RenderSettings", 104, "LevelGameManager", false},
    {"TimeManager", 5, "GlobalGameManager", false},
    {"TagManager", 78, "GlobalGameManager", false},
    {"InputManager", 13, "GlobalGameManager", false},
};
constexpr size_t kClassCount = sizeof(kClassTree) / sizeof(kClassTree[0]);

// A registry holding the tree above (registered in a shuffled order) and the built-in types.
class RegisteredClassTree
{
public:
    RegisteredClassTree()
    {
        records.resize(kClassCount);
        std::map<std::string, RTTI*> byName;
        for (size_t i = 0; i < kClassCount; ++i)
            byName[kClassTree[i].name] = &records[i];

        std::vector<size_t> order(kClassCount);
        for (size_t i = 0; i < kClassCount; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        for (size_t i : order)
            types.RegisterType(MakeRecord(kClassTree[i], byName, &records[i]));
        types.RegisterBuiltinTypes();
        types.InitializeAllTypes();
    }

    static TypeRegistrationRecord MakeRecord(const ClassLine& line, std::map<std::string, RTTI*>& byName, RTTI* type)
    {
        TypeRegistrationRecord record = {};
        record.base = line.base ? byName.at(line.base) : nullptr;
        record.factory = line.classID == 0 ? nullptr : &FakeFactory;
        record.className = line.name;
        record.classNamespace = "";
        record.persistentTypeID = line.classID;
        record.size = 64;
        record.runtimeTypeIndex = RTTI::kUndefinedRuntimeTypeIndex;
        record.isAbstract = line.isAbstract;
        record.type = type;
        return record;
    }

    const RTTI* Named(const char* name) const { return types.ClassNameToRTTI(name, false); }

    static bool WalkFindsBase(const RTTI* type, const RTTI* base)
    {
        for (const RTTI* at = type; at != nullptr; at = at->base)
            if (at == base)
                return true;
        return false;
    }

    std::vector<RTTI> records;
    TypeManager types;
};

TEST(TypeManager, IndexRangeTestAgreesWithBaseWalkForEveryPair)
{
    RegisteredClassTree tree;
    std::vector<const RTTI*> all;
    for (uint32_t i = 0; i < tree.types.GetRuntimeTypeCount(); ++i)
        all.push_back(tree.types.RuntimeTypeIndexToRTTI(i));
    ASSERT_EQ(all.size(), kClassCount + TypeManager::kBuiltinTypeCount);
    for (const RTTI* a : all)
        for (const RTTI* b : all)
            ASSERT_EQ(RTTI::IsDerivedFrom(a, b), tree.WalkFindsBase(a, b)) << a->className << " / " << b->className;
}

TEST(TypeManager, ObjectIsIndexZeroAndSpansTheClassTree)
{
    RegisteredClassTree tree;
    const RTTI* object = tree.Named("Object");
    EXPECT_EQ(object->runtimeTypeIndex, 0u);
    EXPECT_EQ(object->descendantCount, kClassCount);
    EXPECT_EQ(tree.types.RuntimeTypeIndexToRTTI(0), object);
}

TEST(TypeManager, SiblingsAreNumberedInByteWiseNameOrder)
{
    RegisteredClassTree tree;
    for (size_t i = 0; i < kClassCount; ++i)
        for (size_t j = 0; j < kClassCount; ++j)
        {
            const RTTI& a = tree.records[i];
            const RTTI& b = tree.records[j];
            if (i == j || a.base == nullptr || a.base != b.base)
                continue;
            EXPECT_EQ(a.runtimeTypeIndex < b.runtimeTypeIndex, std::strcmp(a.className, b.className) < 0)
                << a.className << " / " << b.className;
        }
    // Spelled out for the components: upper case sorts before lower case.
    EXPECT_LT(tree.Named("Behaviour")->runtimeTypeIndex, tree.Named("Collider")->runtimeTypeIndex);
    EXPECT_LT(tree.Named("Collider")->runtimeTypeIndex, tree.Named("Transform")->runtimeTypeIndex);
    EXPECT_LT(tree.Named("Transform")->runtimeTypeIndex, tree.Named("ZUpperSibling")->runtimeTypeIndex);
    EXPECT_LT(tree.Named("ZUpperSibling")->runtimeTypeIndex, tree.Named("aLowerSibling")->runtimeTypeIndex);
}

TEST(TypeManager, DescendantCountsAndLeaves)
{
    RegisteredClassTree tree;
    struct Case
    {
        const char* name;
        uint32_t descendants;
    };
    const Case cases[] = {{"Component", 20},  {"Behaviour", 7}, {"Collider", 4},     {"Texture", 3},
                          {"GameManager", 7}, {"Mesh", 1},      {"RectTransform", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(tree.Named(c.name)->descendantCount, c.descendants) << c.name;
}

// Answers kept aside from the registry (a class record found by id) are good only while no class
// is registered and nothing is numbered again; questions leave the generation alone.
TEST(TypeManager, RegisteringAndNumberingChangeTheRegistryGeneration)
{
    RegisteredClassTree tree;
    uint64_t generation = TypeManager::GetRegistryGeneration();
    EXPECT_NE(generation, 0u);
    EXPECT_NE(tree.Named("Behaviour"), nullptr);
    EXPECT_NE(tree.types.ClassIDToRTTI(114), nullptr);
    EXPECT_EQ(TypeManager::GetRegistryGeneration(), generation);

    RTTI late;
    const ClassLine line = {"LateComponent", 330, "Component", false};
    std::map<std::string, RTTI*> byName = {{"Component", const_cast<RTTI*>(tree.Named("Component"))}};
    tree.types.RegisterType(RegisteredClassTree::MakeRecord(line, byName, &late));
    EXPECT_NE(TypeManager::GetRegistryGeneration(), generation);
    generation = TypeManager::GetRegistryGeneration();
    tree.types.InitializeAllTypes();
    EXPECT_NE(TypeManager::GetRegistryGeneration(), generation);
    EXPECT_TRUE(RTTI::IsDerivedFrom(&late, tree.Named("Component")));
}

TEST(TypeManager, BuiltinTypesAreSeparateRootsAfterTheClassTree)
{
    RegisteredClassTree tree;
    const char* const names[] = {"int",
                                 "bool",
                                 "float",
                                 "void",
                                 "Polygon2D",
                                 "Vector3f",
                                 "AudioMixerLiveUpdateBool",
                                 "AudioMixerLiveUpdateFloat",
                                 "Collision",
                                 "Collision2D",
                                 "CodeObject",
                                 "RootMotionData"};
    const int32_t ids[] = {100000, 100001, 100002, 100011, 100010, 100005,
                           100009, 100008, 100004, 100007, 100003, 100006};
    for (size_t i = 0; i < 12; ++i)
    {
        const RTTI* type = tree.types.ClassIDToRTTI(ids[i]);
        ASSERT_NE(type, nullptr) << names[i];
        EXPECT_STREQ(type->className, names[i]);
        EXPECT_EQ(type->base, nullptr);
        EXPECT_EQ(type->factory, nullptr);
        EXPECT_EQ(type->size, 0);
        EXPECT_EQ(type->descendantCount, 1u);
        EXPECT_GE(type->runtimeTypeIndex, kClassCount);
        TypeManager::RuntimeTypeRange range = tree.types.GetRuntimeTypeRange(ids[i]);
        EXPECT_EQ(range.runtimeTypeIndex, type->runtimeTypeIndex);
    }
    EXPECT_EQ(tree.types.GetRuntimeTypeRange(7).runtimeTypeIndex, RTTI::kUndefinedRuntimeTypeIndex);
}

TEST(TypeManager, LookupsByIdAndName)
{
    RegisteredClassTree tree;
    EXPECT_STREQ(tree.types.ClassIDToName(1), "GameObject");
    EXPECT_STREQ(tree.types.ClassIDToName(7), "");
    EXPECT_EQ(tree.types.ClassIDToRTTI(7), nullptr);
    EXPECT_EQ(tree.types.ClassNameToClassID("GameObject"), 1);
    EXPECT_EQ(tree.types.ClassNameToClassID("gameobject"), -1);
    EXPECT_EQ(tree.types.ClassNameToRTTI("gameobject", false), nullptr);
    EXPECT_EQ(tree.types.ClassNameToRTTI("gameobject", true), tree.Named("GameObject"));
    EXPECT_EQ(tree.types.ClassNameToRTTI("GAMEOBJECT", true), tree.Named("GameObject"));
    EXPECT_EQ(tree.types.ClassNameToRTTI("GameObjectX", true), nullptr);
    EXPECT_EQ(tree.types.GetHighestClassID(), 100011);
    const TypeManager::RuntimeTypeRange range = tree.types.GetRuntimeTypeRange(2);
    EXPECT_EQ(range.runtimeTypeIndex, tree.Named("Component")->runtimeTypeIndex);
    EXPECT_EQ(range.descendantCount, tree.Named("Component")->descendantCount);
}

TEST(TypeManager, FindAllDerivedClassesInIndexOrder)
{
    RegisteredClassTree tree;
    dynamic_array<const RTTI*> found(kMemTest);
    tree.types.FindAllDerivedClasses(tree.Named("Collider"), found, false);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_STREQ(found[0]->className, "Collider");
    EXPECT_STREQ(found[1]->className, "BoxCollider");
    EXPECT_STREQ(found[2]->className, "MeshCollider");
    EXPECT_STREQ(found[3]->className, "SphereCollider");

    dynamic_array<int32_t> ids(kMemTest);
    tree.types.FindAllDerivedClassIDs(8, ids, true);        // Behaviour, concrete only
    std::vector<int32_t> expected = {81, 82, 20, 114, 108}; // AudioListener, AudioSource, Camera, CodeBehaviour, Light
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), expected);

    dynamic_array<int32_t> none(kMemTest);
    tree.types.FindAllDerivedClassIDs(7, none, false);
    EXPECT_TRUE(none.empty());
}

TEST(TypeManager, DuplicateClassIDLogsTheConflictAndTheLaterClassWins)
{
    RegisteredClassTree tree;
    RTTI other = {};
    TypeRegistrationRecord record = {};
    record.base = tree.Named("Component");
    record.className = "OtherThing";
    record.classNamespace = "";
    record.persistentTypeID = 1;
    record.runtimeTypeIndex = RTTI::kUndefinedRuntimeTypeIndex;
    record.type = &other;
    testing::internal::CaptureStdout();
    tree.types.RegisterType(record);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("ClassID 1 (OtherThing) conflicts with that of another class (GameObject). "
                          "Please resolve the conflict."),
              std::string::npos)
        << output;
    EXPECT_EQ(tree.types.ClassIDToRTTI(1), &other);
}

TEST(TypeManager, ClassFlag)
{
    RegisteredClassTree tree;
    EXPECT_FALSE(tree.Named("Camera")->classFlag);
    tree.types.SetClassFlag(20);
    EXPECT_TRUE(tree.Named("Camera")->classFlag);
    tree.types.SetClassFlag(7); // no class: nothing
}

TEST(TypeManager, UnregisteredTypeIsSharedPerIdAcrossThreads)
{
    TypeManager types;
    const RTTI* first = types.GetUnregisteredType(5000);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->className, "[UNREGISTERED]");
    EXPECT_EQ(first->size, -1);
    EXPECT_EQ(first->persistentTypeID, 5000);
    EXPECT_EQ(first->runtimeTypeIndex, RTTI::kUndefinedRuntimeTypeIndex);
    EXPECT_EQ(types.GetUnregisteredType(5000), first);
    EXPECT_NE(types.GetUnregisteredType(-1), nullptr); // any id, reserved map keys included
    EXPECT_EQ(types.GetUnregisteredType(-1), types.GetUnregisteredType(-1));

    std::vector<std::thread> threads;
    std::vector<const RTTI*> seen(4 * 50);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                seen[t * 50 + i] = types.GetUnregisteredType(6000 + i);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < 4; ++t)
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(seen[t * 50 + i], seen[i]);
}

int s_CallbackOrder[8];
int s_CallbackCount = 0;
void StartupOf3()
{
    s_CallbackOrder[s_CallbackCount++] = 3;
}
void StartupOf20()
{
    s_CallbackOrder[s_CallbackCount++] = 20;
}
void StartupOf150()
{
    s_CallbackOrder[s_CallbackCount++] = 150;
}
void LateOf20()
{
    s_CallbackOrder[s_CallbackCount++] = -20;
}
void ShutdownOf150()
{
    s_CallbackOrder[s_CallbackCount++] = 1150;
}

TEST(TypeManager, CallbacksRunInAscendingClassIdOrder)
{
    TypeManager types;
    RTTI records[3] = {};
    struct Line
    {
        int32_t id;
        TypeCallback* init;
        TypeCallback* late;
        TypeCallback* shutdown;
    };
    const Line lines[] = {{150, &StartupOf150, nullptr, &ShutdownOf150},
                          {3, &StartupOf3, nullptr, nullptr},
                          {20, &StartupOf20, &LateOf20, nullptr}};
    for (int i = 0; i < 3; ++i)
    {
        TypeRegistrationRecord record = {};
        record.className = i == 0 ? "A" : i == 1 ? "B" : "C";
        record.classNamespace = "";
        record.persistentTypeID = lines[i].id;
        record.runtimeTypeIndex = RTTI::kUndefinedRuntimeTypeIndex;
        record.type = &records[i];
        record.initCallback = lines[i].init;
        record.postInitCallback = lines[i].late;
        record.cleanupCallback = lines[i].shutdown;
        types.RegisterType(record);
    }
    s_CallbackCount = 0;
    types.CallStartupCallbacks();
    types.CallLateStartupCallbacks();
    types.CallShutdownCallbacks();
    ASSERT_EQ(s_CallbackCount, 5);
    const int expected[] = {3, 20, 150, -20, 1150};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s_CallbackOrder[i], expected[i]);
}

TEST(TypeManager, NumberingTwiceGivesTheSameResult)
{
    TypeManager types;
    RTTI object = {}, a = {}, b = {};
    auto make = [](RTTI* type, const RTTI* base, const char* name, int32_t id) {
        TypeRegistrationRecord record = {};
        record.base = base;
        record.className = name;
        record.classNamespace = "";
        record.persistentTypeID = id;
        record.runtimeTypeIndex = RTTI::kUndefinedRuntimeTypeIndex;
        record.type = type;
        return record;
    };
    types.RegisterType(make(&b, &object, "B", 12));
    types.RegisterType(make(&object, nullptr, "Object", 0));
    types.RegisterType(make(&a, &object, "A", 11));
    types.InitializeAllTypes();
    const uint32_t indexA = a.runtimeTypeIndex, indexB = b.runtimeTypeIndex;
    types.InitializeAllTypes();
    EXPECT_EQ(object.runtimeTypeIndex, 0u);
    EXPECT_EQ(object.descendantCount, 3u);
    EXPECT_EQ(a.runtimeTypeIndex, indexA);
    EXPECT_EQ(b.runtimeTypeIndex, indexB);
    EXPECT_EQ(indexA, 1u);
    EXPECT_EQ(indexB, 2u);
}
}
