// Script fields stored by value: the bytes and type trees they produce, and script instances
// written into serialized files and loaded back through the persistent manager (both byte orders,
// with and without type trees, and from an older layout of the script).
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Scripting/Serialization/ScriptValueTransfers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Scripting/Tests/ScriptFieldHandlerTesting.h"
#include "Runtime/Scripting/Tests/ScriptFieldTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeIterator.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using namespace FieldTest;

std::string Text(const Ref<String>& text)
{
    return text ? text->ToUTF8() : std::string();
}

template<class T>
Ref<Array<T>> MakeArray(std::initializer_list<T> values)
{
    Ref<Array<T>> array = Array<T>::New(static_cast<int64_t>(values.size()));
    int64_t i = 0;
    for (const T& value : values)
        (*array)[i++] = value;
    return array;
}

Ref<Crate> MakeCrate(int32_t weight, const char* label)
{
    Ref<Crate> crate = Crate::New();
    crate->weight = weight;
    crate->label = label ? String::FromUTF8(label) : Ref<String>();
    return crate;
}

QuellinEngine::Matrix4x4 CountingMatrix(float first)
{
    QuellinEngine::Matrix4x4 matrix;
    float* elements = &matrix.m00;
    for (int i = 0; i < 16; ++i)
        elements[i] = first + static_cast<float>(i);
    return matrix;
}

void FillManifest(Manifest& m)
{
    m.count = -123456;
    m.position = {1.5f, -2.25f, 3.0f};
    m.tint = {1, 2, 3, 4};
    m.pose = CountingMatrix(0.0f);
    m.ready = true;
    m.numbers = List<int32_t>::New();
    for (int32_t value : {10, 20, 30, 40, 50})
        m.numbers->Add(value);
    m.values = MakeArray<int32_t>({7, -8, 9});
    m.crate = MakeCrate(11, "first");
    m.crates = Array<Ref<Crate>>::New(3);
    (*m.crates)[0] = MakeCrate(21, "a");
    (*m.crates)[2] = MakeCrate(23, "c"); // element 1 stays null
    m.mood = Mood::Angry;
    m.rank = Rank::Admiral;
    m.cargo = {-3, {0.5f, 0.25f, 0.125f}};
    m.cargoes = MakeArray<Cargo>({{1, {1, 1, 1}}, {2, {2, 2, 2}}});
    m.names = MakeArray<Ref<String>>({"north"_s, Ref<String>(), "s\xc3\xbc\x64"_s});
    m.crateList = List<Ref<Crate>>::New();
    m.crateList->Add(MakeCrate(31, "listed"));
    m.letter = u'\u00e9';
    m.big = -(int64_t(1) << 40) - 5;
    m.ratio = 1.0 / 3.0;
    m.small = 200;
    m.bytes = MakeArray<uint8_t>({1, 2, 3, 4, 5});
    m.flags = MakeArray<bool>({true, false, true});
    m.points = MakeArray<QuellinEngine::Vector3>({{1, 2, 3}, {4, 5, 6}});
    m.v2 = {9, 8};
    m.v4 = {1, 2, 3, 4};
    m.rotation = {0.5f, 0.5f, 0.5f, 0.5f};
    m.area = {10, 20, 30, 40};
    m.bounds = {{1, 2, 3}, {4, 5, 6}};
    m.color = {0.1f, 0.2f, 0.3f, 0.4f};
    m.layers = {0x12345678};
    m.palette = MakeArray<QuellinEngine::Color32>({{1, 2, 3, 4}, {250, 251, 252, 253}});
    m.poses = MakeArray<QuellinEngine::Matrix4x4>({CountingMatrix(100.0f), CountingMatrix(200.0f)});
    m.moods = MakeArray<Mood>({Mood::Calm, Mood::Angry, Mood::Angry});
    m.hold = {77, {5, {6, 7, 8}}};
}

// The private field, through its runtime offset.
Ref<String>& Secret(Manifest& m)
{
    static const int32_t offset = ScriptingFieldGetOffset(ScriptingClassGetFieldFromName(Manifest::Class(), "secret"));
    return *reinterpret_cast<Ref<String>*>(reinterpret_cast<char*>(&m) + offset);
}

template<class T>
bool SameBytes(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template<class T>
std::vector<T> Elements(const Ref<Array<T>>& array)
{
    return array ? std::vector<T>(array->begin(), array->end()) : std::vector<T>();
}

template<class T>
std::vector<T> Elements(const Ref<List<T>>& list)
{
    std::vector<T> values;
    if (list)
        for (int32_t i = 0; i < list->get_Count(); ++i)
            values.push_back((*list)[i]);
    return values;
}

// Structs compared field by field (their fill bytes are not stored).
bool SameCargo(const Cargo& a, const Cargo& b)
{
    return a.count == b.count && SameBytes(a.offset, b.offset);
}

bool SameCargoes(const Ref<Array<Cargo>>& a, const Ref<Array<Cargo>>& b)
{
    const std::vector<Cargo> x = Elements(a), y = Elements(b);
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (!SameCargo(x[i], y[i]))
            return false;
    return true;
}

template<class T>
bool SameElementBytes(const Ref<Array<T>>& a, const Ref<Array<T>>& b)
{
    const std::vector<T> x = Elements(a), y = Elements(b);
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(T)) == 0);
}

std::vector<std::string> CrateTexts(const std::vector<Ref<Crate>>& crates)
{
    std::vector<std::string> texts;
    for (const Ref<Crate>& crate : crates)
        texts.push_back(crate ? std::to_string(crate->weight) + ":" + Text(crate->label) : "null");
    return texts;
}

std::vector<std::string> StringTexts(const Ref<Array<Ref<String>>>& strings)
{
    std::vector<std::string> texts;
    for (const Ref<String>& text : Elements(strings))
        texts.push_back(Text(text));
    return texts;
}

// Every stored field of the two manifests is equal (a null string equals an empty one: null
// strings are stored as empty ones).
void ExpectManifestsEqual(Manifest& a, Manifest& b, const std::string& label)
{
    EXPECT_EQ(a.count, b.count) << label;
    EXPECT_TRUE(SameBytes(a.position, b.position)) << label;
    EXPECT_TRUE(SameBytes(a.tint, b.tint)) << label;
    EXPECT_TRUE(SameBytes(a.pose, b.pose)) << label;
    EXPECT_EQ(a.ready, b.ready) << label;
    EXPECT_EQ(Elements(a.numbers), Elements(b.numbers)) << label;
    EXPECT_EQ(Elements(a.values), Elements(b.values)) << label;
    EXPECT_EQ(CrateTexts({a.crate}), CrateTexts({b.crate})) << label;
    EXPECT_EQ(CrateTexts(Elements(a.crates)), CrateTexts(Elements(b.crates))) << label;
    EXPECT_EQ(a.mood, b.mood) << label;
    EXPECT_EQ(a.rank, b.rank) << label;
    EXPECT_TRUE(SameCargo(a.cargo, b.cargo)) << label;
    EXPECT_TRUE(SameCargoes(a.cargoes, b.cargoes)) << label;
    EXPECT_EQ(StringTexts(a.names), StringTexts(b.names)) << label;
    EXPECT_EQ(CrateTexts(Elements(a.crateList)), CrateTexts(Elements(b.crateList))) << label;
    EXPECT_EQ(a.letter, b.letter) << label;
    EXPECT_EQ(a.big, b.big) << label;
    EXPECT_EQ(a.ratio, b.ratio) << label;
    EXPECT_EQ(a.small, b.small) << label;
    EXPECT_EQ(Elements(a.bytes), Elements(b.bytes)) << label;
    EXPECT_EQ(Elements(a.flags), Elements(b.flags)) << label;
    EXPECT_TRUE(SameElementBytes(a.points, b.points)) << label;
    EXPECT_TRUE(SameBytes(a.v2, b.v2)) << label;
    EXPECT_TRUE(SameBytes(a.v4, b.v4)) << label;
    EXPECT_TRUE(SameBytes(a.rotation, b.rotation)) << label;
    EXPECT_TRUE(SameBytes(a.area, b.area)) << label;
    EXPECT_TRUE(SameBytes(a.bounds, b.bounds)) << label;
    EXPECT_TRUE(SameBytes(a.color, b.color)) << label;
    EXPECT_TRUE(SameBytes(a.layers, b.layers)) << label;
    EXPECT_TRUE(SameElementBytes(a.palette, b.palette)) << label;
    EXPECT_TRUE(SameElementBytes(a.poses, b.poses)) << label;
    EXPECT_EQ(Elements(a.moods), Elements(b.moods)) << label;
    EXPECT_EQ(a.hold.deck, b.hold.deck) << label;
    EXPECT_TRUE(SameCargo(a.hold.cargo, b.hold.cargo)) << label;
    EXPECT_EQ(Text(Secret(a)), Text(Secret(b))) << label;
}

Ref<Manifest> FilledManifest()
{
    Ref<Manifest> m = Manifest::New();
    FillManifest(*m);
    Secret(*m) = "hush"_s;
    return m;
}

std::vector<uint8_t> FloatBytes(float value, bool bigEndian)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    if (bigEndian)
        std::reverse(bytes, bytes + 4);
    return std::vector<uint8_t>(bytes, bytes + 4);
}

ScriptFieldHolder* NewHolder(const Ref<System::Object>& instance, ScriptingClassPtr klass, int32_t tag)
{
    auto* holder = static_cast<ScriptFieldHolder*>(
        Object::Produce(TypeOf<ScriptFieldHolder>(), 0, kMemBaseObject, kCreateObjectDefault));
    holder->SetInstance(Managed(instance), klass, nullptr);
    holder->m_Tag = tag;
    return holder;
}

template<class T>
T& InstanceOf(ScriptFieldHolder& holder)
{
    return *reinterpret_cast<T*>(holder.GetInstance());
}
} // namespace

// Files written with the serialized-file writer and loaded through the persistent manager.
class ScriptValueTransfers : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        CreateAsyncReadManager();
        m_Folder = std::filesystem::temp_directory_path() / ("script_fields_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        Unload();
        ScriptFieldHolder::s_ClassForRead = nullptr;
        ScriptFieldHolder::s_CacheForRead = false;
        DestroyAsyncReadManager();
        DestroyFileSystem();
        std::filesystem::remove_all(m_Folder);
    }

    std::string PathOf(const char* name) const { return (m_Folder / name).string(); }

    // Loads the file's object 1 (a holder) whose instance is made of `klass` before its read.
    ScriptFieldHolder* Load(const std::string& path, ScriptingClassPtr klass, bool withScriptCache)
    {
        Unload();
        ScriptFieldHolder::s_ClassForRead = klass;
        ScriptFieldHolder::s_CacheForRead = withScriptCache;
        m_Manager = std::make_unique<PathNamePersistentManager>();
        SetPersistentManager(m_Manager.get());
        RegisterBuiltinTypeConverters(); // as the start-up does
        EXPECT_EQ(m_Manager->LoadFileForStartup(path.c_str()), 0) << path;
        m_Loaded = Object::IDToPointer(m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 1));
        ScriptFieldHolder::s_ClassForRead = nullptr;
        if (m_Loaded == nullptr || m_Loaded->GetType() != TypeOf<ScriptFieldHolder>())
            return nullptr;
        return static_cast<ScriptFieldHolder*>(m_Loaded);
    }
    void Unload()
    {
        if (m_Loaded != nullptr)
            Object::Destroy(m_Loaded);
        m_Loaded = nullptr;
        if (m_Manager)
        {
            SetPersistentManager(nullptr);
            m_Manager.reset();
        }
    }

    std::filesystem::path m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    Object* m_Loaded = nullptr;
};

TEST_F(ScriptValueTransfers, StoredBytesInBothByteOrders)
{
    Ref<Packed> packed = Packed::New();
    packed->flag = true;
    packed->shortValue = 0x1234;
    packed->intValue = 0x12345678;
    packed->tint = {1, 2, 3, 4};
    packed->text = "hi"_s;
    packed->switches = MakeArray<bool>({true, false, true});
    packed->pose = CountingMatrix(0.0f);

    for (bool bigEndian : {false, true})
    {
        std::vector<uint8_t> expected;
        auto add = [&](std::initializer_list<uint8_t> little, bool reverse) {
            std::vector<uint8_t> bytes(little);
            if (bigEndian && reverse)
                std::reverse(bytes.begin(), bytes.end());
            expected.insert(expected.end(), bytes.begin(), bytes.end());
        };
        add({1}, false);
        add({0, 0, 0}, false); // a boolean is followed by three fill bytes
        add({0x34, 0x12}, true);
        add({0, 0}, false); // a 16-bit value too
        add({0x78, 0x56, 0x34, 0x12}, true);
        add({1, 2, 3, 4}, false); // Color32: r, g, b, a in either order
        add({2, 0, 0, 0}, true);
        add({'h', 'i', 0, 0}, false); // the string, aligned
        add({3, 0, 0, 0}, true);
        add({1, 0, 1, 0}, false); // three booleans and one fill byte
        // The matrix row by row: stored elements 0, 4, 8, 12, 1, 5, ...
        for (int element : {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15})
            for (uint8_t byte : FloatBytes(static_cast<float>(element), bigEndian))
                expected.push_back(byte);

        if (!bigEndian)
        {
            EXPECT_EQ(WriteFields(Managed(packed), Packed::Class()), expected);
        }

        Ref<Packed> read = Packed::New();
        ReadFields(expected, Managed(read), Packed::Class(), bigEndian);
        EXPECT_EQ(read->flag, true) << bigEndian;
        EXPECT_EQ(read->shortValue, 0x1234) << bigEndian;
        EXPECT_EQ(read->intValue, 0x12345678) << bigEndian;
        EXPECT_TRUE(SameBytes(read->tint, packed->tint)) << bigEndian;
        EXPECT_EQ(Text(read->text), "hi") << bigEndian;
        EXPECT_EQ(Elements(read->switches), Elements(packed->switches)) << bigEndian;
        EXPECT_TRUE(SameBytes(read->pose, packed->pose)) << bigEndian;
    }
}

TEST_F(ScriptValueTransfers, StringFieldsOfAnyLengthWriteAndReadBack)
{
    std::string mixed;
    while (mixed.size() < 1000)
        mixed += "s\xc3\xbc\x64 \xe2\x82\xac\xf0\x9f\x98\x80 ";
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"255 ascii", std::string(255, 'x')},
        {"256 ascii", std::string(256, 'y')},
        {"257 ascii", std::string(257, 'z')},
        {"ascii then umlaut", std::string(9, 'a') + "\xc3\xbc"},
        {"1000 mixed", mixed},
    };
    for (const Case& c : cases)
    {
        Ref<Crate> source = MakeCrate(1, nullptr);
        source->label = String::FromUTF8(c.text);
        const std::vector<uint8_t> bytes = WriteFields(Managed(source), Crate::Class());
        // The weight, the byte count, the UTF-8 bytes, then fill to a multiple of 4.
        ASSERT_EQ(bytes.size(), 8 + ((c.text.size() + 3) & ~size_t(3))) << c.name;
        int32_t count = -1;
        std::memcpy(&count, &bytes[4], 4);
        EXPECT_EQ(count, static_cast<int32_t>(c.text.size())) << c.name;
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 8 + c.text.size()), c.text) << c.name;
        Ref<Crate> read = MakeCrate(0, "old");
        ReadFields(bytes, Managed(read), Crate::Class(), false);
        EXPECT_EQ(read->weight, 1) << c.name;
        ASSERT_TRUE(read->label) << c.name;
        EXPECT_EQ(Text(read->label), c.text) << c.name;
        EXPECT_NE(read->label.get(), source->label.get()) << c.name;
    }

    // A string count beyond the data is refused: the field reads as a new empty string.
    Ref<Crate> source = MakeCrate(7, "abcdefgh");
    std::vector<uint8_t> bytes = WriteFields(Managed(source), Crate::Class());
    bytes.resize(bytes.size() - 4);
    Ref<Crate> read = MakeCrate(0, "old");
    ReadFields(bytes, Managed(read), Crate::Class(), false);
    EXPECT_EQ(read->weight, 7);
    ASSERT_TRUE(read->label);
    EXPECT_EQ(Text(read->label), "");

    // So is a negative count, with the text's bytes still there, and the refusal is reported.
    bytes = WriteFields(Managed(source), Crate::Class());
    const int32_t negative = -8;
    std::memcpy(&bytes[4], &negative, 4);
    read = MakeCrate(0, "old");
    LogRecorder log;
    ReadFields(bytes, Managed(read), Crate::Class(), false);
    EXPECT_EQ(read->weight, 7);
    ASSERT_TRUE(read->label);
    EXPECT_EQ(Text(read->label), "");
    EXPECT_FALSE(log.lines.empty());
}

TEST_F(ScriptValueTransfers, TypeTreeNodesMatchTheEngineTypes)
{
    Ref<Manifest> m = FilledManifest();
    TypeTree tree;
    BuildFieldTree(Managed(m), Manifest::Class(), tree);
    struct Case
    {
        const char* path;
        const char* typeName;
        int32_t byteSize;
        int16_t version;
        uint32_t metaFlags; // the node's flags under this mask must equal `metaFlags`
        uint32_t mask;
    };
    const Case cases[] = {
        {"count", "int", 4, 1, 0, 0xFFFFFFFF},
        {"ready", "UInt8", 1, 1, 0x100 | kAlignBytesFlag, 0xFFFFFFFF},
        {"letter", "UInt16", 2, 1, 0x2000000 | kAlignBytesFlag, 0xFFFFFFFF},
        {"small", "UInt8", 1, 1, kAlignBytesFlag, 0xFFFFFFFF},
        {"mood", "SInt8", 1, 1, kAlignBytesFlag, 0xFFFFFFFF}, // an 8-bit enumeration
        {"rank", "int", 4, 1, 0, 0xFFFFFFFF},
        {"big", "SInt64", 8, 1, 0, 0xFFFFFFFF},
        {"ratio", "double", 8, 1, 0, 0xFFFFFFFF},
        {"position", "Vector3f", 12, 1, kFlowStyleFlag, 0xFFFFFFFF},
        {"v2", "Vector2f", 8, 1, kFlowStyleFlag, 0xFFFFFFFF},
        {"v4", "Vector4f", 16, 1, kFlowStyleFlag, 0xFFFFFFFF},
        {"rotation", "Quaternionf", 16, 1, kFlowStyleFlag, 0xFFFFFFFF},
        {"area", "Rectf", 16, 2, 0, 0xFFFFFFFF},
        {"pose", "Matrix4x4f", 64, 1, 0, 0xFFFFFFFF},
        {"pose.e12", "float", 4, 1, 0, 0xFFFFFFFF},
        {"bounds", "AABB", 24, 1, 0, 0xFFFFFFFF},
        {"bounds.m_Center", "Vector3f", 12, 1, kFlowStyleFlag, 0xFFFFFFFF},
        {"color", "ColorRGBA", 16, 1, kFlowStyleFlag, 0xFFFFFFFF},
        {"color.g", "float", 4, 1, kHideInEditorMask, kHideInEditorMask}, // and the parent's, inherited
        {"tint", "ColorRGBA", 4, 2, 0, 0xFFFFFFFF},
        {"tint.rgba", "unsigned int", 4, 1, kHideInEditorMask, 0xFFFFFFFF},
        {"layers", "BitField", 4, 2, 0, 0xFFFFFFFF},
        {"layers.m_Bits", "unsigned int", 4, 1, 0x400001, 0xFFFFFFFF},
        {"secret", "string", -1, 1, 0, kAlignBytesFlag},
        {"secret.Array", "Array", -1, 1, kHideInEditorMask | kAlignBytesFlag, kHideInEditorMask | kAlignBytesFlag},
        {"values", "vector", -1, 1, 0, kAlignBytesFlag},
        {"values.Array.data", "int", 4, 1, 0, 0xFFFFFFFF},
        {"numbers.Array.data", "int", 4, 1, 0, 0xFFFFFFFF}, // a list is stored as an array
        {"bytes", "vector", -1, 1, kAlignBytesFlag, kAlignBytesFlag},
        {"bytes.Array", "Array", -1, 1, kAlignBytesFlag, kAlignBytesFlag},
        {"flags.Array.data", "UInt8", 1, 1, 0x100, 0x100},
        {"moods", "vector", -1, 1, kAlignBytesFlag, kAlignBytesFlag},
        {"moods.Array", "Array", -1, 1, 0, kAlignBytesFlag},
        {"points.Array.data", "Vector3f", 12, 1, kFlowStyleFlag, kFlowStyleFlag},
        {"palette.Array.data", "ColorRGBA", 4, 2, 0, 0xFFFFFFFF},
        {"names.Array.data", "string", -1, 1, 0, 0},
        {"crate", "Crate", -1, 1, 0, 0},
        {"crate.weight", "int", 4, 1, 0, 0xFFFFFFFF},
        {"crates", "Crate", -1, 1, 0, 0},
        {"crates.Array.data", "Crate", -1, 1, 0, 0},
        {"crates.Array.data.label", "string", -1, 1, 0, 0},
        {"crateList.Array.data.weight", "int", 4, 1, 0, 0xFFFFFFFF},
        {"hold.cargo.offset", "Vector3f", 12, 1, kFlowStyleFlag, 0xFFFFFFFF},
        {"cargoes.Array.data", "Cargo", 14, 1, kAnyChildUsesAlignBytesFlag, kAnyChildUsesAlignBytesFlag},
    };
    for (const Case& c : cases)
    {
        const TypeTreeIterator node = tree.Root().FindByPath(c.path);
        ASSERT_FALSE(node.IsNull()) << c.path;
        EXPECT_STREQ(node.TypeName(), c.typeName) << c.path;
        if (c.byteSize >= 0)
            EXPECT_EQ(node.GetNode().m_ByteSize, c.byteSize) << c.path;
        else
            EXPECT_LT(node.GetNode().m_ByteSize, 0) << c.path;
        EXPECT_EQ(node.GetNode().m_Version, c.version) << c.path;
        EXPECT_EQ(node.GetNode().m_MetaFlag & c.mask, c.metaFlags) << c.path;
    }
    // Matrix children row by row; fields not stored have no node.
    std::string children;
    for (TypeTreeIterator child = tree.Root().FindByPath("pose").Children(); !child.IsNull(); child = child.Next())
        children += std::string(child.Name()) + " ";
    EXPECT_EQ(children, "e00 e01 e02 e03 e10 e11 e12 e13 e20 e21 e22 e23 e30 e31 e32 e33 ");
    for (const char* absent : {"hidden", "shared", "loose"})
        EXPECT_TRUE(tree.Root().FindByPath(absent).IsNull()) << absent;
}

TEST_F(ScriptValueTransfers, InstancesRoundTripThroughFilesInBothByteOrders)
{
    Ref<Manifest> source = FilledManifest();
    ScriptFieldHolder* holder = NewHolder(source, Manifest::Class(), 99);

    // Little-endian files, with and without type trees.
    for (bool typeTrees : {false, true})
    {
        SerializedFileWriter::Settings settings;
        settings.typeTrees = typeTrees;
        SerializedFileWriter writer(settings);
        writer.AddObject(*holder, 1);
        const std::string path = PathOf(typeTrees ? "manifest_trees.assets" : "manifest.assets");
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        for (bool withScriptCache : {false, true})
        {
            const std::string label = path + (withScriptCache ? " cached lists" : " lists per read");
            ScriptFieldHolder* loaded = Load(path, Manifest::Class(), withScriptCache);
            ASSERT_NE(loaded, nullptr) << label;
            EXPECT_EQ(loaded->m_Tag, 99) << label;
            ExpectManifestsEqual(InstanceOf<Manifest>(*loaded), *source, label);
        }
    }

    // A big-endian file: the holder's bytes in the other order, read with the swapped read.
    dynamic_array<uint8_t> native(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*holder, native, 0));
    TypeTree tree;
    GenerateTypeTree(*holder, tree, 0);
    const std::vector<uint8_t> swapped = ToOtherByteOrder(std::vector<uint8_t>(native.begin(), native.end()), tree);
    SerializedFileWriter::Settings settings;
    settings.bigEndian = true;
    SerializedFileWriter writer(settings);
    writer.AddRawObject(1, TypeOf<ScriptFieldHolder>()->persistentTypeID, swapped.data(), swapped.size());
    const std::string path = PathOf("manifest_big.assets");
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    ScriptFieldHolder* loaded = Load(path, Manifest::Class(), true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_Tag, 99);
    ExpectManifestsEqual(InstanceOf<Manifest>(*loaded), *source, "big-endian");
    Unload();
    Object::Destroy(holder);
}

TEST_F(ScriptValueTransfers, TypeTreeReadOfEveryFieldKind)
{
    Ref<Manifest> source = FilledManifest();
    const std::vector<uint8_t> bytes = WriteFields(Managed(source), Manifest::Class());
    TypeTree tree;
    BuildFieldTree(Managed(source), Manifest::Class(), tree);
    for (bool swapped : {false, true})
    {
        Ref<Manifest> read = Manifest::New();
        ReadFieldsWithTree(swapped ? ToOtherByteOrder(bytes, tree) : bytes, tree, Managed(read), Manifest::Class(),
                           swapped);
        ExpectManifestsEqual(*read, *source, swapped ? "type tree, other byte order" : "type tree");
    }
}

TEST_F(ScriptValueTransfers, OlderScriptLayoutIsReadByNameThroughThePersistentManager)
{
    Ref<LayoutOld> old = LayoutOld::New();
    old->oldName = 1234;
    old->removed = 55;
    old->shortValue = -300; // stored as "int", read as "SInt16"
    old->kept = MakeArray<int32_t>({4, 5});
    old->crate = MakeCrate(66, "old");
    ScriptFieldHolder* holder = NewHolder(old, LayoutOld::Class(), 7);
    SerializedFileWriter::Settings settings;
    settings.typeTrees = true;
    SerializedFileWriter writer(settings);
    writer.AddObject(*holder, 1);
    const std::string path = PathOf("layout.assets");
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    Object::Destroy(holder);

    for (bool withScriptCache : {false, true})
    {
        ScriptFieldHolder* loaded = Load(path, LayoutNew::Class(), withScriptCache);
        ASSERT_NE(loaded, nullptr) << withScriptCache;
        EXPECT_EQ(loaded->m_Tag, 7);
        LayoutNew& read = InstanceOf<LayoutNew>(*loaded);
        EXPECT_EQ(read.newName, 1234) << "renamed field, under its former name";
        EXPECT_EQ(read.shortValue, -300) << "an int stored where SInt16 is expected";
        EXPECT_EQ(Elements(read.kept), (std::vector<int32_t>{4, 5}));
        EXPECT_EQ(CrateTexts({read.crate}), (std::vector<std::string>{"66:old"}));
        // Fields the old data does not hold keep their values, arrays included.
        EXPECT_EQ(Elements(read.added), (std::vector<int32_t>{7, 8, 9}));
        EXPECT_EQ(StringTexts(read.addedNames), (std::vector<std::string>{"kept"}));
        EXPECT_EQ(read.addedValue, 42);
    }
}
