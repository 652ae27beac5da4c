#include "Runtime/Scripting/Serialization/ScriptReferenceTransfers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/RemapFunctorTempRemapTable.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Tests/ScriptFieldHandlerTesting.h"
#include "Runtime/Scripting/Tests/ScriptFieldTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/ScriptableObject.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Reflect.h"

namespace FieldRefTest
{
using scriptrt::Ref;

// A TextAsset's script object is a QuellinEngine.Object (the script API has no class of its own
// for it); a native component's is a QuellinEngine.Component.
class Dock : public QuellinEngine::ScriptableObject
{
    SCRIPT_CLASS(Dock, QuellinEngine::ScriptableObject);

public:
    Ref<QuellinEngine::Object> cargo;
    Ref<QuellinEngine::Component> crane;
    Ref<scriptrt::Array<Ref<QuellinEngine::Object>>> manifest;
    Ref<scriptrt::Array<Ref<QuellinEngine::Component>>> cranes;
};

// What a script behaviour holds: references into its own file and into another one, as single
// fields, an array and a list.
class Harbour : public System::Object
{
    SCRIPT_CLASS(Harbour, System::Object);

public:
    Ref<QuellinEngine::Object> local;
    Ref<QuellinEngine::Object> remote;
    Ref<QuellinEngine::Object> none;
    Ref<QuellinEngine::Component> wrong;
    Ref<scriptrt::Array<Ref<QuellinEngine::Object>>> array;
    Ref<System::Collections::Generic::List<Ref<QuellinEngine::Object>>> list;
};

// An older layout of Dock: "cargo" was a component and the other fields did not exist yet.
class OldDock : public QuellinEngine::ScriptableObject
{
    SCRIPT_CLASS(OldDock, QuellinEngine::ScriptableObject);

public:
    Ref<QuellinEngine::Component> cargo;
};
} // namespace FieldRefTest

SCRIPT_REFLECT(FieldRefTest::Dock, "FieldRefTest", SCRIPT_FIELD(cargo), SCRIPT_FIELD(crane), SCRIPT_FIELD(manifest),
               SCRIPT_FIELD(cranes));
SCRIPT_REFLECT(FieldRefTest::Harbour, "FieldRefTest", SCRIPT_FIELD(local), SCRIPT_FIELD(remote), SCRIPT_FIELD(none),
               SCRIPT_FIELD(wrong), SCRIPT_FIELD(array), SCRIPT_FIELD(list));
SCRIPT_REFLECT(FieldRefTest::OldDock, "FieldRefTest", SCRIPT_FIELD(cargo));

namespace
{
using FieldRefTest::Dock;
using scriptrt::Ref;

template<class T>
Ref<T> As(ScriptingObjectPtr object)
{
    return scriptrt::FromObject<T>(reinterpret_cast<System::Object*>(object));
}

template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

ScriptingArrayPtr NewArray(ScriptingClassPtr elementClass, std::initializer_list<ScriptingObjectPtr> elements)
{
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), elements.size());
    int64_t i = 0;
    for (ScriptingObjectPtr element : elements)
        ScriptingArrayStoreReference(array, i++, element);
    return array;
}

std::vector<ScriptingObjectPtr> Elements(const ScriptArrayRecord& record)
{
    std::vector<ScriptingObjectPtr> out; // compared at once, while the array keeps them alive
    for (int32_t i = 0; i < record.count; ++i)
        out.push_back(ScriptingArrayLoadReference(record.array, i));
    return out;
}

// Native objects the fields point at, destroyed with the fixture.
class ScriptReferenceTransfers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a = Produce<TextAsset>();
        b = Produce<TextAsset>();
        gadget = Produce<TestNativeGadget>();
        TestNativeGadget* gone = Produce<TestNativeGadget>();
        goneID = gone->GetInstanceID();
        Object::Destroy(gone);
    }
    void TearDown() override
    {
        Object::Destroy(gadget);
        Object::Destroy(b);
        Object::Destroy(a);
    }

    static ScriptingObjectPtr Wrapper(Object* object) { return GetOrCreateScriptingWrapper(object); }
    // A script object whose native object was destroyed. Keep it in a local: the collector does
    // not see the fixture, which lives on the C++ heap.
    static ScriptingObjectPtr DestroyedWrapper()
    {
        TestNativeGadget* native = Produce<TestNativeGadget>();
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(native);
        Object::Destroy(native);
        return wrapper;
    }

    TextAsset* a = nullptr;
    TextAsset* b = nullptr;
    TestNativeGadget* gadget = nullptr;
    int32_t goneID = 0; // an object that no longer exists
};

TEST_F(ScriptReferenceTransfers, StreamFormAndReadBackInBothByteOrders)
{
    struct Case
    {
        const char* label;
        bool bigEndian;
        bool serializedFile; // transfer flag 0x1: (file id, path id) instead of instance identifiers
    };
    const Case cases[] = {
        {"little-endian, identifiers", false, false},
        {"big-endian, identifiers", true, false},
        {"little-endian, file and path ids", false, true},
        {"big-endian, file and path ids", true, true},
    };
    TablePersistentManager files;
    const int64_t kWidePathID = (int64_t(1) << 40) + 3; // a path id that needs all 64 bits
    files.table = {{a->GetInstanceID(), 0, 7}, {b->GetInstanceID(), 2, 9}, {gadget->GetInstanceID(), 1, kWidePathID}};
    const ScriptingClassPtr objectClass = QuellinEngine::Object::Class();
    const ScriptingObjectPtr goneWrapper = DestroyedWrapper();

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const uint32_t flags = c.serializedFile ? static_cast<uint32_t>(kReadWriteFromSerializedFile) : 0u;
        auto stored = [&](Object* object, int32_t fileID, int64_t pathID) {
            return c.serializedFile ? std::make_pair(fileID, pathID)
                                    : std::make_pair(object->GetInstanceID(), int64_t(0));
        };
        const auto refA = stored(a, 0, 7);
        const auto refB = stored(b, 2, 9);
        const auto refGadget = stored(gadget, 1, kWidePathID);
        const std::vector<uint8_t> expected = StreamBuilder(c.bigEndian)
                                                  .Ref(refA.first, refA.second)           // cargo
                                                  .Ref(refGadget.first, refGadget.second) // crane
                                                  .I32(3)                                 // manifest: count,
                                                  .Ref(refB.first, refB.second)           // no alignment
                                                  .Ref(0, 0)
                                                  .Ref(refA.first, refA.second)
                                                  .I32(1)    // a destroyed
                                                  .Ref(0, 0) // object: 0
                                                  .Data();

        Ref<Dock> source = Dock::New();
        ScriptArrayRecord manifest{NewArray(objectClass, {Wrapper(b), nullptr, Wrapper(a), goneWrapper}), 3};
        source->cargo = As<QuellinEngine::Object>(Wrapper(a));
        source->crane = As<QuellinEngine::Component>(Wrapper(gadget));
        ScriptArrayRecord gone{NewArray(objectClass, {goneWrapper}), 1};
        FieldDriver writer(Managed(source), Dock::Class());
        writer.AddReference("cargo");
        writer.AddReference("crane");
        writer.AddReferenceArray("manifest", objectClass, manifest); // a list's record: 3 of 4 items
        writer.AddReferenceArray("manifest", objectClass, gone);
        if (!c.bigEndian)
        {
            EXPECT_EQ(ToVector(writer.Write(flags)), expected);
        }

        Ref<Dock> target = Dock::New();
        ScriptArrayRecord readManifest; // the field holds no array: count -1
        ScriptArrayRecord readGone;
        FieldDriver reader(Managed(target), Dock::Class());
        reader.AddReference("cargo");
        reader.AddReference("crane");
        reader.AddReferenceArray("manifest", objectClass, readManifest);
        reader.AddReferenceArray("manifest", objectClass, readGone);
        EXPECT_EQ(reader.Read(expected, c.bigEndian, flags), expected.size());
        EXPECT_EQ(Managed(target->cargo), Wrapper(a));
        EXPECT_EQ(Managed(target->crane), Wrapper(gadget));
        ASSERT_NE(readManifest.array, nullptr);
        EXPECT_EQ(ScriptingObjectGetClass(readManifest.array), ScriptingArrayClassGet(objectClass, 1));
        EXPECT_EQ(Elements(readManifest), (std::vector<ScriptingObjectPtr>{Wrapper(b), nullptr, Wrapper(a)}));
        EXPECT_EQ(Elements(readGone), std::vector<ScriptingObjectPtr>{nullptr});
    }
}

TEST_F(ScriptReferenceTransfers, ReadStoresNullForObjectsTheFieldCannotHold)
{
    struct Case
    {
        const char* label;
        const char* field;
        Object* stored; // null: the identifier below
        int32_t storedID;
        Object* expected; // null: the field reads null
    };
    const Case cases[] = {
        {"component into a component field", "crane", gadget, 0, gadget},
        {"text asset into a component field", "crane", a, 0, nullptr},
        {"text asset into an object field", "cargo", a, 0, a},
        {"component into an object field", "cargo", gadget, 0, gadget},
        {"destroyed object", "cargo", nullptr, goneID, nullptr},
        {"null", "cargo", nullptr, 0, nullptr},
    };
    for (bool bigEndian : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.label) + (bigEndian ? ", big-endian" : ", little-endian"));
            const int32_t id = c.stored != nullptr ? c.stored->GetInstanceID() : c.storedID;
            Ref<Dock> dock = Dock::New();
            // Whatever the field held before is replaced.
            dock->cargo = As<QuellinEngine::Object>(Wrapper(b));
            dock->crane = As<QuellinEngine::Component>(Wrapper(gadget));
            FieldDriver reader(Managed(dock), Dock::Class());
            reader.AddReference(c.field);
            reader.Read(StreamBuilder(bigEndian).Ref(id, 0).Data(), bigEndian);
            ScriptingObjectPtr value = std::string(c.field) == "cargo" ? Managed(dock->cargo) : Managed(dock->crane);
            EXPECT_EQ(value, c.expected != nullptr ? Wrapper(c.expected) : nullptr);
        }

    // The same rule per element of an array of components.
    ScriptArrayRecord cranes;
    Ref<Dock> dock = Dock::New();
    FieldDriver reader(Managed(dock), Dock::Class());
    reader.AddReferenceArray("cranes", QuellinEngine::Component::Class(), cranes);
    reader.Read(
        StreamBuilder(false).I32(3).Ref(a->GetInstanceID(), 0).Ref(gadget->GetInstanceID(), 0).Ref(goneID, 0).Data(),
        false);
    EXPECT_EQ(Elements(cranes), (std::vector<ScriptingObjectPtr>{nullptr, Wrapper(gadget), nullptr}));
}

TEST_F(ScriptReferenceTransfers, ArrayReadReusesTheArrayOnlyWhenTheCountMatches)
{
    const ScriptingClassPtr objectClass = QuellinEngine::Object::Class();
    Ref<Dock> dock = Dock::New();
    ScriptingArrayPtr two = NewArray(objectClass, {Wrapper(b), Wrapper(b)});
    struct Case
    {
        const char* label;
        ScriptArrayRecord record;
        int32_t storedCount;
        bool sameArray;
    };
    const Case cases[] = {
        {"same count", {two, 2}, 2, true},
        {"other count", {two, 2}, 1, false},
        {"no array", {nullptr, -1}, 2, false},
        {"empty stored array", {two, 2}, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        ScriptArrayRecord record = c.record;
        StreamBuilder stream(false);
        stream.I32(c.storedCount);
        for (int32_t i = 0; i < c.storedCount; ++i)
            stream.Ref(a->GetInstanceID(), 0);
        FieldDriver reader(Managed(dock), Dock::Class());
        reader.AddReferenceArray("manifest", objectClass, record);
        reader.Read(stream.Data(), false);
        EXPECT_EQ(record.array == two, c.sameArray);
        EXPECT_EQ(record.count, c.storedCount);
        ASSERT_NE(record.array, nullptr);
        EXPECT_EQ(ScriptingArrayLength(record.array), c.storedCount);
        // Elements are overwritten, also in a reused array.
        EXPECT_EQ(Elements(record), std::vector<ScriptingObjectPtr>(c.storedCount, Wrapper(a)));
    }
}

std::string DescribeNode(const TypeTreeIterator& node)
{
    const TypeTreeNode& n = node.GetNode();
    char text[256];
    std::snprintf(text, sizeof(text), "%*s%s %s size=%d v%d flags=0x%x%s", 2 * n.m_Level, "", node.Name(),
                  node.TypeName(), n.m_ByteSize, n.m_Version, n.m_MetaFlag, n.m_IsArray ? " array" : "");
    return text;
}

std::vector<std::string> Describe(const TypeTree& tree)
{
    std::vector<std::string> lines;
    // Nodes are stored depth first; a walk in index order lists them in that order.
    std::vector<TypeTreeIterator> stack{tree.Root()};
    while (!stack.empty())
    {
        TypeTreeIterator node = stack.back();
        stack.pop_back();
        lines.push_back(DescribeNode(node));
        std::vector<TypeTreeIterator> children;
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            children.push_back(child);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return lines;
}

TEST_F(ScriptReferenceTransfers, TypeTreeNamesTheFieldClassAndReadsBackInBothByteOrders)
{
    const ScriptingClassPtr objectClass = QuellinEngine::Object::Class();
    Ref<Dock> dock = Dock::New();
    ScriptArrayRecord manifest{nullptr, -1};
    ScriptArrayRecord cranes{nullptr, -1};
    FieldDriver driver(Managed(dock), Dock::Class());
    driver.AddReference("cargo");
    driver.AddReference("crane", kStrongPPtrMask);
    driver.AddReferenceArray("manifest", objectClass, manifest);
    driver.AddReferenceArray("cranes", QuellinEngine::Component::Class(), cranes, kStrongPPtrMask);
    TypeTree tree;
    driver.BuildTree(tree);
    const std::vector<std::string> expected = {
        "Base Driven size=-1 v1 flags=0x0",
        "  cargo PPtr<$Object> size=12 v1 flags=0x0",
        "    m_FileID int size=4 v1 flags=0x1",
        "    m_PathID SInt64 size=8 v1 flags=0x1",
        "  crane PPtr<$Component> size=12 v1 flags=0x40",
        "    m_FileID int size=4 v1 flags=0x41",
        "    m_PathID SInt64 size=8 v1 flags=0x41",
        "  manifest vector size=-1 v1 flags=0x0",
        "    Array Array size=-1 v1 flags=0x0 array",
        "      size int size=4 v1 flags=0x0",
        "      data PPtr<$Object> size=12 v1 flags=0x0",
        "        m_FileID int size=4 v1 flags=0x1",
        "        m_PathID SInt64 size=8 v1 flags=0x1",
        "  cranes vector size=-1 v1 flags=0x40",
        "    Array Array size=-1 v1 flags=0x40 array",
        "      size int size=4 v1 flags=0x40",
        "      data PPtr<$Component> size=12 v1 flags=0x40",
        "        m_FileID int size=4 v1 flags=0x41",
        "        m_PathID SInt64 size=8 v1 flags=0x41",
    };
    EXPECT_EQ(Describe(tree), expected);

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::vector<uint8_t> stream = StreamBuilder(bigEndian)
                                                .Ref(a->GetInstanceID(), 0)
                                                .Ref(gadget->GetInstanceID(), 0)
                                                .I32(2)
                                                .Ref(b->GetInstanceID(), 0)
                                                .Ref(gadget->GetInstanceID(), 0)
                                                .I32(1)
                                                .Ref(gadget->GetInstanceID(), 0)
                                                .Data();
        Ref<Dock> target = Dock::New();
        ScriptArrayRecord readManifest;
        ScriptArrayRecord readCranes;
        FieldDriver reader(Managed(target), Dock::Class());
        reader.AddReference("cargo");
        reader.AddReference("crane");
        reader.AddReferenceArray("manifest", objectClass, readManifest);
        reader.AddReferenceArray("cranes", QuellinEngine::Component::Class(), readCranes);
        reader.ReadTree(tree, stream, bigEndian ? static_cast<uint32_t>(kSwapEndianess) : 0u);
        EXPECT_EQ(Managed(target->cargo), Wrapper(a));
        EXPECT_EQ(Managed(target->crane), Wrapper(gadget));
        EXPECT_EQ(Elements(readManifest), (std::vector<ScriptingObjectPtr>{Wrapper(b), Wrapper(gadget)}));
        EXPECT_EQ(Elements(readCranes), std::vector<ScriptingObjectPtr>{Wrapper(gadget)});
    }
}

TEST_F(ScriptReferenceTransfers, TypeTreeReadKeepsAbsentFieldsAndReadsOtherTypeNamesByMember)
{
    // Stored by the older layout: "cargo" as "PPtr<$Component>", nothing else.
    Ref<FieldRefTest::OldDock> old = FieldRefTest::OldDock::New();
    old->cargo = As<QuellinEngine::Component>(Wrapper(gadget));
    FieldDriver oldDriver(Managed(old), FieldRefTest::OldDock::Class());
    oldDriver.AddReference("cargo");
    TypeTree stored;
    oldDriver.BuildTree(stored);
    const std::vector<uint8_t> bytes = ToVector(oldDriver.Write());

    const ScriptingClassPtr objectClass = QuellinEngine::Object::Class();
    Ref<Dock> dock = Dock::New();
    dock->crane = As<QuellinEngine::Component>(Wrapper(gadget));
    ScriptingArrayPtr kept = NewArray(objectClass, {Wrapper(a)});
    ScriptArrayRecord manifest{kept, 1};
    FieldDriver reader(Managed(dock), Dock::Class());
    reader.AddReference("cargo");
    reader.AddReference("crane");
    reader.AddReferenceArray("manifest", objectClass, manifest);
    reader.ReadTree(stored, bytes);
    EXPECT_EQ(Managed(dock->cargo), Wrapper(gadget));
    EXPECT_EQ(Managed(dock->crane), Wrapper(gadget));
    EXPECT_EQ(manifest.array, kept);
    EXPECT_EQ(Elements(manifest), std::vector<ScriptingObjectPtr>{Wrapper(a)});
}

// Maps one identifier to another and records every call.
class SwapFunctor : public GenerateIDFunctor
{
public:
    SwapFunctor(int32_t from, int32_t to) : m_From(from), m_To(to) {}
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
    {
        calls.push_back({instanceID, metaFlags});
        return instanceID == m_From ? m_To : instanceID;
    }
    std::vector<std::pair<int32_t, uint32_t>> calls;

private:
    int32_t m_From;
    int32_t m_To;
};

TEST_F(ScriptReferenceTransfers, RemapReplacesIdentifiersOnlyWithWriteBack)
{
    const ScriptingClassPtr objectClass = QuellinEngine::Object::Class();
    const ScriptingObjectPtr goneWrapper = DestroyedWrapper();
    for (bool writeBack : {true, false})
    {
        SCOPED_TRACE(writeBack ? "write-back" : "visit only");
        Ref<Dock> dock = Dock::New();
        dock->cargo = As<QuellinEngine::Object>(Wrapper(a));
        dock->crane = As<QuellinEngine::Component>(goneWrapper);
        ScriptingArrayPtr array = NewArray(objectClass, {Wrapper(a), nullptr, Wrapper(b)});
        ScriptArrayRecord manifest{array, 3};
        FieldDriver driver(Managed(dock), Dock::Class());
        driver.AddReference("cargo", kStrongPPtrMask);
        driver.AddReference("crane");
        driver.AddReferenceArray("manifest", objectClass, manifest, kStrongPPtrMask);
        SwapFunctor functor(a->GetInstanceID(), b->GetInstanceID());
        driver.Remap(functor, writeBack);

        const std::vector<std::pair<int32_t, uint32_t>> expectedCalls = {{a->GetInstanceID(), kStrongPPtrMask},
                                                                         {0, 0}, // the destroyed object is 0
                                                                         {a->GetInstanceID(), kStrongPPtrMask},
                                                                         {0, kStrongPPtrMask},
                                                                         {b->GetInstanceID(), kStrongPPtrMask}};
        EXPECT_EQ(functor.calls, expectedCalls);
        Object* first = writeBack ? static_cast<Object*>(b) : a;
        EXPECT_EQ(Managed(dock->cargo), Wrapper(first));
        EXPECT_EQ(manifest.array, array); // same count: the same array, elements re-assigned
        EXPECT_EQ(Elements(manifest), (std::vector<ScriptingObjectPtr>{Wrapper(first), nullptr, Wrapper(b)}));
        // Every field is assigned from its identifier: a destroyed object's script object is dropped.
        EXPECT_EQ(dock->crane.object(), nullptr);
    }
}

TEST_F(ScriptReferenceTransfers, ConversionsBetweenArraysAndIdentifiers)
{
    const ScriptingClassPtr componentClass = QuellinEngine::Component::Class();
    ScriptingArrayPtr array = NewArray(componentClass, {Wrapper(gadget), nullptr});
    int32_t ids[3] = {-1, -1, -1};
    ManagedObjectsToInstanceIDs(array, 3, ids); // beyond the array's length: 0
    EXPECT_EQ(ids[0], gadget->GetInstanceID());
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(ids[2], 0);

    const int32_t stored[] = {gadget->GetInstanceID(), a->GetInstanceID(), goneID};
    ScriptArrayRecord record;
    InstanceIDsToManagedObjects(stored, 3, componentClass, 0, record);
    EXPECT_EQ(Elements(record), (std::vector<ScriptingObjectPtr>{Wrapper(gadget), nullptr, nullptr}));
    EXPECT_EQ(ScriptReferenceFromInstanceID(a->GetInstanceID(), nullptr, 0), Wrapper(a));
}
// ---- Through the command lists, files and the persistent manager ---------------------------------

using FieldRefTest::Harbour;
typedef System::Collections::Generic::List<Ref<QuellinEngine::Object>> ObjectList;

TextAsset* NewText(const char* text)
{
    TextAsset* asset = Produce<TextAsset>();
    asset->SetScriptDontDirty(EngineString(text));
    return asset;
}

std::string TextOf(ScriptingObjectPtr wrapper)
{
    Object* native = ScriptingObjectGetCachedPtr(wrapper);
    if (native == nullptr || !native->IsDerivedFrom<TextAsset>())
        return "<none>";
    return static_cast<TextAsset*>(native)->GetScript().c_str();
}

TEST_F(ScriptReferenceTransfers, ReferencesIntoTheSameAndAnotherFileComeBackThroughThePersistentManager)
{
    for (bool typeTrees : {false, true})
    {
        SCOPED_TRACE(typeTrees ? "with type trees" : "without type trees");
        ScopedSerializedFiles files("script_references");
        const std::string pathA = files.PathOf("harbour.assets");
        const std::string pathB = files.PathOf("shared.assets");
        {
            // Written with references converted to (file id, path id): "one" is object 1 of the
            // same file, "two" object 1 of the first external file.
            TextAsset* one = NewText("one");
            TextAsset* two = NewText("two");
            Ref<Harbour> harbour = Harbour::New();
            harbour->local = As<QuellinEngine::Object>(Wrapper(one));
            harbour->remote = As<QuellinEngine::Object>(Wrapper(two));
            harbour->wrong = As<QuellinEngine::Component>(Wrapper(gadget)); // not in any file: stored as 0
            harbour->array = scriptrt::Array<Ref<QuellinEngine::Object>>::New(3);
            (*harbour->array)[0] = harbour->local;
            (*harbour->array)[2] = harbour->remote;
            harbour->list = ObjectList::New();
            harbour->list->Add(harbour->remote);
            harbour->list->Add(harbour->local);
            ScriptFieldHolder* holder = Produce<ScriptFieldHolder>();
            holder->SetInstance(Managed(harbour), Harbour::Class(), nullptr);

            SerializedFileWriter::Settings settings;
            settings.typeTrees = typeTrees;
            SerializedFileWriter writerA(settings);
            SerializedFileWriter writerB(settings);
            {
                TablePersistentManager ids;
                ids.table = {{one->GetInstanceID(), 0, 1}, {two->GetInstanceID(), 1, 1}};
                writerA.AddObject(*one, 1);
                writerA.AddObject(*holder, 2);
                writerB.AddObject(*two, 1);
            }
            writerA.AddExternal(pathB.c_str(), GUID(), 0);
            ASSERT_TRUE(writerA.WriteToFile(pathA.c_str()));
            ASSERT_TRUE(writerB.WriteToFile(pathB.c_str()));
            Object::Destroy(holder);
            Object::Destroy(two);
            Object::Destroy(one);
        }

        ScriptFieldHolder::s_ClassForRead = Harbour::Class();
        Object* loaded = files.Load(pathA, 2);
        ScriptFieldHolder::s_ClassForRead = nullptr;
        ASSERT_NE(loaded, nullptr);
        ASSERT_TRUE(loaded->IsDerivedFrom<ScriptFieldHolder>());
        Ref<Harbour> harbour = As<Harbour>(static_cast<ScriptFieldHolder*>(loaded)->GetInstance());
        ASSERT_NE(harbour.object(), nullptr);

        Object* one = files.Loaded(pathA, 1);
        Object* two = files.Loaded(pathB, 1);
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(Managed(harbour->local), Wrapper(one));
        EXPECT_EQ(Managed(harbour->remote), Wrapper(two));
        EXPECT_EQ(TextOf(Managed(harbour->local)), "one");
        EXPECT_EQ(TextOf(Managed(harbour->remote)), "two");
        EXPECT_EQ(harbour->none.object(), nullptr);
        EXPECT_EQ(harbour->wrong.object(), nullptr);
        ASSERT_NE(harbour->array.object(), nullptr);
        ASSERT_EQ(harbour->array->get_Length(), 3);
        EXPECT_EQ((*harbour->array)[0].object(), harbour->local.object());
        EXPECT_EQ((*harbour->array)[1].object(), nullptr);
        EXPECT_EQ((*harbour->array)[2].object(), harbour->remote.object());
        ASSERT_NE(harbour->list.object(), nullptr);
        ASSERT_EQ(harbour->list->get_Count(), 2);
        EXPECT_EQ((*harbour->list)[0].object(), harbour->remote.object());
        EXPECT_EQ((*harbour->list)[1].object(), harbour->local.object());
    }
}

TEST_F(ScriptReferenceTransfers, WrongClassInAFileReadsAsNull)
{
    // A component field whose stored reference names a text asset of the same file.
    ScopedSerializedFiles files("script_reference_class");
    const std::string path = files.PathOf("mixed.assets");
    {
        TextAsset* text = NewText("not a component");
        Ref<Harbour> harbour = Harbour::New();
        ScriptFieldHolder* holder = Produce<ScriptFieldHolder>();
        holder->SetInstance(Managed(harbour), Harbour::Class(), nullptr);
        // "wrong" is written as the text's identifier through a table that maps the gadget to it.
        harbour->wrong = As<QuellinEngine::Component>(Wrapper(gadget));
        harbour->local = As<QuellinEngine::Object>(Wrapper(text));
        SerializedFileWriter writer;
        {
            TablePersistentManager ids;
            ids.table = {{text->GetInstanceID(), 0, 1}, {gadget->GetInstanceID(), 0, 1}};
            writer.AddObject(*text, 1);
            writer.AddObject(*holder, 2);
        }
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        Object::Destroy(holder);
        Object::Destroy(text);
    }
    ScriptFieldHolder::s_ClassForRead = Harbour::Class();
    Object* loaded = files.Load(path, 2);
    ScriptFieldHolder::s_ClassForRead = nullptr;
    ASSERT_NE(loaded, nullptr);
    Ref<Harbour> harbour = As<Harbour>(static_cast<ScriptFieldHolder*>(loaded)->GetInstance());
    ASSERT_NE(harbour.object(), nullptr);
    EXPECT_EQ(TextOf(Managed(harbour->local)), "not a component");
    EXPECT_EQ(harbour->wrong.object(), nullptr);
    files.Loaded(path, 1);
}

TEST_F(ScriptReferenceTransfers, CloneRemapPointsSingleAndListReferencesAtTheCopies)
{
    for (bool writeBack : {true, false})
    {
        SCOPED_TRACE(writeBack ? "write-back" : "visit only");
        TextAsset* copyOfA = NewText("copy of a");
        TextAsset* copyOfB = NewText("copy of b");
        Ref<Harbour> harbour = Harbour::New();
        harbour->local = As<QuellinEngine::Object>(Wrapper(a));
        harbour->remote = As<QuellinEngine::Object>(Wrapper(gadget)); // not cloned: kept
        harbour->array = scriptrt::Array<Ref<QuellinEngine::Object>>::New(2);
        (*harbour->array)[1] = As<QuellinEngine::Object>(Wrapper(b));
        harbour->list = ObjectList::New();
        harbour->list->Add(As<QuellinEngine::Object>(Wrapper(b)));
        harbour->list->Add(As<QuellinEngine::Object>(Wrapper(a)));
        const System::Object* arrayBefore = harbour->array.object();
        const System::Object* listBefore = harbour->list.object();
        ScriptFieldHolder* holder = Produce<ScriptFieldHolder>();
        holder->SetInstance(Managed(harbour), Harbour::Class(), nullptr);

        RemapFunctorTempRemapTable remap(kMemTempAlloc);
        remap.Add(a->GetInstanceID(), copyOfA->GetInstanceID());
        remap.Add(b->GetInstanceID(), copyOfB->GetInstanceID());
        remap.Sort();
        ReferenceRemapTransfer transfer(kIgnoreHierarchyLinks, writeBack);
        transfer.SetGenerateIDFunctor(&remap);
        holder->VirtualRedirectTransfer(transfer);

        Object* expectedA = writeBack ? static_cast<Object*>(copyOfA) : a;
        Object* expectedB = writeBack ? static_cast<Object*>(copyOfB) : b;
        EXPECT_EQ(Managed(harbour->local), Wrapper(expectedA));
        EXPECT_EQ(Managed(harbour->remote), Wrapper(gadget));
        EXPECT_EQ(harbour->array.object(), arrayBefore);
        EXPECT_EQ((*harbour->array)[0].object(), nullptr);
        EXPECT_EQ(Managed((*harbour->array)[1]), Wrapper(expectedB));
        EXPECT_EQ(harbour->list.object(), listBefore);
        ASSERT_EQ(harbour->list->get_Count(), 2);
        EXPECT_EQ(Managed((*harbour->list)[0]), Wrapper(expectedB));
        EXPECT_EQ(Managed((*harbour->list)[1]), Wrapper(expectedA));

        Object::Destroy(holder);
        Object::Destroy(copyOfB);
        Object::Destroy(copyOfA);
    }
}
} // namespace
