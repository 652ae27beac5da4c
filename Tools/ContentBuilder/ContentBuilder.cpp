#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"
#include "Tools/ContentBuilder/EngineManagerSourceChecks.h"
#include "Tools/ContentBuilder/NativeComponentSource.h"
#include "Runtime/Camera/Flares/Flare.h"
#include "Tools/ContentBuilder/FlareSource.h"
#include "Runtime/Text/Font.h"
#include "Tools/ContentBuilder/FontSource.h"
#include "Tools/ContentBuilder/MaterialSource.h"
#include "Tools/ContentBuilder/PhysicMaterialSource.h"
#include "Tools/ContentBuilder/RenderTextureSource.h"
#include "Tools/ContentBuilder/NavigationSource.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Tools/ContentBuilder/ShipPrefabSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <rapidjson/document.h>

#include "Runtime/Assets/Loading/PreloadData.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ArtSource.h"
#include "Runtime/Meshes/Mesh.h"
#include "Tools/ContentBuilder/MeshSource.h"
#include "Tools/ContentBuilder/TextureArt.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Tools/ContentBuilder/ScriptFieldSource.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The same flags the serialized-file writer uses, so the bytes we patch are the bytes it writes.
constexpr uint32_t kFileFlags = kReadWriteFromSerializedFile | kSerializedFileReaderOptions;

// Stored bytes of one object, read front to back; alignment counts from the object's first byte.
struct ByteReader
{
    const uint8_t* begin;
    const uint8_t* cursor;
    const uint8_t* end;

    bool Take(void* out, size_t size)
    {
        if (static_cast<size_t>(end - cursor) < size)
            return false;
        if (out != nullptr)
            std::memcpy(out, cursor, size);
        cursor += size;
        return true;
    }
    void Align() { cursor = begin + ((cursor - begin + 3) & ~ptrdiff_t(3)); }
};

struct ByteWriter
{
    // Parentheses: braces would take the label for an element.
    dynamic_array<uint8_t> bytes = dynamic_array<uint8_t>(kMemDefault);

    void Put(const void* data, size_t size)
    {
        if (size == 0)
            return;
        const size_t at = Grow(size);
        std::memcpy(bytes.data() + at, data, size);
    }
    void Align()
    {
        const size_t padding = ((bytes.size() + 3) & ~size_t(3)) - bytes.size();
        if (padding != 0)
        {
            const size_t at = Grow(padding);
            std::memset(bytes.data() + at, 0, padding);
        }
    }

private:
    // Room for `size` more bytes, the capacity doubling; returns where they go.
    size_t Grow(size_t size)
    {
        const size_t at = bytes.size();
        if (at + size > bytes.capacity())
            bytes.reserve(std::max(at + size, bytes.capacity() * 2));
        bytes.resize_uninitialized(at + size);
        return at;
    }
};

enum class ScalarKind
{
    kNone,
    kBool,
    kSigned,
    kUnsigned,
    kFloat,
    kDouble,
};

ScalarKind KindOfScalar(const char* type)
{
    static const char* const kSigned[] = {"char", "SInt8", "SInt16", "short", "int", "SInt32", "SInt64", "long long"};
    static const char* const kUnsigned[] = {"UInt8",  "UInt16", "unsigned short",     "unsigned int",
                                            "UInt32", "UInt64", "unsigned long long", "FileSize"};
    if (std::strcmp(type, "bool") == 0)
        return ScalarKind::kBool;
    if (std::strcmp(type, "float") == 0)
        return ScalarKind::kFloat;
    if (std::strcmp(type, "double") == 0)
        return ScalarKind::kDouble;
    for (const char* name : kSigned)
        if (std::strcmp(type, name) == 0)
            return ScalarKind::kSigned;
    for (const char* name : kUnsigned)
        if (std::strcmp(type, name) == 0)
            return ScalarKind::kUnsigned;
    return ScalarKind::kNone;
}

// What the fill does with a node, worked out once per layout (the order of Overlay::Node's tests).
enum class NodeRole : uint8_t
{
    kArray,
    kScalar,    // no children
    kContainer, // its one child is an "Array"
    kCompound,
};

// A class's layout with what the fill looks up in it: each node's role, and each compound
// node's children by name.
struct Layout
{
    TypeTree tree;
    std::vector<ScalarKind> kinds; // by node: what kind of value a leaf holds
    std::vector<NodeRole> roles;   // by node
    std::vector<uint8_t> isString; // by node: a "string", which a JSON text sets whole
    // By node: for an array of plain leaves (no children, no alignment, a fixed size), or a
    // container of one, the leaf's size (0 for any other node) and whether its data ends aligned:
    // stepping over it is then a count and one jump (texts, lists of numbers).
    std::vector<uint32_t> plainElementSize;
    std::vector<uint8_t> plainEndsAligned;

    // Every (parent, child name) in one open-addressed table, a power of two in size and at most
    // half full; of children with equal names the first in child order is kept.
    struct NamedChild
    {
        uint64_t hash = 0;
        const char* name = nullptr; // null: an empty entry
        uint32_t parent = 0;
        uint32_t child = 0;
    };
    std::vector<NamedChild> named;

    // The parent, the length and the first and last eight bytes of the name: member names often
    // share a prefix, seldom both ends and the length too.
    static uint64_t HashOf(uint32_t parent, const char* name, size_t length)
    {
        uint64_t first = 0;
        uint64_t last = 0;
        if (length >= 8)
        {
            std::memcpy(&first, name, 8);
            std::memcpy(&last, name + length - 8, 8);
        }
        else
            std::memcpy(&first, name, length);
        const uint64_t mixed = (first * 0x9E3779B97F4A7C15ull) ^ ((last + length) * 0xC2B2AE3D27D4EB4Full) ^
                               (uint64_t(parent) * 0x165667B19E3779F9ull);
        return mixed ^ (mixed >> 29);
    }

    void AddNamed(uint32_t parent, const char* name, uint32_t child)
    {
        const size_t length = std::strlen(name);
        const uint64_t hash = HashOf(parent, name, length);
        const size_t mask = named.size() - 1;
        for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask)
        {
            NamedChild& entry = named[at];
            if (entry.name == nullptr)
            {
                entry = NamedChild{hash, name, parent, child};
                return;
            }
            if (entry.hash == hash && entry.parent == parent && std::strcmp(entry.name, name) == 0)
                return;
        }
    }

    // The child of `parent` called `name` (`length` units long); kNone when it has none.
    uint32_t Child(uint32_t parent, const char* name, size_t length) const
    {
        if (named.empty())
            return TypeTreeNodeExtent::kNone;
        const uint64_t hash = HashOf(parent, name, length);
        const size_t mask = named.size() - 1;
        for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask)
        {
            const NamedChild& entry = named[at];
            if (entry.name == nullptr)
                return TypeTreeNodeExtent::kNone;
            if (entry.hash == hash && entry.parent == parent && std::strcmp(entry.name, name) == 0)
                return entry.child;
        }
    }
};

// Where a reference points in the file being written: the file (0: the same file, else the
// external's index plus one) and the object's local identifier there.
struct StoredReference
{
    int32_t fileID = 0;
    int64_t localID = 0;
};

// The members of one JSON object with the fields that read them; most objects set a handful,
// kept without a heap block.
// Where a value sits in its source, built up along the walk and spelled out only for an error:
// "members.name[2].field" (the root: empty).
struct FieldPath
{
    const FieldPath* parent = nullptr;
    const char* name = nullptr; // a member of the parent; null: an element (index >= 0), or the root
    int32_t index = -1;

    std::string Text() const
    {
        if (parent == nullptr)
            return std::string();
        std::string text = parent->Text();
        if (name != nullptr)
            return text.empty() ? std::string(name) : text + "." + name;
        return text + "[" + std::to_string(index) + "]";
    }
};

class WantedMembers
{
public:
    // Left uninitialised until added: a compound without members pays nothing for the room.
    struct Entry
    {
        uint32_t first;
        const JsonValue* second;
    };

    void Add(const Entry& entry)
    {
        if (m_Count < kLocal)
            m_Local[m_Count] = entry;
        else
        {
            if (m_Count == kLocal)
                m_Spilled.assign(m_Local, m_Local + kLocal);
            m_Spilled.push_back(entry);
        }
        ++m_Count;
    }
    size_t size() const { return m_Count; }
    Entry* begin() { return m_Count <= kLocal ? m_Local : m_Spilled.data(); }
    Entry* end() { return begin() + m_Count; }
    Entry& operator[](size_t i) { return begin()[i]; }

private:
    static constexpr size_t kLocal = 16;
    Entry m_Local[kLocal];
    std::vector<Entry> m_Spilled;
    size_t m_Count = 0;
};

class Overlay
{
public:
    Overlay() {}

    std::string error;
    // When set, every reference in the data is an instance identifier (memory form) and is
    // rewritten as (file, local identifier) through this table; one not in it is an error.
    const std::map<int32_t, StoredReference>* references = nullptr;
    // The layout's extents (TypeTree::GetExtents), for stepping over stored data; null: walked.
    const TypeTreeNodeExtent* extents = nullptr;
    const TypeTree* tree = nullptr; // the tree the extents are of
    const Layout* layout = nullptr; // the same tree's children by name; null: compared by name

    // Writes `node`'s data: from `json` when given, else copied from `in` (null: zero values,
    // for array elements a source adds). Consumes `in` either way.
    bool Node(const TypeTreeIterator& node, ByteReader* in, const JsonValue* json, ByteWriter& out,
              const FieldPath& path)
    {
        const TypeTreeNode& info = node.GetNode();
        // Stored data no source member touches is copied whole, once its extent is known; the
        // paddings inside it stay right while both sides stand at the same place in a 4-byte step.
        if (json == nullptr && references == nullptr && in != nullptr &&
            ((in->cursor - in->begin) & 3) == static_cast<ptrdiff_t>(out.bytes.size() & 3))
        {
            const uint8_t* start = in->cursor;
            if (!Skip(node, *in))
                return Truncated(path);
            out.Put(start, static_cast<size_t>(in->cursor - start));
            return true;
        }
        bool ok = false;
        if (json != nullptr && json->IsString() && references == nullptr &&
            std::strncmp(node.TypeName(), "PPtr<", 5) == 0)
            ok = AssetReference(node, in, *json, out, path);
        else if (json != nullptr && json->IsString() && references == nullptr &&
                 std::strcmp(node.TypeName(), "Hash128") == 0)
            ok = HashText(in, *json, out, path);
        else if (layout != nullptr && references == nullptr)
        {
            const uint32_t index = node.GetIndex();
            switch (layout->roles[index])
            {
                case NodeRole::kArray: ok = Array(node, in, json, out, path); break;
                case NodeRole::kScalar: ok = Scalar(node, in, json, out, path); break;
                case NodeRole::kContainer:
                    ok = json != nullptr && layout->isString[index] ? String(node, in, *json, out, path)
                                                                    : Node(node.Children(), in, json, out, path);
                    break;
                case NodeRole::kCompound:
                    ok = json != nullptr && layout->isString[index] ? String(node, in, *json, out, path)
                                                                    : Compound(node, in, json, out, path);
                    break;
            }
        }
        else if (references != nullptr && in != nullptr && std::strncmp(node.TypeName(), "PPtr<", 5) == 0)
            ok = Reference(in, out, path);
        else if (info.m_IsArray)
            ok = Array(node, in, json, out, path);
        else if (node.Children().IsNull())
            ok = Scalar(node, in, json, out, path);
        else if (json != nullptr && std::strcmp(node.TypeName(), "string") == 0)
            ok = String(node, in, *json, out, path);
        else if (node.Children().GetNode().m_IsArray && node.Children().Next().IsNull())
            ok = Node(node.Children(), in, json, out, path); // a container: its one "Array" child
        else
            ok = Compound(node, in, json, out, path);
        if (ok && (info.m_MetaFlag & kAlignBytesFlag) != 0)
        {
            if (in != nullptr)
                in->Align();
            out.Align();
        }
        return ok;
    }

private:
    bool Fail(const FieldPath& path, const char* reason)
    {
        const std::string text = path.Text();
        if (error.empty())
            error = (text.empty() ? std::string("(root)") : CutForMessage(text)) + ": " + reason;
        return false;
    }
    bool Truncated(const FieldPath& path) { return Fail(path, "the object's own data ends early"); }

    TypeTreeIterator NextSibling(const TypeTreeIterator& node) const
    {
        if (extents == nullptr)
            return node.Next();
        const uint32_t next = extents[node.GetIndex()].nextSibling;
        return next == TypeTreeNodeExtent::kNone ? TypeTreeIterator() : TypeTreeIterator(tree, next);
    }

    // Moves `in` over the node's data, alignment included.
    bool Skip(const TypeTreeIterator& node, ByteReader& in)
    {
        if (layout != nullptr)
        {
            const uint32_t size = layout->plainElementSize[node.GetIndex()];
            if (size != 0)
            {
                int32_t count = 0;
                if (!in.Take(&count, 4) || count < 0 || !in.Take(nullptr, static_cast<size_t>(count) * size))
                    return false;
                if (layout->plainEndsAligned[node.GetIndex()])
                    in.Align();
                return true;
            }
        }
        if (extents != nullptr)
        {
            // Without arrays inside, the distance depends only on where the node starts.
            const TypeTreeNodeExtent& extent = extents[node.GetIndex()];
            if (!extent.readsCounts)
            {
                const uint64_t distance = extent.span[(in.cursor - in.begin) & 3];
                return distance < TypeTreeNodeExtent::kFar && in.Take(nullptr, static_cast<size_t>(distance));
            }
        }
        const TypeTreeNode& info = node.GetNode();
        const TypeTreeIterator first = node.Children();
        bool ok = true;
        if (info.m_IsArray)
        {
            const TypeTreeIterator data = first.IsNull() ? TypeTreeIterator() : NextSibling(first);
            int32_t count = 0;
            if (data.IsNull() || !in.Take(&count, 4) || count < 0)
                return false;
            const TypeTreeNode& element = data.GetNode();
            if (data.Children().IsNull() && (element.m_MetaFlag & kAlignBytesFlag) == 0 && element.m_ByteSize > 0)
                ok = in.Take(nullptr, static_cast<size_t>(count) * static_cast<size_t>(element.m_ByteSize));
            else
                for (int32_t i = 0; ok && i < count; ++i)
                    ok = Skip(data, in);
        }
        else if (first.IsNull())
        {
            ok = info.m_ByteSize > 0 && in.Take(nullptr, static_cast<size_t>(info.m_ByteSize));
        }
        else
        {
            for (TypeTreeIterator child = first; ok && !child.IsNull(); child = NextSibling(child))
            {
                // Siblings that read no count are stepped over together, up to the next that does.
                if (extents != nullptr && !extents[child.GetIndex()].readsCounts)
                {
                    const TypeTreeNodeExtent& extent = extents[child.GetIndex()];
                    const uint64_t distance = extent.runSpan[(in.cursor - in.begin) & 3];
                    ok = distance < TypeTreeNodeExtent::kFar && in.Take(nullptr, static_cast<size_t>(distance));
                    if (!ok || extent.runEnd == TypeTreeNodeExtent::kNone)
                        break;
                    child = TypeTreeIterator(tree, extent.runEnd);
                }
                ok = Skip(child, in);
            }
        }
        if (ok && (info.m_MetaFlag & kAlignBytesFlag) != 0)
            in.Align();
        return ok;
    }

    bool Reference(ByteReader* in, ByteWriter& out, const FieldPath& path)
    {
        int32_t instanceID = 0;
        int64_t unused = 0;
        if (!in->Take(&instanceID, 4) || !in->Take(&unused, 8))
            return Truncated(path);
        int32_t fileID = 0;
        int64_t localID = 0;
        if (instanceID != 0)
        {
            auto found = references->find(instanceID);
            if (found == references->end())
                return Fail(path, "a reference to nothing the file holds");
            fileID = found->second.fileID;
            localID = found->second.localID;
        }
        out.Put(&fileID, 4);
        out.Put(&localID, 8);
        return true;
    }

    // A reference member written as text ("@asset:physics/ice"), resolved by the fill's caller into
    // the object's instance identifier, the memory form of a reference.
    bool AssetReference(const TypeTreeIterator& node, ByteReader* in, const JsonValue& json, ByteWriter& out,
                        const FieldPath& path)
    {
        if (in != nullptr && !in->Take(nullptr, 12))
            return Truncated(path);
        const AssetReferenceResolver* resolver = CurrentAssetReferenceResolver();
        if (resolver == nullptr)
            return Fail(path, "a reference this source cannot name");
        std::string className(node.TypeName() + 5);
        if (!className.empty() && className.back() == '>')
            className.pop_back();
        int32_t instanceID = 0;
        std::string reason;
        if (!(*resolver)(std::string(json.GetString(), json.GetStringLength()), className, instanceID, reason))
            return Fail(path, reason.c_str());
        const int64_t unused = 0;
        out.Put(&instanceID, 4);
        out.Put(&unused, 8);
        return true;
    }

    // A 128-bit hash written as its 32 hex digits, bytes in stored order ("00112233...eeff"), as
    // the engine prints hashes.
    bool HashText(ByteReader* in, const JsonValue& json, ByteWriter& out, const FieldPath& path)
    {
        if (in != nullptr && !in->Take(nullptr, 16))
            return Truncated(path);
        const std::string_view text(json.GetString(), json.GetStringLength());
        auto digit = [](char c) {
            return c >= '0' && c <= '9'
                       ? c - '0'
                       : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1));
        };
        uint8_t bytes[16];
        if (text.size() != 32)
            return Fail(path, "a hash is written as 32 hex digits");
        for (size_t i = 0; i < 16; ++i)
        {
            const int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
            if (high < 0 || low < 0)
                return Fail(path, "a hash is written as 32 hex digits");
            bytes[i] = uint8_t(high * 16 + low);
        }
        out.Put(bytes, 16);
        return true;
    }

    bool Scalar(const TypeTreeIterator& node, ByteReader* in, const JsonValue* json, ByteWriter& out,
                const FieldPath& path)
    {
        const int32_t size = node.GetNode().m_ByteSize;
        if (size <= 0 || size > 8)
            return Fail(path, "a field of no fixed size");
        uint8_t stored[8] = {};
        if (in != nullptr && !in->Take(stored, size))
            return Truncated(path);
        if (json == nullptr)
        {
            out.Put(stored, size);
            return true;
        }
        const ScalarKind kind = layout != nullptr ? layout->kinds[node.GetIndex()] : KindOfScalar(node.TypeName());
        if (kind == ScalarKind::kNone)
            return Fail(path, "a field the sources cannot set");
        if (kind == ScalarKind::kBool ? !json->IsBool() : !json->IsNumber())
            return Fail(path, kind == ScalarKind::kBool ? "expected true or false" : "expected a number");
        if ((kind == ScalarKind::kSigned || kind == ScalarKind::kUnsigned) && !json->IsInt64() && !json->IsUint64())
            return Fail(path, "expected a whole number");
        // The engine's own JSON conversion gives the value its field type; its reader is made
        // on the first value of the thread (an empty document gives it its state, the nodes are
        // the caller's) and kept: every value enters and leaves it, so it is as new each time.
        // It lives to the end of the process, past the engine's allocators, like the layouts.
        static thread_local JsonReadTransfer* s_Reader = nullptr;
        if (s_Reader == nullptr)
            s_Reader = new JsonReadTransfer("{}", size_t(2), uint32_t(0), MemLabelIdentifier(kMemDefault));
        JsonReadTransfer& reader = *s_Reader;
        reader.EnterNode(*json, node.TypeName());
        uint8_t value[8] = {};
        switch (kind)
        {
            case ScalarKind::kBool:
            {
                bool b = false;
                reader.TransferBasicData(b);
                value[0] = b ? 1 : 0;
                break;
            }
            case ScalarKind::kFloat:
            {
                float f = 0;
                reader.TransferBasicData(f);
                std::memcpy(value, &f, 4);
                break;
            }
            case ScalarKind::kDouble:
            {
                double d = 0;
                reader.TransferBasicData(d);
                std::memcpy(value, &d, 8);
                break;
            }
            case ScalarKind::kSigned:
            case ScalarKind::kUnsigned:
            {
                const bool fits = kind == ScalarKind::kSigned ? FitsSigned(*json, size) : FitsUnsigned(*json, size);
                if (!fits)
                {
                    reader.LeaveNode();
                    return Fail(path, "the number is out of the field's range");
                }
                int64_t s = 0;
                uint64_t u = 0;
                if (kind == ScalarKind::kSigned)
                {
                    reader.TransferBasicData(s);
                    std::memcpy(value, &s, 8); // little-endian: the low bytes first
                }
                else
                {
                    reader.TransferBasicData(u);
                    std::memcpy(value, &u, 8);
                }
                break;
            }
            case ScalarKind::kNone: break;
        }
        reader.LeaveNode();
        out.Put(value, size);
        return true;
    }

    static bool FitsSigned(const JsonValue& v, int32_t size)
    {
        if (!v.IsInt64())
            return false;
        if (size == 8)
            return true;
        const int64_t limit = int64_t(1) << (size * 8 - 1);
        return v.GetInt64() >= -limit && v.GetInt64() < limit;
    }
    static bool FitsUnsigned(const JsonValue& v, int32_t size)
    {
        if (!v.IsUint64())
            return false;
        return size == 8 || v.GetUint64() < (uint64_t(1) << (size * 8));
    }

    bool String(const TypeTreeIterator& node, ByteReader* in, const JsonValue& json, ByteWriter& out,
                const FieldPath& path)
    {
        if (!json.IsString())
            return Fail(path, "expected a text");
        if (in != nullptr)
        {
            if (extents != nullptr)
            {
                // The stored text is replaced: stepped over, never copied.
                if (!Skip(node, *in))
                    return Truncated(path);
            }
            else
            {
                ByteWriter discard;
                if (!Compound(node, in, nullptr, discard, path))
                    return false;
            }
        }
        const int32_t length = static_cast<int32_t>(json.GetStringLength());
        out.Put(&length, 4);
        out.Put(json.GetString(), length);
        // The string's "Array" child carries the alignment of its data.
        const TypeTreeIterator array = node.Children();
        if (!array.IsNull() && (array.GetNode().m_MetaFlag & kAlignBytesFlag) != 0)
            out.Align();
        return true;
    }

    bool Array(const TypeTreeIterator& node, ByteReader* in, const JsonValue* json, ByteWriter& out,
               const FieldPath& path)
    {
        const TypeTreeIterator sizeNode = node.Children();
        const TypeTreeIterator data = sizeNode.IsNull() ? TypeTreeIterator() : NextSibling(sizeNode);
        if (data.IsNull())
            return Fail(path, "an array without element layout");
        if (json != nullptr && !json->IsArray())
            return Fail(path, "expected an array");
        int32_t count = 0;
        if (in != nullptr && !in->Take(&count, 4))
            return Truncated(path);
        if (count < 0 || (in != nullptr && static_cast<size_t>(count) > static_cast<size_t>(in->end - in->cursor)))
            return Truncated(path);
        if (json == nullptr)
        {
            out.Put(&count, 4);
            // Plain elements (a text's characters, a list of numbers) hold no reference and
            // nothing to align: copied in one piece, however long.
            const TypeTreeNode& element = data.GetNode();
            if (in != nullptr && data.Children().IsNull() && (element.m_MetaFlag & kAlignBytesFlag) == 0 &&
                element.m_ByteSize > 0)
            {
                const size_t size = static_cast<size_t>(count) * static_cast<size_t>(element.m_ByteSize);
                const uint8_t* start = in->cursor;
                if (!in->Take(nullptr, size))
                    return Truncated(path);
                out.Put(start, size);
                return true;
            }
            for (int32_t i = 0; in != nullptr && i < count; ++i)
                if (!Node(data, in, nullptr, out, path))
                    return false;
            return true;
        }
        if (in != nullptr && count > 0)
        {
            // The stored elements are replaced: stepped over, never copied.
            if (extents != nullptr)
            {
                const TypeTreeNode& element = data.GetNode();
                if (!extents[data.GetIndex()].readsCounts && (element.m_MetaFlag & kAlignBytesFlag) == 0 &&
                    data.Children().IsNull() && element.m_ByteSize > 0)
                {
                    if (!in->Take(nullptr, static_cast<size_t>(count) * static_cast<size_t>(element.m_ByteSize)))
                        return Truncated(path);
                }
                else
                    for (int32_t i = 0; i < count; ++i)
                        if (!Skip(data, *in))
                            return Truncated(path);
            }
            else
            {
                ByteWriter discard;
                for (int32_t i = 0; i < count; ++i)
                    if (!Node(data, in, nullptr, discard, path))
                        return false;
            }
        }
        const int32_t written = static_cast<int32_t>(json->Size());
        out.Put(&written, 4);
        for (int32_t i = 0; i < written; ++i)
            if (!Node(data, nullptr, &(*json)[rapidjson::SizeType(i)], out, FieldPath{&path, nullptr, i}))
                return false;
        return true;
    }

    bool Compound(const TypeTreeIterator& node, ByteReader* in, const JsonValue* json, ByteWriter& out,
                  const FieldPath& path)
    {
        size_t expected = 0; // members some field must read
        // With the layout's table: the members' children, in child order.
        WantedMembers wanted;
        if (json != nullptr)
        {
            if (!json->IsObject())
                return Fail(path, "expected an object");
            for (auto member = json->MemberBegin(); member != json->MemberEnd(); ++member)
            {
                const char* name = member->name.GetString();
                if (name[0] == 's' && std::strcmp(name, "serializedVersion") == 0)
                    continue;
                ++expected;
                if (layout != nullptr)
                {
                    // A member no field reads: a typo would otherwise be dropped quietly.
                    const uint32_t child = layout->Child(node.GetIndex(), name, std::strlen(name));
                    if (child == TypeTreeNodeExtent::kNone)
                        return Fail(Join(path, name), "no field reads this member");
                    // Equal names find the same field, and an earlier one found its field too.
                    for (const WantedMembers::Entry& earlier : wanted)
                        if (earlier.first == child)
                            return Fail(Join(path, name), "the member is given twice");
                    wanted.Add({child, &member->value});
                    continue;
                }
                for (auto other = json->MemberBegin(); other != member; ++other)
                    if (std::strcmp(other->name.GetString(), name) == 0)
                        return Fail(Join(path, name), "the member is given twice");
            }
            std::sort(wanted.begin(), wanted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        size_t next = 0; // the next of `wanted`
        size_t matched = 0;
        const uint8_t* run = nullptr; // start of stored data copied as it stands
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = NextSibling(child))
        {
            // Once every member has its field, the rest is copied: whole runs of siblings at once.
            if (run != nullptr && matched == expected && extents != nullptr)
            {
                const TypeTreeNodeExtent& extent = extents[child.GetIndex()];
                if (!extent.readsCounts)
                {
                    const uint64_t distance = extent.runSpan[(in->cursor - in->begin) & 3];
                    if (distance >= TypeTreeNodeExtent::kFar || !in->Take(nullptr, static_cast<size_t>(distance)))
                        return Truncated(path);
                    if (extent.runEnd == TypeTreeNodeExtent::kNone)
                        break;
                    child = TypeTreeIterator(tree, extent.runEnd);
                }
            }
            const JsonValue* member = nullptr;
            if (layout != nullptr)
            {
                if (next < wanted.size() && wanted[next].first == child.GetIndex())
                {
                    member = wanted[next++].second;
                    ++matched;
                }
            }
            else if (json != nullptr && matched < expected)
            {
                const char* name = child.Name();
                for (auto candidate = json->MemberBegin(); candidate != json->MemberEnd() && member == nullptr;
                     ++candidate)
                    if (candidate->name.GetString()[0] == name[0] &&
                        std::strcmp(candidate->name.GetString(), name) == 0)
                        member = &candidate->value;
                matched += member != nullptr;
            }
            // Children no member touches are skipped over and copied in one piece; the paddings
            // inside stay right while both sides stand at the same place in a 4-byte step.
            if (member == nullptr && references == nullptr && in != nullptr)
            {
                if (run == nullptr && ((in->cursor - in->begin) & 3) == static_cast<ptrdiff_t>(out.bytes.size() & 3))
                    run = in->cursor;
                if (run != nullptr)
                {
                    if (!Skip(child, *in))
                        return Truncated(path);
                    continue;
                }
            }
            if (run != nullptr)
            {
                out.Put(run, static_cast<size_t>(in->cursor - run));
                run = nullptr;
            }
            // Paths only name what an error reports: a JSON member, or a reference to map.
            const bool named = member != nullptr || references != nullptr;
            const FieldPath childPath = !named || child.GetNode().m_IsArray ? path : Join(path, child.Name());
            if (!Node(child, in, member, out, childPath))
                return false;
        }
        if (run != nullptr)
            out.Put(run, static_cast<size_t>(in->cursor - run));
        if (matched != expected)
        {
            // Every member must be read by some field: a typo would otherwise be dropped quietly.
            for (auto member = json->MemberBegin(); member != json->MemberEnd(); ++member)
            {
                const char* name = member->name.GetString();
                bool found = std::strcmp(name, "serializedVersion") == 0;
                for (TypeTreeIterator child = node.Children(); !child.IsNull() && !found; child = child.Next())
                    found = std::strcmp(child.Name(), name) == 0;
                if (!found)
                    return Fail(Join(path, name), "no field reads this member");
            }
        }
        return true;
    }

    static FieldPath Join(const FieldPath& path, const char* name) { return FieldPath{&path, name}; }
};

// Stable across runs and machines: the 64-bit FNV-1a hash of the object's path in its source,
// with the top bit cleared so identifiers stay positive, and never 0 (local identifier 0 means no
// object). The scene loader numbers a level file's objects by rank when their identifiers are
// large, so nothing needs them small. A collision is reported, never resolved quietly.
// The hash runs over the path a piece at a time: a child's path continues its parent's, so a
// deep hierarchy costs each object only its own name, never its whole path again.
struct PathHash
{
    uint64_t state = 14695981039346656037ull;

    PathHash Then(std::string_view piece) const
    {
        PathHash next = *this;
        for (const char c : piece)
        {
            next.state ^= static_cast<unsigned char>(c);
            next.state *= 1099511628211ull;
        }
        return next;
    }
    int64_t LocalIdentifier() const
    {
        const int64_t id = static_cast<int64_t>(state & 0x7fffffffffffffffull);
        return id == 0 ? 1 : id;
    }
};

int64_t LocalIdentifierOfPath(const std::string& path)
{
    return PathHash().Then(path).LocalIdentifier();
}

// The object's stored bytes (memory form, then every reference rewritten through `references`),
// added to `writer` at `localID`. Returns the error text, empty on success.
std::string AddWithReferences(Object& object, int64_t localID, const std::map<int32_t, StoredReference>& references,
                              SerializedFileWriter& writer)
{
    const uint32_t memoryFlags = kSerializedFileReaderOptions;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(object, bytes, memoryFlags))
        return "the object could not be written";
    TypeTree tree;
    GenerateTypeTree(object, tree, memoryFlags);
    Overlay overlay;
    overlay.references = &references;
    ByteReader in{bytes.data(), bytes.data(), bytes.data() + bytes.size()};
    ByteWriter out;
    out.bytes.reserve(bytes.size()); // references keep their size: the data does too
    if (!overlay.Node(tree.Root(), &in, nullptr, out, FieldPath()))
        return overlay.error;
    writer.AddRawObject(localID, object.GetType()->persistentTypeID, out.bytes.data(), out.bytes.size());
    return std::string();
}

// The script assets that the scenes' behaviours name: one per class, however many scenes use it,
// kept in the managers' asset file and listed by the code manager, as the player expects them.
class ScriptAssets
{
public:
    static constexpr const char* kFile = "globalgamemanagers.assets";

    // `assemblies`: the images the built code manager lists; a class must be in one of them.
    explicit ScriptAssets(std::vector<std::string> assemblies) : m_Assemblies(std::move(assemblies)) {}
    ~ScriptAssets()
    {
        for (const auto& [script, localID] : scripts)
            Object::Destroy(script);
    }

    // The script of the behaviour class "Namespace.Class"; null with the reason in `error`.
    CodeScript* Get(const std::string& fullName, std::string& error)
    {
        auto known = m_ByName.find(fullName);
        if (known != m_ByName.end())
            return known->second;
        const size_t dot = fullName.rfind('.');
        const std::string nameSpace = dot == std::string::npos ? std::string() : fullName.substr(0, dot);
        const std::string className = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
        if (className.empty())
        {
            error = "expected \"Namespace.Class\"";
            return nullptr;
        }
        const char* assembly = nullptr;
        for (const std::string& name : m_Assemblies)
            if (FindScriptingClass(name.c_str(), nameSpace.c_str(), className.c_str()) != nullptr)
            {
                assembly = name.c_str();
                break;
            }
        if (assembly == nullptr)
        {
            error = "no class " + QuoteForMessage(fullName) + " in the assemblies the code manager lists";
            return nullptr;
        }
        auto* script =
            static_cast<CodeScript*>(Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault));
        script->Init(EngineString(), className.c_str(), nameSpace.c_str(), assembly, false);
        script->SetName(className.c_str());
        script->RebindClass();
        const int64_t localID = LocalIdentifierOfPath("CodeScript:" + fullName);
        scripts.push_back({script, localID});
        if (script->GetScriptType() != kScriptTypeBehaviour)
        {
            error = QuoteForMessage(fullName) + " is not a script behaviour class";
            return nullptr;
        }
        m_ByName[fullName] = script;
        return script;
    }

    std::vector<std::pair<CodeScript*, int64_t>> scripts; // in order of first use

private:
    std::vector<std::string> m_Assemblies;
    std::map<std::string, CodeScript*> m_ByName;
};

// One scene source: its game objects are made by the engine (inactive, so nothing awakes), each
// with its transform, children parented through the transform, and the script behaviours it
// names by class.
class SceneBuilder;

// The prefabs of a build by name ("@prefab:ships/destroyer") and the resource prefabs by resource
// path ("@resource:fleets/groupa"), each with the builder of the file it is stored in.
struct PrefabRegistry
{
    struct Entry
    {
        SceneBuilder* builder = nullptr;
        GameObject* root = nullptr;
        std::vector<Object*> objects; // the prefab's own objects, root first
    };
    std::map<std::string, Entry> byName;
    std::map<std::string, std::string> nameOfResource; // resource path -> prefab name
    // The art textures by reference name ("art/flags/red"), each with the builder of its file.
    std::map<std::string, std::pair<SceneBuilder*, Object*>> assets;
};

class SceneBuilder
{
public:
    // `where`: the source file, as messages name it.
    SceneBuilder(const std::string& where, ScriptAssets& scripts) : m_Where(CutForMessage(where)), m_Scripts(scripts) {}
    ~SceneBuilder()
    {
        for (GameObject* root : m_Roots)
            DestroyObjectChecked(root, true);
    }

    bool Build(const JsonValue& document)
    {
        if (!Objects(document))
            return false;
        return FillPendingFields();
    }

    // Builds the prefab `name` from its source (the scene form with one root object), its objects
    // numbered under "prefab:<name>/"; its fields wait for FillPendingFields, once every prefab
    // exists. The document is kept until then.
    bool BuildPrefab(const std::string& name, const std::string& where, std::unique_ptr<JsonReadTransfer> document,
                     PrefabRegistry& registry)
    {
        m_Where = CutForMessage(where);
        const JsonValue& root = document->GetDocument();
        m_Documents.push_back(std::move(document));
        auto objects = root.IsObject() ? root.FindMember("objects") : root.MemberEnd();
        if (root.IsObject() && (objects == root.MemberEnd() || !objects->value.IsArray() || objects->value.Size() != 1))
            return Fail("objects", "a prefab holds exactly one root object");
        m_RootHash = PathHash().Then("prefab:" + name + "/");
        const size_t firstObject = m_Objects.size();
        if (!Objects(root))
            return false;
        PrefabRegistry::Entry& entry = registry.byName[name];
        entry.builder = this;
        entry.root = m_Roots.back();
        for (size_t i = firstObject; i < m_Objects.size(); ++i)
            entry.objects.push_back(m_Objects[i].first);
        m_RootHash = PathHash();
        return true;
    }

    // Fields go in once every object exists: a field may name any object of the scene or prefabs.
    bool FillPendingFields()
    {
        for (const PendingFields& pending : m_PendingFields)
            if (!FillFields(pending))
                return false;
        m_PendingFields.clear();
        return true;
    }

    // The prefabs of the build, which references may name; null: none.
    PrefabRegistry* prefabs = nullptr;
    // The file this builder's objects are stored in, as other files name it among their externals.
    std::string fileName;
    bool HasObjects() const { return !m_Objects.empty(); }
    // A scene's source may hold "navigation", which the scene loop bakes from these roots, and
    // "managers", the scene's render and lightmap settings.
    bool bakesNavigation = false;
    const std::vector<GameObject*>& Roots() const { return m_Roots; }
    // An asset made elsewhere (an art texture), stored in this builder's file at `localID`.
    void AddAsset(Object& object, int64_t localID)
    {
        m_Objects.emplace_back(&object, localID);
        m_LocalIDs[object.GetInstanceID()] = StoredReference{0, localID};
    }
    // The build's asset of a reference name, for objects filled outside this builder (the scene's
    // managers); its file is then referenced by this one.
    Object* FindBuildAsset(const std::string& name) { return FindAsset(name); }
    // An object built in this scene ("@scene:/Room/Wall", the game object's component of the
    // member's class), for objects filled outside this builder (the lightmap settings' mapping).
    bool ResolveSceneObject(const std::string& text, const std::string& className, int32_t& instanceID,
                            std::string& reason)
    {
        return ResolveSceneReferenceForNative(text, className, instanceID, reason);
    }
    // This builder's objects refer to objects stored by `other` (added there with AddAsset), so
    // its file names `other`'s among its externals.
    void RefersTo(const SceneBuilder& other)
    {
        if (&other != this)
            m_ReferencedFiles.insert(&other);
    }
    // Where each of this builder's objects (and those it refers to) is stored, by instance identifier.
    const std::map<int32_t, StoredReference>& StoredReferences() const { return m_LocalIDs; }

    // Names the tags and layers objects and masks give by name; null: the engine's built-in ones.
    const TagManager* tags = nullptr;

    SerializedFileWriter writer;
    std::string error;

    // Writes every object into `target` with its references as local identifiers of this file or
    // of the files of `others` (the prefabs' builders), each named once among the externals.
    bool Write(SerializedFileWriter& target, const std::vector<const SceneBuilder*>& others = {})
    {
        // Scripts live in the managers' asset file: the scene names it as its first external.
        int32_t externals = 0;
        if (!m_UsedScripts.empty())
        {
            target.AddExternal(ScriptAssets::kFile, GUID(), 0);
            ++externals;
            for (const auto& [script, localID] : m_Scripts.scripts)
                if (m_UsedScripts.count(script) != 0)
                    m_LocalIDs[script->GetInstanceID()] = StoredReference{1, localID};
        }
        for (const SceneBuilder* other : others)
        {
            if (other == this || !other->HasObjects() || m_ReferencedFiles.count(other) == 0)
                continue;
            target.AddExternal(other->fileName.c_str(), GUID(), 0);
            ++externals;
            for (const auto& [instanceID, stored] : other->m_LocalIDs)
                if (stored.fileID == 0)
                    m_LocalIDs.emplace(instanceID, StoredReference{externals, stored.localID});
        }
        // Stored in ascending local identifier, the order the loaders give contiguous identifiers in.
        std::sort(m_Objects.begin(), m_Objects.end(),
                  [](const std::pair<Object*, int64_t>& a, const std::pair<Object*, int64_t>& b) {
                      return a.second < b.second;
                  });
        for (const auto& [object, localID] : m_Objects)
        {
            const std::string failed = AddWithReferences(*object, localID, m_LocalIDs, target);
            if (!failed.empty())
                return Fail(std::string(object->GetName()), failed.c_str());
        }
        return true;
    }

private:
    // Where an entry sits in the source ("objects[0].children[2]"), kept as a chain up to the
    // root and spelled out only for an error: a deep hierarchy never builds its long paths.
    struct EntryPath
    {
        const EntryPath* parent = nullptr; // null: "objects" at the root
        const char* member = nullptr;      // "children", "components"; null at the root
        rapidjson::SizeType index = 0;

        std::string Text() const
        {
            std::vector<const EntryPath*> chain;
            for (const EntryPath* at = this; at != nullptr; at = at->parent)
                chain.push_back(at);
            std::string text;
            for (auto at = chain.rbegin(); at != chain.rend(); ++at)
                text += std::string((*at)->member == nullptr ? "objects" : std::string(".") + (*at)->member) + "[" +
                        std::to_string((*at)->index) + "]";
            return text;
        }
    };

    bool Fail(const std::string& path, const char* reason)
    {
        if (error.empty())
            error = m_Where + ": " + (path.empty() ? std::string("(root)") : CutForMessage(path)) + ": " + reason;
        return false;
    }
    bool Fail(const EntryPath* entry, const char* member, const char* reason)
    {
        std::string path = entry != nullptr ? entry->Text() : std::string("objects");
        if (member != nullptr)
            path += std::string(".") + member;
        return Fail(path, reason);
    }

    // `list`: the entries of `member` of `owner` (the root's "objects" when `owner` is null), the
    // children of `parent` (null at the root), whose path hashes to `parentPath`.
    bool Children(const JsonValue& list, const EntryPath* owner, const char* member, const PathHash* parentPath,
                  Transform* parent, size_t depth)
    {
        if (!list.IsArray())
            return Fail(owner, member, "expected an array");
        // Each level of the source is a level of transforms, whose every change walks the
        // object's ancestors, and a level of this walk: the depth is bounded so a build stays
        // proportional to its source.
        if (depth > kMaxSceneDepth && list.Size() > 0)
            return Fail(owner, member,
                        ("objects nest deeper than " + std::to_string(kMaxSceneDepth) + " levels").c_str());
        // Names point into the source document, which outlives the walk: no name is copied.
        std::unordered_set<std::string_view> names;
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
        {
            const JsonValue& entry = list[i];
            const EntryPath entryPath{owner, member, i};
            if (!entry.IsObject())
                return Fail(&entryPath, nullptr, "expected an object");
            for (auto field = entry.MemberBegin(); field != entry.MemberEnd(); ++field)
            {
                const char* name = field->name.GetString();
                if (std::strcmp(name, "name") != 0 && std::strcmp(name, "active") != 0 &&
                    std::strcmp(name, "children") != 0 && std::strcmp(name, "components") != 0 &&
                    std::strcmp(name, "tag") != 0 && std::strcmp(name, "layer") != 0 &&
                    std::strcmp(name, "position") != 0 && std::strcmp(name, "rotation") != 0 &&
                    std::strcmp(name, "scale") != 0)
                    return Fail(entryPath.Text() + "." + std::string(name, field->name.GetStringLength()),
                                "no field reads this member");
            }
            auto name = entry.FindMember("name");
            if (name == entry.MemberEnd() || !name->value.IsString() || name->value.GetStringLength() == 0)
                return Fail(&entryPath, "name", "expected a text");
            const std::string_view objectName(name->value.GetString(), name->value.GetStringLength());
            if (objectName.find('/') != std::string_view::npos)
                return Fail(&entryPath, "name", "a name may not hold '/'");
            if (objectName.find('\0') != std::string_view::npos)
                return Fail(&entryPath, "name", "a name may not hold a zero character");
            if (!names.insert(objectName).second)
                return Fail(&entryPath, "name", "duplicate object name");
            bool active = true;
            auto activeMember = entry.FindMember("active");
            if (activeMember != entry.MemberEnd())
            {
                if (!activeMember->value.IsBool())
                    return Fail(&entryPath, "active", "expected true or false");
                active = activeMember->value.GetBool();
            }

            const PathHash objectPath = (parentPath == nullptr ? m_RootHash : parentPath->Then("/")).Then(objectName);
            // Named once filled: the fill stores and reads back the whole object, name included.
            GameObject* object = CreateGameObjectWithComponentList("", false, 0, "Transform", nullptr);
            if (object == nullptr)
                return Fail(&entryPath, nullptr, "the engine could not make the game object");
            Transform* transform = object->QueryComponent<Transform>();
            // A fresh transform's local and world poses are both the identity: keeping the local
            // values spares working the world pose out through every ancestor.
            if (parent == nullptr)
                m_Roots.push_back(object);
            else if (transform == nullptr || !transform->SetParent(parent, Transform::kLocalPositionStays))
            {
                DestroyObjectChecked(object, true);
                return Fail(&entryPath, nullptr, "the game object could not be parented");
            }
            // Components go on while the object is inactive: nothing of theirs runs in the builder.
            auto components = entry.FindMember("components");
            // On failure the object is already held (a root, or its parent's child) and goes with the rest.
            if (components != entry.MemberEnd() && !Components(*object, components->value, entryPath))
                return false;
            // The stored flag, tag and layer; the object stays inactive here, so nothing awakes in
            // the builder.
            JsonDocument stored;
            stored.SetObject();
            stored.AddMember("m_IsActive", JsonValue(active), stored.GetAllocator());
            if (!TagAndLayer(entry, entryPath, stored))
                return false;
            const std::string filled = FillObjectFromJson(*object, stored, m_Where, kIgnoreHierarchyLinks);
            if (!filled.empty())
                return Fail(&entryPath, nullptr, filled.c_str());
            if (transform != nullptr && !Pose(entry, entryPath, *transform))
                return false;
            object->SetName(name->value.GetString());
            if (!Add(object, objectPath.LocalIdentifier(), &entryPath))
                return false;
            for (int32_t c = 0; c < object->GetComponentCount(); ++c)
            {
                Component& component = object->GetComponentAtIndex(c);
                const PathHash componentPath =
                    objectPath.Then("#").Then(component.GetClassName()).Then("#").Then(std::to_string(c));
                if (!Add(&component, componentPath.LocalIdentifier(), &entryPath))
                    return false;
            }
            auto children = entry.FindMember("children");
            if (children != entry.MemberEnd() &&
                !Children(children->value, &entryPath, "children", &objectPath, transform, depth + 1))
                return false;
        }
        return true;
    }

    // Each entry names a script behaviour by class ({"script": "Game.Loader"}) or an engine component
    // class with its stored fields ({"class": "BoxCollider", "m_IsTrigger": true}).
    bool Components(GameObject& object, const JsonValue& list, const EntryPath& owner)
    {
        if (!list.IsArray())
            return Fail(&owner, "components", "expected an array");
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
        {
            const JsonValue& entry = list[i];
            const std::string entryPath = owner.Text() + ".components[" + std::to_string(i) + "]";
            if (!entry.IsObject())
                return Fail(entryPath, "expected an object");
            if (entry.HasMember("class"))
            {
                // Reference members name the build's assets ("m_Material": "@asset:physics/ice") or
                // an object built before this one ("m_ConnectedBody": "@scene:/Crane#Rigidbody";
                // a game object stands for its component of the member's class).
                AssetReferenceScope assets([this](const std::string& text, const std::string& className,
                                                  int32_t& instanceID, std::string& reason) {
                    if (text.compare(0, 7, "@scene:") == 0)
                        return ResolveSceneReferenceForNative(text, className, instanceID, reason);
                    Object* found = nullptr;
                    const bool ok = ResolveAssetReferenceText(
                        [this](const std::string& name) { return FindAsset(name); }, text, className, found, reason);
                    instanceID = found != nullptr ? found->GetInstanceID() : 0;
                    return ok;
                });
                const std::string failed = AddNativeComponentFromSource(object, entry, entryPath);
                if (!failed.empty() && error.empty())
                    error = m_Where + ": " + failed;
                if (!failed.empty())
                    return false;
                continue;
            }
            for (auto member = entry.MemberBegin(); member != entry.MemberEnd(); ++member)
                if (std::strcmp(member->name.GetString(), "script") != 0 &&
                    std::strcmp(member->name.GetString(), "fields") != 0)
                    return Fail(entryPath + "." + std::string(member->name.GetString(), member->name.GetStringLength()),
                                "no field reads this member");
            auto name = entry.FindMember("script");
            if (name == entry.MemberEnd() || !name->value.IsString() || name->value.GetStringLength() == 0)
                return Fail(entryPath + ".script", "expected a text");
            std::string reason;
            CodeScript* script = m_Scripts.Get(name->value.GetString(), reason);
            if (script == nullptr)
                return Fail(entryPath + ".script", reason.c_str());
            auto* behaviour = static_cast<CodeBehaviour*>(AddComponentOfClass(object, kCodeBehaviourClassID));
            if (behaviour == nullptr)
                return Fail(entryPath, "the engine could not add the behaviour");
            behaviour->SetScript(PPtr<CodeScript>(script->GetInstanceID()), nullptr);
            if (!behaviour->HasInstance())
                return Fail(entryPath + ".script", "the script's class could not be instantiated");
            m_UsedScripts.insert(script);
            auto fields = entry.FindMember("fields");
            if (fields != entry.MemberEnd())
            {
                if (!fields->value.IsObject())
                    return Fail(entryPath + ".fields", "expected an object");
                m_PendingFields.push_back({behaviour, &fields->value, entryPath + ".fields", m_Where});
            }
        }
        return true;
    }

    bool Objects(const JsonValue& document)
    {
        if (!document.IsObject())
            return Fail(std::string(), "the source must be one JSON object");
        for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member)
            if (std::strcmp(member->name.GetString(), "objects") != 0 &&
                !(bakesNavigation && (std::strcmp(member->name.GetString(), "navigation") == 0 ||
                                      std::strcmp(member->name.GetString(), "managers") == 0)))
                return Fail(std::string(member->name.GetString(), member->name.GetStringLength()),
                            "no field reads this member");
        auto objects = document.FindMember("objects");
        if (objects == document.MemberEnd())
            return true;
        return Children(objects->value, nullptr, nullptr, nullptr, nullptr, 1);
    }

    struct PendingFields
    {
        CodeBehaviour* behaviour;
        const JsonValue* fields;
        std::string path;  // "objects[0].components[1].fields"
        std::string where; // the source file
    };

    bool FillFields(const PendingFields& pending)
    {
        ScriptFieldSourceContext context;
        context.tags = tags;
        context.resolveReference = [this](const std::string& text, ScriptingClassPtr fieldClass, int32_t& instanceID,
                                          std::string& reason) {
            Object* found = Resolve(text, fieldClass, reason);
            instanceID = found != nullptr ? found->GetInstanceID() : 0;
            return found != nullptr;
        };
        JsonDocument converted;
        const std::string error =
            ConvertScriptFieldSource(*pending.fields, pending.behaviour->GetClass(), context, converted);
        // Messages give the member's whole path: "objects[0].components[1].fields.data.level: ...".
        if (!error.empty())
        {
            if (this->error.empty())
                this->error = pending.where + ": " + pending.path + "." + error;
            return false;
        }
        const std::string filled =
            FillObjectFromJson(*pending.behaviour, converted, pending.path, kIgnoreHierarchyLinks);
        if (!filled.empty())
        {
            std::string text = filled;
            if (filled.compare(0, pending.path.size() + 2, pending.path + ": ") == 0)
                text = pending.path + "." + filled.substr(pending.path.size() + 2);
            if (this->error.empty())
                this->error = pending.where + ": " + text;
            return false;
        }
        return true;
    }

    // The build's asset of a reference name ("physics/ice"), its file then referenced by this one.
    Object* FindAsset(const std::string& name)
    {
        if (prefabs == nullptr)
            return nullptr;
        auto found = prefabs->assets.find(name);
        if (found == prefabs->assets.end())
            return nullptr;
        if (found->second.first != this)
            m_ReferencedFiles.insert(found->second.first);
        return found->second.second;
    }

    // "@scene:/Root/Child", "@scene:/Root/Child#Transform", "@scene:/Root/Child#Game.Marker",
    // "@scene:/Root/Child#Game.Marker[1]" (the second such component);
    // "@prefab:name" (its root), "@prefab:name#Game.Marker", "@prefab:name:/Root/Child#...";
    // "@resource:path" and "@resource:path:/Root/Child#..." for the prefabs of the resources.
    Object* Resolve(const std::string& text, ScriptingClassPtr fieldClass, std::string& reason)
    {
        static const std::string kScene = "@scene:";
        static const std::string kPrefab = "@prefab:";
        static const std::string kResource = "@resource:";
        static const std::string kAsset = "@asset:";
        if (text.compare(0, kAsset.size(), kAsset) == 0)
        {
            const std::string name = text.substr(kAsset.size());
            const std::pair<SceneBuilder*, Object*>* found = nullptr;
            if (prefabs != nullptr && prefabs->assets.count(name) != 0)
                found = &prefabs->assets.at(name);
            if (found == nullptr)
            {
                reason = "no asset " + QuoteForMessage(name) + " (art is named \"@asset:art/<path>\")";
                return nullptr;
            }
            if (found->first != this)
                m_ReferencedFiles.insert(found->first);
            return Accepts(found->second, fieldClass, text, reason) ? found->second : nullptr;
        }
        std::vector<GameObject*> prefabRoot;
        const std::vector<GameObject*>* roots = &m_Roots;
        std::string path;
        if (text.compare(0, kScene.size(), kScene) == 0)
            path = text.substr(kScene.size());
        else if (text.compare(0, kPrefab.size(), kPrefab) == 0 || text.compare(0, kResource.size(), kResource) == 0)
        {
            const bool resource = text[1] == 'r';
            std::string name = text.substr(resource ? kResource.size() : kPrefab.size());
            const size_t inside = name.find(":/");
            const size_t hash = name.find('#');
            const size_t end = std::min(inside, hash);
            path = end == std::string::npos ? std::string() : name.substr(end);
            name.resize(std::min(end, name.size()));
            const PrefabRegistry::Entry* entry = nullptr;
            if (prefabs != nullptr)
            {
                std::string key = name;
                if (resource)
                {
                    auto found = prefabs->nameOfResource.find(name);
                    key = found == prefabs->nameOfResource.end() ? std::string() : found->second;
                }
                auto found = prefabs->byName.find(key);
                if (!key.empty() && found != prefabs->byName.end())
                    entry = &found->second;
            }
            if (entry == nullptr)
            {
                reason = std::string(resource ? "no resource prefab " : "no prefab ") + QuoteForMessage(name);
                return nullptr;
            }
            if (entry->builder != this)
                m_ReferencedFiles.insert(entry->builder);
            prefabRoot.push_back(entry->root);
            roots = &prefabRoot;
            if (path.empty() || path[0] == '#')
                path = "/" + std::string(entry->root->GetName()) + path;
            else
                path = path.substr(1); // ":/Root/Child" -> "/Root/Child"
        }
        else
        {
            reason = "the reference " + QuoteForMessage(text) +
                     " is not of a kind this builder resolves (\"@scene:/Root/Child\", \"@prefab:name\", "
                     "\"@resource:path\", \"@asset:art/name\")";
            return nullptr;
        }
        std::string component;
        const size_t lastSlash = path.rfind('/');
        const size_t hash = path.find('#', lastSlash == std::string::npos ? 0 : lastSlash);
        if (hash != std::string::npos)
        {
            component = path.substr(hash + 1);
            path.resize(hash);
        }
        if (path.size() < 2 || path[0] != '/')
        {
            reason = "the reference " + QuoteForMessage(text) + " must name a path from the root (\"/Root/...\")";
            return nullptr;
        }
        GameObject* at = nullptr;
        size_t start = 1;
        while (start <= path.size())
        {
            const size_t end = std::min(path.find('/', start), path.size());
            const std::string_view name(path.data() + start, end - start);
            GameObject* next = nullptr;
            if (at == nullptr)
            {
                for (GameObject* root : *roots)
                    if (name == root->GetName())
                        next = root;
            }
            else if (Transform* transform = at->QueryComponent<Transform>())
                for (int32_t c = 0; c < transform->GetChildrenCount() && next == nullptr; ++c)
                    if (name == transform->GetChild(c).GetGameObject().GetName())
                        next = &transform->GetChild(c).GetGameObject();
            if (next == nullptr)
            {
                reason = "no object " + QuoteForMessage(path.substr(0, end)) +
                         (roots == &m_Roots ? " in the scene" : " in the prefab");
                return nullptr;
            }
            at = next;
            start = end + 1;
        }
        Object* found = at;
        if (component.empty() && fieldClass != nullptr && !Accepts(at, fieldClass, text, reason))
        {
            // A field of a component class given a game object takes its component of that class.
            for (int32_t c = 0; c < at->GetComponentCount(); ++c)
                if (Accepts(&at->GetComponentAtIndex(c), fieldClass, text, reason))
                {
                    reason.clear();
                    return &at->GetComponentAtIndex(c);
                }
            return nullptr;
        }
        if (!component.empty())
        {
            // "#Game.Marker[2]": the third component of that class, for objects that carry several.
            int32_t wanted = 0;
            const std::string named = component;
            if (component.back() == ']')
            {
                const size_t open = component.rfind('[');
                const std::string digits =
                    open == std::string::npos ? std::string() : component.substr(open + 1, component.size() - open - 2);
                if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
                {
                    reason = "the reference " + QuoteForMessage(text) +
                             " gives no component index (\"#Class[n]\", n counting from 0)";
                    return nullptr;
                }
                wanted = std::stoi(digits);
                component.resize(open);
            }
            found = nullptr;
            for (int32_t c = 0; c < at->GetComponentCount() && found == nullptr; ++c)
            {
                Component& candidate = at->GetComponentAtIndex(c);
                Object* match = nullptr;
                if (auto* behaviour = dynamic_cast<CodeBehaviour*>(&candidate))
                {
                    if (behaviour->GetScriptFullName() == component)
                        match = behaviour;
                }
                else if (component == candidate.GetClassName())
                    match = &candidate;
                if (match != nullptr && wanted-- == 0)
                    found = match;
            }
            component = named;
            if (found == nullptr)
            {
                reason = "no component " + QuoteForMessage(component) + " on " + QuoteForMessage(path);
                return nullptr;
            }
        }
        return Accepts(found, fieldClass, text, reason) ? found : nullptr;
    }

    // A native member's "@scene:" reference: the object (or the game object's component) of the
    // member's class, among the objects built so far.
    bool ResolveSceneReferenceForNative(const std::string& text, const std::string& className, int32_t& instanceID,
                                        std::string& reason)
    {
        instanceID = 0;
        Object* found = Resolve(text, nullptr, reason);
        if (found == nullptr)
            return false;
        const int32_t classID = TypeManager::Get().ClassNameToClassID(className.c_str());
        const RTTI* wanted = classID >= 0 ? TypeManager::Get().ClassIDToRTTI(classID) : nullptr;
        if (wanted != nullptr && !RTTI::IsDerivedFrom(found->GetType(), wanted))
        {
            Object* component = nullptr;
            if (auto* go = dynamic_cast<GameObject*>(found))
                for (int32_t c = 0; c < go->GetComponentCount() && component == nullptr; ++c)
                    if (RTTI::IsDerivedFrom(go->GetComponentAtIndex(c).GetType(), wanted))
                        component = &go->GetComponentAtIndex(c);
            if (component == nullptr)
            {
                reason = "the reference " + QuoteForMessage(text) + " is not a " + QuoteForMessage(className);
                return false;
            }
            found = component;
        }
        instanceID = found->GetInstanceID();
        return true;
    }

    // Whether a field of `fieldClass` can hold `object`.
    static bool Accepts(Object* object, ScriptingClassPtr fieldClass, const std::string& text, std::string& reason)
    {
        ScriptingClassPtr objectClass = nullptr;
        if (auto* behaviour = dynamic_cast<CodeBehaviour*>(object))
            objectClass = behaviour->GetClass();
        else
            objectClass = GetScriptingClassForNativeType(object->GetType());
        if (fieldClass == nullptr || objectClass == fieldClass ||
            (objectClass != nullptr && ScriptingClassIsSubclassOf(objectClass, fieldClass)))
            return true;
        reason = "the reference " + QuoteForMessage(text) + " is not a " +
                 QuoteForMessage(fieldClass != nullptr ? ScriptingClassGetName(fieldClass) : "?");
        return false;
    }

    // The object's "tag" and "layer", by the names the tag manager gives them.
    bool TagAndLayer(const JsonValue& entry, const EntryPath& entryPath, JsonDocument& stored)
    {
        auto tag = entry.FindMember("tag");
        if (tag != entry.MemberEnd())
        {
            if (!tag->value.IsString())
                return Fail(&entryPath, "tag", "expected a tag name");
            const std::string_view name(tag->value.GetString(), tag->value.GetStringLength());
            const int32_t number = tags != nullptr ? tags->StringToTag(name) : -1;
            if (number < 0)
                return Fail(&entryPath, "tag",
                            ("no tag " + QuoteForMessage(std::string(name)) + " in the tag manager").c_str());
            stored.AddMember("m_Tag", JsonValue(number), stored.GetAllocator());
        }
        auto layer = entry.FindMember("layer");
        if (layer != entry.MemberEnd())
        {
            if (!layer->value.IsString())
                return Fail(&entryPath, "layer", "expected a layer name");
            const std::string_view name(layer->value.GetString(), layer->value.GetStringLength());
            const int32_t number = tags != nullptr && !name.empty() ? tags->StringToLayer(name) : -1;
            if (number < 0)
                return Fail(&entryPath, "layer",
                            ("no layer " + QuoteForMessage(std::string(name)) + " in the tag manager").c_str());
            stored.AddMember("m_Layer", JsonValue(number), stored.GetAllocator());
        }
        return true;
    }

    // The transform's local "position", "rotation" (Euler degrees) and "scale", each [x, y, z],
    // set through the transform itself: its stored values are what its hierarchy holds.
    bool Pose(const JsonValue& entry, const EntryPath& entryPath, Transform& transform)
    {
        for (const char* source : {"position", "rotation", "scale"})
        {
            auto member = entry.FindMember(source);
            if (member == entry.MemberEnd())
                continue;
            const JsonValue& value = member->value;
            bool numbers = value.IsArray() && value.Size() == 3;
            for (rapidjson::SizeType i = 0; numbers && i < 3; ++i)
                numbers = value[i].IsNumber() && std::isfinite(value[i].GetDouble());
            if (!numbers)
                return Fail(&entryPath, source, "expected three numbers");
            const Vector3f v(static_cast<float>(value[0].GetDouble()), static_cast<float>(value[1].GetDouble()),
                             static_cast<float>(value[2].GetDouble()));
            if (source[0] == 'p')
                transform.SetLocalPosition(v);
            else if (source[0] == 's')
                transform.SetLocalScale(v);
            else
            {
                constexpr float kRadians = 3.14159265358979323846f / 180.0f;
                transform.SetLocalRotation(EulerToQuaternion(v * kRadians));
            }
        }
        return true;
    }

    bool Add(Object* object, int64_t localID, const EntryPath* entry)
    {
        if (!m_Used.insert(localID).second)
            return Fail(entry, nullptr, "two objects' paths give the same local identifier");
        m_Objects.push_back({object, localID});
        m_LocalIDs[object->GetInstanceID()] = StoredReference{0, localID};
        return true;
    }

    std::string m_Where; // cut for messages
    ScriptAssets& m_Scripts;
    std::set<CodeScript*> m_UsedScripts;
    std::vector<PendingFields> m_PendingFields;
    std::vector<std::unique_ptr<JsonReadTransfer>> m_Documents; // prefab sources, kept for their fields
    std::set<const SceneBuilder*> m_ReferencedFiles;            // builders of other files referenced
    PathHash m_RootHash;                                        // what root objects' paths continue
    std::vector<GameObject*> m_Roots;
    std::vector<std::pair<Object*, int64_t>> m_Objects;
    std::map<int32_t, StoredReference> m_LocalIDs;
    std::set<int64_t> m_Used;
};

// The readable form of stored bytes: one line per field, "path = value", the value in JSON
// (texts quoted, references as {"m_FileID": f, "m_PathID": p}, arrays of plain values inline).
class Lister
{
public:
    std::string error;
    std::string text;
    // Names a reference (file identifier, local identifier) as the sources write it ("@scene:/A/B");
    // empty: the stored form. Used for the root's children from `namedFrom` on (a script's fields).
    std::function<std::string(int32_t, int64_t)> nameReference;
    size_t namedFrom = SIZE_MAX;
    // The last "m_Script" reference listed: which script a behaviour's fields belong to.
    int64_t scriptLocalID = 0;

    bool Node(const TypeTreeIterator& node, ByteReader& in, const std::string& path)
    {
        const TypeTreeNode& info = node.GetNode();
        bool ok;
        if (!path.empty() && IsInline(node))
        {
            std::string value;
            ok = Value(node, in, path, value);
            if (ok)
                text += "    " + path + " = " + value + "\n";
        }
        else if (info.m_IsArray)
            ok = Elements(node, in, path);
        else if (!node.Children().IsNull() && node.Children().GetNode().m_IsArray && node.Children().Next().IsNull())
            ok = Node(node.Children(), in, path);
        else
        {
            ok = true;
            size_t index = 0;
            for (TypeTreeIterator child = node.Children(); ok && !child.IsNull(); child = child.Next(), ++index)
            {
                if (path.empty() && index == namedFrom)
                    m_Naming = true;
                ok = Node(child, in, path.empty() ? std::string(child.Name()) : path + "." + child.Name());
            }
        }
        if (ok && (info.m_MetaFlag & kAlignBytesFlag) != 0)
            in.Align();
        return ok;
    }

private:
    bool m_Naming = false;

    // An array of compound elements: its size, then each element under "path[i]".
    bool Elements(const TypeTreeIterator& node, ByteReader& in, const std::string& path)
    {
        const TypeTreeIterator size = node.Children();
        const TypeTreeIterator data = size.IsNull() ? TypeTreeIterator() : size.Next();
        if (data.IsNull())
            return Fail(path, "an array without element layout");
        int32_t count = 0;
        if (!in.Take(&count, 4) || count < 0 || static_cast<size_t>(count) > static_cast<size_t>(in.end - in.cursor))
            return Fail(path, "the object's data ends early");
        text += "    " + path + " = (" + std::to_string(count) + " elements)\n";
        for (int32_t i = 0; i < count; ++i)
            if (!Node(data, in, path + "[" + std::to_string(i) + "]"))
                return false;
        return true;
    }

    static bool IsPlain(const TypeTreeIterator& node)
    {
        return node.Children().IsNull() || std::strcmp(node.TypeName(), "string") == 0 ||
               std::strncmp(node.TypeName(), "PPtr<", 5) == 0;
    }
    // A plain value, or an array (or container) of plain values.
    static bool IsInline(const TypeTreeIterator& node)
    {
        if (IsPlain(node))
            return true;
        TypeTreeIterator array = node;
        if (!node.GetNode().m_IsArray)
        {
            if (node.Children().IsNull() || !node.Children().GetNode().m_IsArray || !node.Children().Next().IsNull())
                return false;
            array = node.Children();
        }
        const TypeTreeIterator size = array.Children();
        const TypeTreeIterator data = size.IsNull() ? TypeTreeIterator() : size.Next();
        return !data.IsNull() && IsPlain(data);
    }

    bool Fail(const std::string& path, const char* reason)
    {
        if (error.empty())
            error = (path.empty() ? std::string("(root)") : path) + ": " + reason;
        return false;
    }

    bool Value(const TypeTreeIterator& node, ByteReader& in, const std::string& path, std::string& out)
    {
        const TypeTreeNode& info = node.GetNode();
        bool ok = true;
        if (std::strncmp(node.TypeName(), "PPtr<", 5) == 0)
        {
            int32_t fileID = 0;
            int64_t pathID = 0;
            if (!in.Take(&fileID, 4) || !in.Take(&pathID, 8))
                return Fail(path, "the object's data ends early");
            if (path == "m_Script")
                scriptLocalID = pathID;
            const std::string named = m_Naming && nameReference && (fileID != 0 || pathID != 0)
                                          ? nameReference(fileID, pathID)
                                          : std::string();
            if (!named.empty())
                out += Quoted(named);
            else if (m_Naming && fileID == 0 && pathID == 0)
                out += "null";
            else
                out += "{\"m_FileID\": " + std::to_string(fileID) + ", \"m_PathID\": " + std::to_string(pathID) + "}";
        }
        else if (std::strcmp(node.TypeName(), "string") == 0)
        {
            int32_t length = 0;
            if (!in.Take(&length, 4) || length < 0 ||
                static_cast<size_t>(length) > static_cast<size_t>(in.end - in.cursor))
                return Fail(path, "the object's data ends early");
            out += Quoted(std::string(reinterpret_cast<const char*>(in.cursor), static_cast<size_t>(length)));
            in.cursor += length;
            const TypeTreeIterator array = node.Children();
            if (!array.IsNull() && (array.GetNode().m_MetaFlag & kAlignBytesFlag) != 0)
                in.Align();
        }
        else if (node.Children().IsNull())
            ok = Scalar(node, in, path, out);
        else
        {
            const TypeTreeIterator array = info.m_IsArray ? node : node.Children();
            const TypeTreeIterator data = array.Children().Next();
            int32_t count = 0;
            if (!in.Take(&count, 4) || count < 0 ||
                static_cast<size_t>(count) > static_cast<size_t>(in.end - in.cursor))
                return Fail(path, "the object's data ends early");
            out += "[";
            for (int32_t i = 0; ok && i < count; ++i)
            {
                if (i > 0)
                    out += ", ";
                ok = Value(data, in, path + "[" + std::to_string(i) + "]", out);
                if (ok && (data.GetNode().m_MetaFlag & kAlignBytesFlag) != 0)
                    in.Align();
            }
            out += "]";
            if (ok && !info.m_IsArray && (array.GetNode().m_MetaFlag & kAlignBytesFlag) != 0)
                in.Align();
        }
        return ok;
    }

    bool Scalar(const TypeTreeIterator& node, ByteReader& in, const std::string& path, std::string& out)
    {
        const int32_t size = node.GetNode().m_ByteSize;
        if (size <= 0 || size > 8)
            return Fail(path, "a field of no fixed size");
        uint8_t stored[8] = {};
        if (!in.Take(stored, size))
            return Fail(path, "the object's data ends early");
        char buffer[64];
        switch (KindOfScalar(node.TypeName()))
        {
            case ScalarKind::kBool: out += stored[0] != 0 ? "true" : "false"; return true;
            case ScalarKind::kFloat:
            {
                float f;
                std::memcpy(&f, stored, 4);
                std::snprintf(buffer, sizeof(buffer), "%.9g", static_cast<double>(f));
                break;
            }
            case ScalarKind::kDouble:
            {
                double d;
                std::memcpy(&d, stored, 8);
                std::snprintf(buffer, sizeof(buffer), "%.17g", d);
                break;
            }
            case ScalarKind::kSigned:
            {
                // Sign-extend from the field's size (little-endian: the low bytes first).
                uint64_t raw = 0;
                std::memcpy(&raw, stored, size);
                if (size < 8 && (raw >> (size * 8 - 1)) != 0)
                    raw |= ~uint64_t(0) << (size * 8);
                std::snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(raw));
                break;
            }
            case ScalarKind::kUnsigned:
            {
                uint64_t raw = 0;
                std::memcpy(&raw, stored, size);
                std::snprintf(buffer, sizeof(buffer), "%llu", static_cast<unsigned long long>(raw));
                break;
            }
            case ScalarKind::kNone:
            {
                // A type the sources cannot name: its bytes, so the listing still shows them.
                std::string hex = "\"0x";
                for (int32_t i = size - 1; i >= 0; --i)
                {
                    std::snprintf(buffer, sizeof(buffer), "%02x", stored[i]);
                    hex += buffer;
                }
                out += hex + "\"";
                return true;
            }
        }
        // JSON has no infinities or NaN: those stay texts.
        if (std::strchr(buffer, 'n') != nullptr || std::strchr(buffer, 'N') != nullptr)
            out += "\"" + std::string(buffer) + "\"";
        else
            out += buffer;
        return true;
    }

public:
    static std::string Quoted(const std::string& value)
    {
        std::string quoted = "\"";
        for (unsigned char c : value)
        {
            if (c == '"' || c == '\\')
                quoted += std::string("\\") + static_cast<char>(c);
            else if (c < 0x20)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                quoted += escaped;
            }
            else
                quoted += static_cast<char>(c);
        }
        return quoted + "\"";
    }
};

// The layout of a class, made once per class (and script class, for a behaviour) and flags:
// generating it costs many times the fill itself. A layout depends only on the classes, never on
// the values: a script's arrays and records are laid out from their element classes.
const Layout& LayoutOf(Object& object, uint32_t flags)
{
    // A build fills a handful of classes over and over: the layouts a thread used last are found
    // without the lock and the map (layouts are never changed or dropped once made).
    struct Recent
    {
        const RTTI* type = nullptr;
        const void* script = nullptr;
        uint32_t flags = 0;
        const Layout* layout = nullptr;
    };
    constexpr size_t kRecent = 8;
    static thread_local Recent t_Recent[kRecent];
    static thread_local size_t t_NextRecent = 0;
    const RTTI* type = object.GetType();
    // A script behaviour's layout is its script class's: one per class.
    const void* script = nullptr;
    if (RTTI::IsDerivedFrom(type, TypeOf<CodeBehaviour>()))
        script = static_cast<CodeBehaviour&>(object).GetClass();
    for (const Recent& recent : t_Recent)
        if (recent.type == type && recent.script == script && recent.flags == flags && recent.layout != nullptr)
            return *recent.layout;
    static Mutex s_Lock;
    // Kept to the end of the process: the trees' memory belongs to the engine's allocators,
    // which may be gone by the time static objects are destroyed.
    static auto* s_Layouts = new std::map<std::tuple<const RTTI*, const void*, uint32_t>, std::unique_ptr<Layout>>();
    MutexLockGuard guard(s_Lock);
    std::unique_ptr<Layout>& layout = (*s_Layouts)[{type, script, flags}];
    if (layout == nullptr)
    {
        layout = std::make_unique<Layout>();
        GenerateTypeTree(object, layout->tree, flags);
        const TypeTree& tree = layout->tree;
        const uint32_t count = static_cast<uint32_t>(tree.GetNodeCount());
        const TypeTreeNodeExtent* extents = tree.GetExtents();
        layout->kinds.resize(count, ScalarKind::kNone);
        layout->roles.resize(count, NodeRole::kCompound);
        layout->isString.resize(count, 0);
        layout->plainElementSize.resize(count, 0);
        layout->plainEndsAligned.resize(count, 0);
        const size_t children = count > 0 ? count - 1 : 0; // every node but the root
        size_t slots = 16;
        while (slots < children * 2)
            slots *= 2;
        layout->named.resize(slots);
        for (uint32_t i = 0; i < count; ++i)
        {
            const TypeTreeIterator node(&tree, i);
            layout->kinds[i] = KindOfScalar(node.TypeName());
            layout->isString[i] = std::strcmp(node.TypeName(), "string") == 0;
            const TypeTreeIterator first = node.Children();
            if (node.GetNode().m_IsArray)
                layout->roles[i] = NodeRole::kArray;
            else if (first.IsNull())
                layout->roles[i] = NodeRole::kScalar;
            else if (first.GetNode().m_IsArray && extents[first.GetIndex()].nextSibling == TypeTreeNodeExtent::kNone)
                layout->roles[i] = NodeRole::kContainer;
            // The array itself: the node, or a container's one child.
            const TypeTreeIterator array = node.GetNode().m_IsArray                   ? node
                                           : layout->roles[i] == NodeRole::kContainer ? first
                                                                                      : TypeTreeIterator();
            const TypeTreeIterator sizeNode = array.IsNull() ? TypeTreeIterator() : array.Children();
            const uint32_t elementIndex =
                sizeNode.IsNull() ? TypeTreeNodeExtent::kNone : extents[sizeNode.GetIndex()].nextSibling;
            if (elementIndex != TypeTreeNodeExtent::kNone)
            {
                const TypeTreeIterator element(&tree, elementIndex);
                const TypeTreeNode& info = element.GetNode();
                if (element.Children().IsNull() && (info.m_MetaFlag & kAlignBytesFlag) == 0 && info.m_ByteSize > 0)
                {
                    layout->plainElementSize[i] = static_cast<uint32_t>(info.m_ByteSize);
                    layout->plainEndsAligned[i] =
                        ((array.GetNode().m_MetaFlag | node.GetNode().m_MetaFlag) & kAlignBytesFlag) != 0;
                }
            }
            if (first.IsNull())
                continue;
            for (uint32_t child = first.GetIndex(); child != TypeTreeNodeExtent::kNone;
                 child = extents[child].nextSibling)
                layout->AddNamed(i, TypeTreeIterator(&tree, child).Name(), child);
        }
    }
    t_Recent[t_NextRecent] = Recent{type, script, flags, layout.get()};
    t_NextRecent = (t_NextRecent + 1) % kRecent;
    return *layout;
}

// The build settings' read calls the exit hook for data the player would refuse; the builder
// must not end there, it names the source instead.
int s_RefusedStatus = 0;
void RecordRefusal(int status)
{
    s_RefusedStatus = status;
}
struct RefusalScope
{
    IncompatibleDataExitFunction* previous = GetBuildSettingsExitHook();
    RefusalScope()
    {
        s_RefusedStatus = 0;
        SetBuildSettingsExitHook(&RecordRefusal);
    }
    ~RefusalScope() { SetBuildSettingsExitHook(previous); }
};

// The whole file in `text`, read into one block of its size.
bool ReadFile(const std::filesystem::path& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff size = file.tellg();
    if (size < 0)
        return false;
    text.resize(static_cast<size_t>(size));
    file.seekg(0);
    return size == 0 || static_cast<bool>(file.read(text.data(), size));
}

// The file the player's resources are kept in.
constexpr const char* kResourcesFile = "resources.assets";

// A folder of text sources whose every text file becomes a text asset in the resources, found by
// the resource path: `prefix`, then the file's path in the folder without its extension, lower
// case. The names contract's section of the same name says which resource each file must give.
struct TextResourceFolder
{
    const char* source; // below the source folder
    const char* prefix;
};
const TextResourceFolder kTextResourceFolders[] = {
    {"lists", "lists/"},
};
// The kinds of file that are text resources; others (a folder's README.md) are the authors' notes.
bool IsTextResourceFile(const std::filesystem::path& file)
{
    const std::string extension = file.extension().string();
    for (const char* kind : {".csv", ".txt", ".json", ".xml"})
        if (extension == kind)
            return true;
    return false;
}

struct TextResource
{
    std::string path; // the resource path
    std::string name; // the asset's name: the file's stem, case kept
    std::string text;
    std::string where; // the source file, as messages name it
    std::filesystem::path file;
};

// The offset of the first byte that does not belong to well-formed UTF-8; npos when all do.
size_t FirstInvalidUtf8(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size)
    {
        const unsigned char lead = bytes[i];
        size_t length;
        uint32_t minimum;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2, minimum = 0x80;
        else if (lead >= 0xe0 && lead <= 0xef)
            length = 3, minimum = 0x800;
        else if (lead >= 0xf0 && lead <= 0xf4)
            length = 4, minimum = 0x10000;
        else
            return i;
        if (size - i < length)
            return i;
        uint32_t code = lead & (0xff >> (length + 1));
        for (size_t k = 1; k < length; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return i;
            code = (code << 6) | (bytes[i + k] & 0x3f);
        }
        // Overlong forms, surrogates and code points past the last plane are not text.
        if (code < minimum || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
            return i;
        i += length;
    }
    return std::string::npos;
}

// Appends every text file below `folder` (none when the folder does not exist), in path order.
// Hidden files (a leading '.') are an editor's, not the game's, and are passed over.
std::string CollectTextResources(const std::filesystem::path& folder, const std::string& prefix,
                                 std::vector<TextResource>& out)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(folder, ec))
        return std::string();
    if (!fs::is_directory(folder, ec))
        return CutForMessage(folder.string()) + ": not a folder";
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.')
        {
            if (it->is_directory(ec))
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec) && IsTextResourceFile(it->path()))
            files.push_back(it->path());
    }
    if (ec)
        return CutForMessage(folder.string()) + ": cannot be listed (" + ec.message() + ")";
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
    {
        TextResource resource;
        resource.where = CutForMessage(file.string());
        resource.file = file;
        resource.name = file.stem().string();
        if (!ReadFile(file, resource.text))
            return resource.where + ": cannot be read";
        const size_t invalid = FirstInvalidUtf8(resource.text);
        if (invalid != std::string::npos)
            return resource.where + ": byte " + std::to_string(invalid) + ": not UTF-8 text";
        const size_t zero = resource.text.find('\0');
        if (zero != std::string::npos)
            return resource.where + ": byte " + std::to_string(zero) +
                   ": a zero byte, where the asset's text would end";
        std::string path = prefix + fs::relative(file, folder, ec).replace_extension().generic_string();
        for (char& c : path)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        resource.path = std::move(path);
        out.push_back(std::move(resource));
    }
    return std::string();
}

// The names contract's entries for a folder of text resources ({"file": ..., "resource": ...}
// per list) must name files the folder has and the resource paths the builder gives them, or the
// game would look for resources that are not there. The contract and its section are part of
// every data set: without them the game's lists would be missing and no build would say so.
std::string CheckTextResourceContract(const std::filesystem::path& contract, const TextResourceFolder& folder,
                                      const std::filesystem::path& sourceFolder, const std::vector<TextResource>& texts)
{
    namespace fs = std::filesystem;
    const std::string contractName = CutForMessage(contract.string());
    std::error_code ec;
    if (!fs::is_regular_file(contract, ec))
        return contractName + ": no such file (the names contract, which names the lists the game reads)";
    std::string text;
    if (!ReadFile(contract, text))
        return contractName + ": cannot be read";
    rapidjson::Document document;
    // Iteratively: the call stack stays flat however deep the text nests.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return contractName + ": not a JSON object";
    auto section = document.FindMember(folder.source);
    if (section == document.MemberEnd() || !section->value.IsObject())
        return contractName + ": " + folder.source + ": expected an object naming the " + folder.source +
               " the game reads";
    for (auto entry = section->value.MemberBegin(); entry != section->value.MemberEnd(); ++entry)
    {
        if (!entry->value.IsObject())
            continue;
        auto file = entry->value.FindMember("file");
        auto resource = entry->value.FindMember("resource");
        if (file == entry->value.MemberEnd() || resource == entry->value.MemberEnd())
            continue;
        const std::string where = contractName + ": " +
                                  CutForMessage(std::string(folder.source) + "." +
                                                std::string(entry->name.GetString(), entry->name.GetStringLength())) +
                                  ".";
        if (!file->value.IsString() || !resource->value.IsString())
            return where + "file: expected texts";
        const fs::path expected = sourceFolder / folder.source / file->value.GetString();
        const TextResource* found = nullptr;
        for (const TextResource& candidate : texts)
            if (candidate.file == expected)
                found = &candidate;
        if (found == nullptr)
            return where + "file: no text resource " + QuoteForMessage(file->value.GetString()) + " in " +
                   CutForMessage((sourceFolder / folder.source).string());
        if (found->path != resource->value.GetString())
            return where + "resource: " + QuoteForMessage(resource->value.GetString()) +
                   ", but the file is stored as " + QuoteForMessage(found->path);
    }
    return std::string();
}

// The names contract's scene names ("gameState"."scene"), which code and scenes share, must be
// what the tag manager declares: every tag, and each of the twelve layers' names at its number.
// Nothing to check when the contract has no such section.
std::string CheckSceneNamesContract(const std::filesystem::path& contract, const TagManager* tags)
{
    std::string text;
    if (tags == nullptr || !ReadFile(contract, text))
        return std::string();
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("gameState") ||
        !document["gameState"].IsObject() || !document["gameState"].HasMember("scene"))
        return std::string();
    const std::string where = CutForMessage(contract.string()) + ": gameState.scene.";
    const rapidjson::Value& scene = document["gameState"]["scene"];
    if (!scene.IsObject())
        return where.substr(0, where.size() - 1) + ": expected an object";
    if (scene.HasMember("tags"))
    {
        if (!scene["tags"].IsObject())
            return where + "tags: expected an object";
        for (auto tag = scene["tags"].MemberBegin(); tag != scene["tags"].MemberEnd(); ++tag)
            if (!tag->value.IsString() ||
                tags->StringToTag(std::string_view(tag->value.GetString(), tag->value.GetStringLength())) < 0)
                return where + "tags." + CutForMessage(tag->name.GetString()) + ": " +
                       (tag->value.IsString() ? "no tag " + QuoteForMessage(tag->value.GetString()) +
                                                    " in the tag manager's source (engine/TagManager.json)"
                                              : std::string("expected a text"));
    }
    if (scene.HasMember("layerNumbers") || scene.HasMember("layerNames"))
    {
        if (!scene.HasMember("layerNumbers") || !scene.HasMember("layerNames") || !scene["layerNumbers"].IsArray() ||
            !scene["layerNames"].IsArray() || scene["layerNumbers"].Size() != scene["layerNames"].Size())
            return where + "layerNumbers: expected two arrays of one length, the numbers and the names";
        for (rapidjson::SizeType i = 0; i < scene["layerNumbers"].Size(); ++i)
        {
            const rapidjson::Value& number = scene["layerNumbers"][i];
            const rapidjson::Value& name = scene["layerNames"][i];
            if (!number.IsInt() || number.GetInt() < 0 || number.GetInt() >= TagManager::kLayerCount ||
                !name.IsString())
                return where + "layerNumbers[" + std::to_string(i) + "]: expected a layer number and its name";
            const EngineString& declared = tags->LayerToString(number.GetInt());
            if (std::string_view(declared.c_str(), declared.size()) !=
                std::string_view(name.GetString(), name.GetStringLength()))
                return where + "layerNames[" + std::to_string(i) + "]: layer " + std::to_string(number.GetInt()) +
                       " is " + QuoteForMessage(declared.c_str()) + " in the tag manager's source, not " +
                       QuoteForMessage(name.GetString());
        }
    }
    return std::string();
}

} // namespace

std::string AddWithLocalReferences(Object& object, int64_t localID, const std::map<int32_t, int64_t>& localIDs,
                                   SerializedFileWriter& writer)
{
    std::map<int32_t, StoredReference> references;
    for (const auto& [instanceID, local] : localIDs)
        references[instanceID] = StoredReference{0, local};
    return AddWithReferences(object, localID, references, writer);
}

namespace
{
thread_local const AssetReferenceResolver* s_AssetReferenceResolver = nullptr;
}

AssetReferenceScope::AssetReferenceScope(AssetReferenceResolver resolver)
    : m_Resolver(std::move(resolver)), m_Previous(s_AssetReferenceResolver)
{
    s_AssetReferenceResolver = &m_Resolver;
}

AssetReferenceScope::~AssetReferenceScope()
{
    s_AssetReferenceResolver = m_Previous;
}

const AssetReferenceResolver* CurrentAssetReferenceResolver()
{
    return s_AssetReferenceResolver;
}

std::string FillObjectFromJson(Object& object, const JsonValue& node, const std::string& where, uint32_t flags,
                               dynamic_array<uint8_t>* stored)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(object, bytes, flags))
        return where + ": the object could not be written";
    const Layout& layout = LayoutOf(object, flags);
    const TypeTree& tree = layout.tree;

    Overlay overlay;
    overlay.extents = tree.GetExtents();
    overlay.tree = &tree;
    overlay.layout = &layout;
    ByteReader in{bytes.data(), bytes.data(), bytes.data() + bytes.size()};
    ByteWriter out;
    // The caller's block is written into in place: one who fills record after record into the
    // same array allocates only when a record outgrows the largest before it.
    if (stored != nullptr)
    {
        out.bytes.swap(*stored);
        out.bytes.clear();
    }
    out.bytes.reserve(bytes.size() + 256);
    std::string error;
    if (!overlay.Node(tree.Root(), &in, &node, out, FieldPath()))
        error = where + ": " + overlay.error;
    else if (in.cursor != in.end)
        error = where + ": the class's layout does not cover its data";
    else if (!ReadObjectFromMemory(object, out.bytes, flags))
        error = where + ": the filled data could not be read back";
    if (stored != nullptr)
    {
        stored->swap(out.bytes);
        if (!error.empty())
            stored->clear();
    }
    return error;
}

// The scene's baked navigation data, stored in the scene's shared asset file `shared`, and the
// settings naming it, stored in its level file. A scene's mesh is an asset like its textures: it
// sits beside them, and the level only names it.
std::string AddSceneNavigation(const JsonValue& document, const std::vector<GameObject*>& roots, const TagManager* tags,
                               const std::string& where, SceneBuilder& scene, SceneBuilder& shared,
                               std::vector<Object*>& owned)
{
    auto member = document.IsObject() ? document.FindMember("navigation") : document.MemberEnd();
    if (member == document.MemberEnd())
        return std::string();
    NavMeshData* data = nullptr;
    if (std::string failed = BakeSceneNavigation(member->value, roots, tags, where, data); !failed.empty())
        return failed;
    owned.push_back(data);
    auto* settings = static_cast<NavMeshSettings*>(
        Object::Produce(TypeOf<NavMeshSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    owned.push_back(settings);
    settings->SetNavMeshData(data);
    shared.AddAsset(*data, LocalIdentifierOfPath("navigation/NavMeshData"));
    scene.RefersTo(shared);
    scene.AddAsset(*settings, LocalIdentifierOfPath("navigation/NavMeshSettings"));
    return std::string();
}

// The default spot-light cookie, a soft round falloff, from Content/art/builtin/Soft.png (and its
// settings beside it), stored in the default resources under the name the resource list gives it.
std::string AddDefaultSoftTexture(const std::string& sourceFolder, SerializedFileWriter& writer)
{
    namespace fs = std::filesystem;
    const fs::path image = fs::path(sourceFolder) / "art" / "builtin" / "Soft.png";
    std::error_code ec;
    if (!fs::is_regular_file(image, ec))
        return std::string();
    auto readAll = [](const fs::path& path, std::vector<uint8_t>& out) {
        std::ifstream file(path, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return bool(file) || file.eof();
    };
    std::vector<uint8_t> bytes;
    if (!readAll(image, bytes))
        return CutForMessage(image.string()) + ": cannot be read";
    TextureArtSettings settings;
    const fs::path settingsFile = fs::path(image).replace_extension(".json");
    if (fs::is_regular_file(settingsFile, ec))
    {
        std::vector<uint8_t> text;
        if (!readAll(settingsFile, text))
            return CutForMessage(settingsFile.string()) + ": cannot be read";
        if (std::string error = ParseTextureArtSettings(std::string(text.begin(), text.end()),
                                                        CutForMessage(settingsFile.string()), settings);
            !error.empty())
            return error;
    }
    Texture2D* texture = nullptr;
    if (std::string error = MakeArtTexture(bytes, CutForMessage(image.string()), settings, texture); !error.empty())
        return error;
    texture->SetName("Soft.psd");
    writer.AddObject(*texture, 10001);
    Object::Destroy(texture);
    return std::string();
}

namespace
{
// Whether a string anywhere inside names an object of the scene ("@scene:..."): the lightmap
// settings' real-time lighting mapping lists the scene's renderers.
bool NamesSceneObjectInside(const JsonValue& value)
{
    if (value.IsString())
        return std::string_view(value.GetString(), value.GetStringLength()).compare(0, 7, "@scene:") == 0;
    if (value.IsObject())
    {
        for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member)
            if (NamesSceneObjectInside(member->value))
                return true;
    }
    else if (value.IsArray())
    {
        for (auto item = value.Begin(); item != value.End(); ++item)
            if (NamesSceneObjectInside(*item))
                return true;
    }
    return false;
}
} // namespace

// The scene's own managers from its "managers" member ({"RenderSettings": {...},
// "LightmapSettings": {...}}), stored in its level file, where scene loading finds them.
std::string AddSceneManagers(const JsonValue& document, const std::string& where, SceneBuilder& scene,
                             std::vector<Object*>& owned)
{
    auto member = document.IsObject() ? document.FindMember("managers") : document.MemberEnd();
    if (member == document.MemberEnd())
        return std::string();
    if (!member->value.IsObject())
        return where + ": managers: must be an object of scene managers by class name";
    for (auto entry = member->value.MemberBegin(); entry != member->value.MemberEnd(); ++entry)
    {
        const std::string name(entry->name.GetString(), entry->name.GetStringLength());
        const RTTI* type = nullptr;
        if (name == "RenderSettings")
            type = TypeOf<RenderSettings>();
        else if (name == "LightmapSettings")
            type = TypeOf<LightmapSettings>();
        else
            return where + ": managers." + name + ": no scene manager of that class (RenderSettings, LightmapSettings)";
        if (!entry->value.IsObject())
            return where + ": managers." + name + ": must be an object of the manager's fields";
        Object* manager = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
        owned.push_back(manager);
        manager->ResetToDefaults();
        // Members naming assets ("m_SkyboxMaterial": "@asset:materials/Sky") are filled apart, in the
        // memory form of references, which the scene's write turns into stored ones.
        JsonDocument plain;
        JsonDocument referring;
        plain.SetObject();
        referring.SetObject();
        for (auto field = entry->value.MemberBegin(); field != entry->value.MemberEnd(); ++field)
        {
            const bool asset =
                (field->value.IsString() &&
                 std::string_view(field->value.GetString(), field->value.GetStringLength()).compare(0, 7, "@asset:") ==
                     0) ||
                NamesSceneObjectInside(field->value);
            JsonDocument& target = asset ? referring : plain;
            target.AddMember(JsonValue(field->name, target.GetAllocator()),
                             JsonValue(field->value, target.GetAllocator()), target.GetAllocator());
        }
        const std::string at = where + ": managers." + name;
        if (std::string error = FillObjectFromJson(*manager, plain, at, kFileFlags); !error.empty())
            return error;
        if (referring.MemberCount() != 0)
        {
            AssetReferenceScope resolving(
                [&](const std::string& text, const std::string& className, int32_t& instanceID, std::string& reason) {
                    if (text.compare(0, 7, "@scene:") == 0)
                        return scene.ResolveSceneObject(text, className, instanceID, reason);
                    Object* found = nullptr;
                    const bool ok =
                        ResolveAssetReferenceText([&](const std::string& asset) { return scene.FindBuildAsset(asset); },
                                                  text, className, found, reason);
                    instanceID = found != nullptr ? found->GetInstanceID() : 0;
                    return ok;
                });
            if (std::string error = FillObjectFromJson(*manager, referring, at, kSerializedFileReaderOptions);
                !error.empty())
                return error;
        }
        manager->CheckConsistency();
        scene.AddAsset(*manager, LocalIdentifierOfPath("managers/" + name));
    }
    return std::string();
}

namespace
{
// Whether a string anywhere inside names an asset ("@asset:...").
bool NamesAssetInside(const JsonValue& value)
{
    if (value.IsString())
        return std::string_view(value.GetString(), value.GetStringLength()).compare(0, 7, "@asset:") == 0;
    if (value.IsObject())
    {
        for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member)
            if (NamesAssetInside(member->value))
                return true;
    }
    else if (value.IsArray())
    {
        for (auto item = value.Begin(); item != value.End(); ++item)
            if (NamesAssetInside(*item))
                return true;
    }
    return false;
}
} // namespace

std::string BuildContentFolder(const std::string& sourceFolder, const std::string& outFolder)
{
    namespace fs = std::filesystem;
    const fs::path engineFolder = fs::path(sourceFolder) / "engine";
    std::error_code ec;
    if (!fs::is_directory(engineFolder, ec))
        return CutForMessage(engineFolder.string()) + ": no such folder";

    // Sources by name, sorted, so nothing depends on the order the folder lists them in.
    std::vector<fs::path> sources;
    for (const fs::directory_entry& entry : fs::directory_iterator(engineFolder, ec))
        if (entry.path().extension() == ".json")
            sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());

    ManagerContext& table = GetManagerTable();
    std::vector<Object*> managers(ManagerContext::kGlobalManagerCount, nullptr);
    struct Cleanup
    {
        std::vector<Object*>& objects;
        ~Cleanup()
        {
            for (Object* object : objects)
                if (object != nullptr)
                    Object::Destroy(object);
        }
    } cleanup{managers};

    std::vector<dynamic_array<uint8_t>> filled;
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
        filled.emplace_back(kMemTempAlloc);
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
        if (table.managerTypes[index] != nullptr)
            managers[index] = Object::Produce(table.managerTypes[index], 0, kMemBaseObject, kCreateObjectDefault);

    // The physic materials first, which the physics managers and colliders name: Content/physics
    // and Content/physics2d into "sharedassets0.assets" as "physics/<path>" and "physics2d/<path>".
    std::vector<PhysicMaterialAsset> materials;
    {
        std::string error = CollectPhysicMaterials(fs::path(sourceFolder) / "physics", materials);
        if (error.empty())
            error = CollectPhysicsMaterials2D(fs::path(sourceFolder) / "physics2d", materials);
        // Light probe sets, which scenes' lightmap settings name, go with them as "lightprobes/<path>".
        if (error.empty())
            error = CollectLightProbeSets(fs::path(sourceFolder) / "lightprobes", materials);
        for (const PhysicMaterialAsset& material : materials)
            managers.push_back(material.material);
        if (!error.empty())
            return error;
    }
    // The meshes, which prefabs and scenes name: Content/meshes into "sharedassets0.assets" as
    // "meshes/<path>".
    std::vector<MeshAsset> meshes;
    {
        const std::string error = CollectMeshes(fs::path(sourceFolder) / "meshes", meshes);
        for (const MeshAsset& mesh : meshes)
            managers.push_back(mesh.mesh);
        if (!error.empty())
            return error;
    }
    // The assets each manager names, stored in the first scene's shared file.
    std::map<int, std::vector<Object*>> managerAssets;
    // Members whose nested references name assets made later (the graphics settings' built-in
    // shaders: "m_LightHalo": {"m_Mode": 1, "m_Shader": "@asset:shaders/Internal-Halo"}); filled
    // once the shaders and materials exist.
    struct LateReferences
    {
        int index;
        std::string where;
        std::unique_ptr<JsonDocument> members;
    };
    std::vector<LateReferences> lateReferences;

    for (const fs::path& source : sources)
    {
        const std::string name = source.stem().string();
        const std::string where = CutForMessage(source.string());
        int index = -1;
        for (int i = 0; i < ManagerContext::kGlobalManagerCount && index < 0; ++i)
            if (name == ManagerContext::GetClassName(i))
                index = i;
        if (index < 0)
            return where + ": no global manager is called " + QuoteForMessage(name);
        if (managers[index] == nullptr)
            return where + ": the class " + QuoteForMessage(name) + " is not part of this build";

        std::string text;
        if (!ReadFile(source, text))
            return where + ": cannot be read";
        JsonReadTransfer document(static_cast<const char*>(text.data()), text.size(), uint32_t(0),
                                  MemLabelIdentifier(kMemTempAlloc));
        if (document.GetParseError() != 0)
            return where + ": offset " + std::to_string(document.GetParseErrorOffset()) + ": " +
                   GetJsonParseErrorText(document.GetParseError());
        if (!document.GetDocument().IsObject())
            return where + ": the source must be one JSON object";
        if (std::string unfit = CheckEngineManagerSource(name, document.GetDocument(), where); !unfit.empty())
            return unfit;
        RefusalScope refusal;
        // Reference members naming assets ("m_DefaultMaterial": "@asset:physics/ice") are filled
        // apart, in the memory form of references; the manager is then stored with them rewritten.
        JsonDocument plain;
        JsonDocument referring;
        auto late = std::make_unique<JsonDocument>();
        plain.SetObject();
        referring.SetObject();
        late->SetObject();
        for (auto member = document.GetDocument().MemberBegin(); member != document.GetDocument().MemberEnd(); ++member)
        {
            if (member->value.IsObject() && NamesAssetInside(member->value))
            {
                late->AddMember(JsonValue(member->name, late->GetAllocator()),
                                JsonValue(member->value, late->GetAllocator()), late->GetAllocator());
                continue;
            }
            const bool asset =
                member->value.IsString() &&
                std::string_view(member->value.GetString(), member->value.GetStringLength()).compare(0, 7, "@asset:") ==
                    0;
            JsonDocument& target = asset ? referring : plain;
            target.AddMember(JsonValue(member->name, target.GetAllocator()),
                             JsonValue(member->value, target.GetAllocator()), target.GetAllocator());
        }
        std::string error = FillObjectFromJson(*managers[index], plain, where, kFileFlags, &filled[index]);
        if (error.empty() && referring.MemberCount() != 0)
        {
            AssetReferenceScope resolving(
                [&](const std::string& text, const std::string& className, int32_t& instanceID, std::string& reason) {
                    Object* found = nullptr;
                    const bool ok = ResolveAssetReferenceText(
                        [&](const std::string& name) -> Object* {
                            for (const PhysicMaterialAsset& material : materials)
                                if (material.name == name)
                                    return material.material;
                            return nullptr;
                        },
                        text, className, found, reason);
                    instanceID = found != nullptr ? found->GetInstanceID() : 0;
                    if (found != nullptr)
                        managerAssets[index].push_back(found);
                    return ok;
                });
            error = FillObjectFromJson(*managers[index], referring, where, kSerializedFileReaderOptions);
        }
        if (!error.empty())
            return error;
        if (s_RefusedStatus != 0)
            return where + ": the player refuses this data (\"Incompatible build settings.\")";
        if (late->MemberCount() != 0)
            lateReferences.push_back(LateReferences{index, where, std::move(late)});
    }

    // Each scene of the build: "levelN" from Content/scenes/<name>.json, and "sharedassetsN.assets".
    // The scenes come first: the code manager lists the scripts their behaviours name.
    std::vector<std::string> assemblies;
    if (const auto* code = static_cast<const CodeManager*>(managers[ManagerContext::kCodeManager]))
        for (const EngineString& name : code->GetAssemblyNames())
            assemblies.push_back(name.c_str());
    ScriptAssets scripts(assemblies);
    const auto* tagManager = static_cast<const TagManager*>(managers[ManagerContext::kTagManager]);
    if (std::string failed = CheckSceneNamesContract(fs::path(sourceFolder) / "contract" / "names.json", tagManager);
        !failed.empty())
        return failed;
    if (std::string failed = CheckShipPrefabMounts(sourceFolder); !failed.empty())
        return failed;

    // The prefabs first, which scenes name: Content/prefabs into "sharedassets0.assets" and
    // Content/resources into "resources.assets", indexed there by their lower-case paths.
    PrefabRegistry prefabs;
    SceneBuilder sharedPrefabs((fs::path(sourceFolder) / "prefabs").string(), scripts);
    sharedPrefabs.fileName = "sharedassets0.assets";
    SceneBuilder resourcePrefabs((fs::path(sourceFolder) / "resources").string(), scripts);
    resourcePrefabs.fileName = kResourcesFile;
    std::vector<std::string> resourcePrefabNames;
    // The art first, which prefabs and scenes name: Content/art into "sharedassets0.assets" as
    // "art/<path>", images under Content/resources into "resources.assets" under their paths.
    std::map<std::string, std::vector<uint8_t>> streams;
    std::vector<ArtAsset> sharedArt;
    std::vector<ArtAsset> resourceArt;
    {
        std::string error =
            CollectArt(fs::path(sourceFolder) / "art", "art/", "sharedassets0.assets", sharedArt, streams);
        if (error.empty())
            error = CollectArt(fs::path(sourceFolder) / "resources", "", kResourcesFile, resourceArt, streams);
        for (std::vector<ArtAsset>* art : {&sharedArt, &resourceArt})
            for (ArtAsset& asset : *art)
            {
                managers.push_back(asset.texture);
                SceneBuilder& builder = art == &sharedArt ? sharedPrefabs : resourcePrefabs;
                asset.localID = LocalIdentifierOfPath((art == &sharedArt ? "" : "resources/") + asset.name);
                builder.AddAsset(*asset.texture, asset.localID);
                prefabs.assets[art == &sharedArt ? asset.name : "resources/" + asset.name] = {&builder, asset.texture};
                // Sprites go beside their texture, named "<texture>#<sprite>".
                for (const auto& [name, sprite] : asset.sprites)
                {
                    managers.push_back(sprite);
                    const std::string full = (art == &sharedArt ? "" : "resources/") + name;
                    builder.AddAsset(*sprite, LocalIdentifierOfPath(full));
                    prefabs.assets[full] = {&builder, sprite};
                }
            }
        if (!error.empty())
            return CutForMessage(error);
    }
    // Render textures described beside the art: Content/art/**/<name>.rendertexture.json.
    std::vector<RenderTextureAsset> renderTextures;
    const std::string renderTextureError =
        CollectRenderTextures(fs::path(sourceFolder) / "art", "art/", renderTextures);
    for (const RenderTextureAsset& target : renderTextures)
    {
        managers.push_back(target.texture);
        if (prefabs.assets.count(target.name) != 0)
            return target.where + ": the asset " + target.name + " is also made from an image";
        sharedPrefabs.AddAsset(*target.texture, LocalIdentifierOfPath(target.name));
        prefabs.assets[target.name] = {&sharedPrefabs, target.texture};
    }
    if (!renderTextureError.empty())
        return renderTextureError;
    for (const PhysicMaterialAsset& material : materials)
    {
        sharedPrefabs.AddAsset(*material.material, LocalIdentifierOfPath(material.name));
        prefabs.assets[material.name] = {&sharedPrefabs, material.material};
    }
    for (const MeshAsset& mesh : meshes)
    {
        sharedPrefabs.AddAsset(*mesh.mesh, LocalIdentifierOfPath(mesh.name));
        prefabs.assets[mesh.name] = {&sharedPrefabs, mesh.mesh};
    }
    // Shaders and materials, which renderers name: every shader of Content/shaders as
    // "shaders/<name>" and Content/materials as "materials/<path>", into "sharedassets0.assets"
    // when the build has a scene to hold them; the ScriptMapper lists every stored shader under
    // its declared name. The shaders' compiled forms live until the files are written.
    std::vector<ShaderAsset> shaderAssets;
    {
        const BuildSettings* buildScenes = static_cast<const BuildSettings*>(managers[ManagerContext::kBuildSettings]);
        const bool hasScenes = buildScenes != nullptr && !buildScenes->m_Scenes.empty();
        std::vector<MaterialAsset> materialAssets;
        std::string error;
        if (hasScenes)
            error = CollectShaderAssets(fs::path(sourceFolder) / "shaders", shaderAssets);
        for (const ShaderAsset& shader : shaderAssets)
            managers.push_back(shader.shader);
        if (error.empty())
            error = CollectMaterials(
                fs::path(sourceFolder) / "materials", shaderAssets,
                [&](const std::string& name) -> Object* {
                    auto found = prefabs.assets.find(name);
                    return found != prefabs.assets.end() && dynamic_cast<Texture*>(found->second.second) != nullptr
                               ? found->second.second
                               : nullptr;
                },
                materialAssets);
        for (const MaterialAsset& material : materialAssets)
            managers.push_back(material.material);
        if (!error.empty())
            return error;
        auto* mapper = static_cast<ScriptMapper*>(managers[ManagerContext::kScriptMapper]);
        for (const ShaderAsset& shader : shaderAssets)
        {
            sharedPrefabs.AddAsset(*shader.shader, LocalIdentifierOfPath(shader.name));
            prefabs.assets[shader.name] = {&sharedPrefabs, shader.shader};
            if (mapper != nullptr)
            {
                mapper->AddShader(shader.shader, shader.declared.c_str());
                managerAssets[ManagerContext::kScriptMapper].push_back(shader.shader);
            }
        }
        for (const MaterialAsset& material : materialAssets)
        {
            sharedPrefabs.AddAsset(*material.material, LocalIdentifierOfPath(material.name));
            prefabs.assets[material.name] = {&sharedPrefabs, material.material};
        }
    }
    // Fonts, which text names: Content/fonts as "fonts/<path>", each with its material and glyph
    // texture, drawn with the "GUI/Text Shader" of the build's shaders.
    {
        Shader* textShader = nullptr;
        for (const ShaderAsset& shader : shaderAssets)
            if (shader.declared == "GUI/Text Shader")
                textShader = shader.shader;
        std::vector<FontAsset> fonts;
        const std::string error = CollectFonts(fs::path(sourceFolder) / "fonts", textShader, fonts);
        for (const FontAsset& font : fonts)
            for (Object* object : {static_cast<Object*>(font.font), static_cast<Object*>(font.material),
                                   static_cast<Object*>(font.texture)})
                if (object != nullptr)
                    managers.push_back(object);
        if (!error.empty())
            return error;
        for (const FontAsset& font : fonts)
        {
            sharedPrefabs.AddAsset(*font.texture, LocalIdentifierOfPath(font.name + "#Texture"));
            sharedPrefabs.AddAsset(*font.material, LocalIdentifierOfPath(font.name + "#Material"));
            sharedPrefabs.AddAsset(*font.font, LocalIdentifierOfPath(font.name));
            prefabs.assets[font.name] = {&sharedPrefabs, font.font};
        }
    }
    // Lens flares, which lights name: Content/flares as "flares/<path>", their sheets images of
    // the build.
    {
        std::vector<FlareAsset> flares;
        const std::string error = CollectFlares(
            fs::path(sourceFolder) / "flares",
            [&](const std::string& name) -> Object* {
                auto found = prefabs.assets.find(name);
                return found != prefabs.assets.end() && dynamic_cast<Texture*>(found->second.second) != nullptr
                           ? found->second.second
                           : nullptr;
            },
            flares);
        for (const FlareAsset& flare : flares)
            managers.push_back(flare.flare);
        if (!error.empty())
            return error;
        for (const FlareAsset& flare : flares)
        {
            sharedPrefabs.AddAsset(*flare.flare, LocalIdentifierOfPath(flare.name));
            prefabs.assets[flare.name] = {&sharedPrefabs, flare.flare};
        }
    }
    // Without a scene there is no shared file to hold the assets, and a data set built without
    // shaders (scenes and settings only) has none to name: the members keep their defaults, and
    // the features they switch on draw nothing.
    const auto* lateBuild = static_cast<const BuildSettings*>(managers[ManagerContext::kBuildSettings]);
    if (lateBuild == nullptr || lateBuild->m_Scenes.empty() || shaderAssets.empty())
        lateReferences.clear();
    for (const LateReferences& late : lateReferences)
    {
        AssetReferenceScope resolving([&](const std::string& text, const std::string& className, int32_t& instanceID,
                                          std::string& reason) {
            Object* found = nullptr;
            const bool ok = ResolveAssetReferenceText(
                [&](const std::string& name) -> Object* {
                    auto asset = prefabs.assets.find(name);
                    return asset != prefabs.assets.end() && asset->second.first == &sharedPrefabs ? asset->second.second
                                                                                                  : nullptr;
                },
                text, className, found, reason);
            instanceID = found != nullptr ? found->GetInstanceID() : 0;
            if (found != nullptr)
                managerAssets[late.index].push_back(found);
            return ok;
        });
        RefusalScope refusal;
        if (std::string error =
                FillObjectFromJson(*managers[late.index], *late.members, late.where, kSerializedFileReaderOptions);
            !error.empty())
            return error;
    }
    for (SceneBuilder* builder : {&sharedPrefabs, &resourcePrefabs})
    {
        builder->tags = tagManager;
        builder->prefabs = &prefabs;
        const fs::path folder = fs::path(sourceFolder) / (builder == &sharedPrefabs ? "prefabs" : "resources");
        std::vector<fs::path> files;
        if (fs::is_directory(folder, ec))
            for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_regular_file(ec) && it->path().extension() == ".json" &&
                    it->path().filename().string()[0] != '.' && !IsArtSettings(it->path()))
                    files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
        {
            const std::string where = CutForMessage(file.string());
            const std::string name = fs::relative(file, folder, ec).replace_extension().generic_string();
            if (builder == &resourcePrefabs)
            {
                std::string path = name;
                for (char& c : path)
                    if (c >= 'A' && c <= 'Z')
                        c = static_cast<char>(c - 'A' + 'a');
                if (!prefabs.nameOfResource.emplace(path, name).second)
                    return where + ": its resource path " + QuoteForMessage(path) + " is taken by another prefab";
                resourcePrefabNames.push_back(name);
            }
            if (prefabs.byName.count(name) != 0)
                return where + ": a prefab " + QuoteForMessage(name) + " is defined twice";
            std::string text;
            if (!ReadFile(file, text))
                return where + ": cannot be read";
            auto document = std::make_unique<JsonReadTransfer>(static_cast<const char*>(text.data()), text.size(),
                                                               uint32_t(0), MemLabelIdentifier(kMemTempAlloc));
            if (document->GetParseError() != 0)
                return where + ": offset " + std::to_string(document->GetParseErrorOffset()) + ": " +
                       GetJsonParseErrorText(document->GetParseError());
            if (!builder->BuildPrefab(name, file.string(), std::move(document), prefabs))
                return builder->error;
        }
    }
    for (SceneBuilder* builder : {&sharedPrefabs, &resourcePrefabs})
        if (!builder->FillPendingFields())
            return builder->error;
    const std::vector<const SceneBuilder*> prefabFiles = {&sharedPrefabs, &resourcePrefabs};

    std::vector<std::unique_ptr<SceneBuilder>> scenes;
    // The shared asset files of the later scenes ("sharedassetsN.assets", N > 0) that hold assets
    // of their own (the baked navigation); the first scene's is the prefabs' file.
    std::map<size_t, std::unique_ptr<SceneBuilder>> sceneAssets;
    const BuildSettings* build = static_cast<const BuildSettings*>(managers[ManagerContext::kBuildSettings]);
    const size_t sceneCount = build != nullptr ? build->m_Scenes.size() : 0;
    for (size_t i = 0; i < sceneCount; ++i)
    {
        const std::string scenePath = build->m_Scenes[i].c_str();
        const std::string stem = fs::path(scenePath).stem().string();
        const fs::path source = fs::path(sourceFolder) / "scenes" / (stem + ".json");
        scenes.push_back(std::make_unique<SceneBuilder>(source.string(), scripts));
        SceneBuilder& scene = *scenes.back();
        scene.tags = tagManager;
        scene.prefabs = &prefabs;
        {
            // The source and its document go before the scene is written: the objects hold
            // what the writing needs.
            std::string text;
            if (!ReadFile(source, text))
                return CutForMessage(source.string()) + ": cannot be read (the source of " +
                       QuoteForMessage(scenePath) + ")";
            JsonReadTransfer document(static_cast<const char*>(text.data()), text.size(), uint32_t(0),
                                      MemLabelIdentifier(kMemTempAlloc));
            if (document.GetParseError() != 0)
                return CutForMessage(source.string()) + ": offset " + std::to_string(document.GetParseErrorOffset()) +
                       ": " + GetJsonParseErrorText(document.GetParseError());
            scene.bakesNavigation = true;
            if (!scene.Build(document.GetDocument()))
                return scene.error;
            SceneBuilder* shared = &sharedPrefabs;
            if (i > 0)
            {
                auto& own = sceneAssets[i];
                own = std::make_unique<SceneBuilder>(source.string(), scripts);
                own->fileName = "sharedassets" + std::to_string(i) + ".assets";
                shared = own.get();
            }
            if (std::string failed = AddSceneNavigation(document.GetDocument(), scene.Roots(), tagManager,
                                                        CutForMessage(source.string()), scene, *shared, managers);
                !failed.empty())
                return failed;
            if (std::string failed =
                    AddSceneManagers(document.GetDocument(), CutForMessage(source.string()), scene, managers);
                !failed.empty())
                return failed;
        }
        std::vector<const SceneBuilder*> referable = prefabFiles;
        if (auto own = sceneAssets.find(i); own != sceneAssets.end())
            referable.push_back(own->second.get());
        if (!scene.Write(scene.writer, referable))
            return scene.error;
    }

    // The text resources: each file a text asset in "resources.assets", indexed by the resource
    // manager under its resource path.
    std::vector<TextResource> texts;
    for (const TextResourceFolder& folder : kTextResourceFolders)
    {
        std::string error = CollectTextResources(fs::path(sourceFolder) / folder.source, folder.prefix, texts);
        if (error.empty())
            error = CheckTextResourceContract(fs::path(sourceFolder) / "contract" / "names.json", folder,
                                              fs::path(sourceFolder), texts);
        if (!error.empty())
            return error;
    }
    std::map<std::string, const TextResource*> byPath;
    for (const TextResource& text : texts)
    {
        auto [taken, added] = byPath.emplace(text.path, &text);
        if (!added)
            return text.where + ": its resource path " + QuoteForMessage(text.path) + " is taken by " +
                   taken->second->where;
    }

    // References from the managers' file to the other files, each external named once.
    std::map<int32_t, StoredReference> managerReferences;
    SerializedFileWriter writer;
    int32_t externals = 0;
    if (!scripts.scripts.empty())
    {
        writer.AddExternal(ScriptAssets::kFile, GUID(), 0);
        ++externals;
        auto* code = static_cast<CodeManager*>(managers[ManagerContext::kCodeManager]);
        for (const auto& [script, localID] : scripts.scripts)
        {
            if (script->GetScriptType() != kScriptTypeBehaviour)
                continue;
            code->AddScript(script->GetInstanceID());
            managerReferences[script->GetInstanceID()] = StoredReference{externals, localID};
        }
    }
    for (const auto& [path, name] : prefabs.nameOfResource)
        if (byPath.count(path) != 0)
            return byPath[path]->where + ": its resource path " + QuoteForMessage(path) + " is taken by the prefab " +
                   QuoteForMessage(name);
    SerializedFileWriter resourcesWriter;
    const bool hasResources =
        (!texts.empty() || resourcePrefabs.HasObjects()) && managers[ManagerContext::kResourceManager] != nullptr;
    if (hasResources)
    {
        writer.AddExternal(kResourcesFile, GUID(), 0);
        ++externals;
        auto* index = static_cast<ResourceManager*>(managers[ManagerContext::kResourceManager]);
        for (const auto& [path, text] : byPath)
        {
            auto* asset =
                static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
            managers.push_back(asset);
            asset->SetName(text->name.c_str());
            asset->SetScriptDontDirty(EngineString(text->text.c_str(), text->text.size()));
            const int64_t localID = LocalIdentifierOfPath("resources/" + path);
            resourcesWriter.AddObject(*asset, localID);
            // A text asset needs nothing else loaded with it: no dependency entry.
            index->AddResource(path.c_str(), asset->GetInstanceID());
            managerReferences[asset->GetInstanceID()] = StoredReference{externals, localID};
        }
        // Each resource prefab is found by its path, and loads with its closure: its own objects
        // and the scripts its behaviours name.
        if (resourcePrefabs.HasObjects() && !resourcePrefabs.Write(resourcesWriter, prefabFiles))
            return resourcePrefabs.error;
        for (const auto& [path, name] : prefabs.nameOfResource)
        {
            const PrefabRegistry::Entry& prefab = prefabs.byName[name];
            index->AddResource(path.c_str(), prefab.root->GetInstanceID());
            std::vector<int32_t> closure;
            std::set<int32_t> listed;
            for (Object* object : prefab.objects)
            {
                const auto& stored = resourcePrefabs.StoredReferences().at(object->GetInstanceID());
                managerReferences[object->GetInstanceID()] = StoredReference{externals, stored.localID};
                if (object != prefab.root)
                    closure.push_back(object->GetInstanceID());
                if (auto* behaviour = dynamic_cast<CodeBehaviour*>(object))
                    if (CodeScript* script = behaviour->GetScript();
                        script != nullptr && listed.insert(script->GetInstanceID()).second)
                        closure.push_back(script->GetInstanceID());
            }
            index->SetDependencies(prefab.root->GetInstanceID(), closure);
        }
        // A texture loads alone: its image is in the file, or in the companion file it names.
        for (const ArtAsset& asset : resourceArt)
        {
            std::string path = asset.name;
            std::transform(path.begin(), path.end(), path.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
            if (byPath.count(path) != 0 || prefabs.nameOfResource.count(path) != 0)
                return CutForMessage(asset.where) + ": its resource path " + QuoteForMessage(path) +
                       " is taken by another resource";
            index->AddResource(path.c_str(), asset.texture->GetInstanceID());
            managerReferences[asset.texture->GetInstanceID()] = StoredReference{externals, asset.localID};
        }
    }
    if (resourcePrefabs.HasObjects() && !hasResources)
        return CutForMessage((fs::path(sourceFolder) / "resources").string()) +
               ": resource prefabs need the resource manager";

    // Managers naming assets of the first scene's shared file (the physics manager's default
    // material) refer to it as an external.
    if (!managerAssets.empty())
    {
        writer.AddExternal("sharedassets0.assets", GUID(), 0);
        ++externals;
        for (const auto& [index, assets] : managerAssets)
            for (Object* asset : assets)
                managerReferences[asset->GetInstanceID()] =
                    StoredReference{externals, sharedPrefabs.StoredReferences().at(asset->GetInstanceID()).localID};
    }
    // A filled manager is stored as its fill left it (the bytes it was read back from); the
    // others as their binary write gives them. The managers that name objects of other files
    // are stored with those references rewritten.
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
    {
        if (managers[index] == nullptr)
            continue;
        const bool referencing = (index == ManagerContext::kCodeManager && !scripts.scripts.empty()) ||
                                 (index == ManagerContext::kResourceManager && hasResources) ||
                                 managerAssets.count(index) != 0;
        if (referencing)
        {
            const std::string failed = AddWithReferences(*managers[index], index + 1, managerReferences, writer);
            if (!failed.empty())
                return std::string(ManagerContext::GetClassName(index)) + ": " + failed;
        }
        else if (filled[index].empty())
            writer.AddObject(*managers[index], index + 1);
        else
            writer.AddRawObject(index + 1, managers[index]->GetType()->persistentTypeID, filled[index].data(),
                                filled[index].size());
    }

    // The managers' own asset file and each scene's shared assets start with the preload data the
    // loaders look for at local identifier 1 (nothing to preload for the scenes yet). The
    // managers' file also holds the scripts, and its preload data lists them, so that they are
    // loaded and bound with the managers, before any scene needs them.
    PreloadData* preload =
        static_cast<PreloadData*>(Object::Produce(TypeOf<PreloadData>(), 0, kMemBaseObject, kCreateObjectDefault));
    managers.push_back(preload);
    SerializedFileWriter preloadWriter;
    preloadWriter.AddObject(*preload, 1);
    SerializedFileWriter managerAssetsWriter;
    // Shaders the ScriptMapper preloads load with the managers, listed beside the scripts.
    std::vector<Object*> preloadedShaders;
    if (const auto* mapper = static_cast<const ScriptMapper*>(managers[ManagerContext::kScriptMapper]);
        mapper != nullptr && mapper->GetPreloadShaders() && managerAssets.count(ManagerContext::kScriptMapper) != 0)
        preloadedShaders = managerAssets[ManagerContext::kScriptMapper];
    if (scripts.scripts.empty() && preloadedShaders.empty())
        managerAssetsWriter.AddObject(*preload, 1);
    else
    {
        PreloadData* managerPreload =
            static_cast<PreloadData*>(Object::Produce(TypeOf<PreloadData>(), 0, kMemBaseObject, kCreateObjectDefault));
        managers.push_back(managerPreload);
        dynamic_array<int32_t> listed(kMemTempAlloc);
        std::map<int32_t, StoredReference> own;
        for (const auto& [script, localID] : scripts.scripts)
        {
            listed.push_back(script->GetInstanceID());
            own[script->GetInstanceID()] = StoredReference{0, localID};
            managerAssetsWriter.AddObject(*script, localID);
        }
        if (!preloadedShaders.empty())
        {
            managerAssetsWriter.AddExternal("sharedassets0.assets", GUID(), 0);
            for (Object* shader : preloadedShaders)
            {
                listed.push_back(shader->GetInstanceID());
                own[shader->GetInstanceID()] =
                    StoredReference{1, sharedPrefabs.StoredReferences().at(shader->GetInstanceID()).localID};
            }
        }
        managerPreload->SetAssets(listed);
        const std::string failed = AddWithReferences(*managerPreload, 1, own, managerAssetsWriter);
        if (!failed.empty())
            return std::string(ScriptAssets::kFile) + ": " + failed;
    }
    std::vector<std::pair<const SerializedFileWriter*, std::string>> files = {
        {&writer, "globalgamemanagers"}, {&managerAssetsWriter, ScriptAssets::kFile}};
    if (hasResources)
        files.push_back({&resourcesWriter, kResourcesFile});
    SerializedFileWriter defaultResources;
    if (std::string failed = BuildDefaultResources(sourceFolder, defaultResources); failed != kNoShaderSources)
    {
        if (!failed.empty())
            return failed;
        if (std::string meshError = AddDefaultMeshes(defaultResources); !meshError.empty())
            return meshError;
        if (std::string softError = AddDefaultSoftTexture(sourceFolder, defaultResources); !softError.empty())
            return softError;
        if (std::string fontError = AddDefaultFont(sourceFolder, defaultResources); !fontError.empty())
            return fontError;
        files.push_back({&defaultResources, "quellin default resources"});
    }
    // The prefabs no resource holds are stored in the first scene's shared file, which the boot
    // scene loads and every later scene may name.
    SerializedFileWriter sharedWriter;
    if (sharedPrefabs.HasObjects())
    {
        if (scenes.empty())
            return CutForMessage(sourceFolder) +
                   ": prefabs, art and physic materials are stored with the first scene, and the build lists none";
        sharedWriter.AddObject(*preload, 1);
        if (!sharedPrefabs.Write(sharedWriter, prefabFiles))
            return sharedPrefabs.error;
    }
    std::vector<std::unique_ptr<SerializedFileWriter>> sceneAssetWriters;
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        files.push_back({&scenes[i]->writer, "level" + std::to_string(i)});
        SerializedFileWriter* shared = i == 0 && sharedPrefabs.HasObjects() ? &sharedWriter : &preloadWriter;
        if (auto own = sceneAssets.find(i); own != sceneAssets.end() && own->second->HasObjects())
        {
            sceneAssetWriters.push_back(std::make_unique<SerializedFileWriter>());
            shared = sceneAssetWriters.back().get();
            shared->AddObject(*preload, 1);
            if (!own->second->Write(*shared))
                return own->second->error;
        }
        files.push_back({shared, "sharedassets" + std::to_string(i) + ".assets"});
    }

    // Written beside the output, then swapped in, so a failure leaves the output as it was.
    const fs::path out = fs::absolute(fs::path(outFolder), ec);
    const fs::path temporary = out.parent_path() / (out.filename().string() + ".building");
    const fs::path previous = out.parent_path() / (out.filename().string() + ".previous");
    fs::remove_all(temporary, ec);
    if (!fs::create_directories(temporary, ec) && ec)
        return CutForMessage(temporary.string()) + ": cannot be created (" + ec.message() + ")";
    for (const auto& [fileWriter, name] : files)
        if (!fileWriter->WriteToFile((temporary / name).string().c_str()))
        {
            fs::remove_all(temporary, ec);
            return CutForMessage((temporary / name).string()) + ": cannot be written";
        }
    for (const auto& [name, bytes] : streams)
    {
        std::ofstream stream(temporary / name, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!stream.flush())
        {
            fs::remove_all(temporary, ec);
            return CutForMessage((temporary / name).string()) + ": cannot be written";
        }
    }
    fs::remove_all(previous, ec);
    if (fs::exists(out, ec))
    {
        fs::rename(out, previous, ec);
        if (ec)
        {
            fs::remove_all(temporary, ec);
            return CutForMessage(out.string()) + ": cannot be replaced (" + ec.message() + ")";
        }
    }
    fs::rename(temporary, out, ec);
    if (ec)
    {
        const std::string message = CutForMessage(out.string()) + ": cannot be replaced (" + ec.message() + ")";
        fs::rename(previous, out, ec);
        fs::remove_all(temporary, ec);
        return message;
    }
    fs::remove_all(previous, ec);
    return std::string();
}

std::string BuildSceneSource(const std::string& text, const std::string& where, size_t* levelBytes)
{
    TagManager* tags = GetTagManager();
    TagManager* builtIn = nullptr;
    if (tags == nullptr)
        tags = builtIn =
            static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    std::string error;
    {
        ScriptAssets scripts({"QuellinEngine.dll", "Assembly-CSharp.dll"});
        SceneBuilder scene(where, scripts);
        scene.tags = tags;
        scene.bakesNavigation = true;
        std::vector<Object*> navigation;
        JsonReadTransfer document(static_cast<const char*>(text.data()), text.size(), uint32_t(0),
                                  MemLabelIdentifier(kMemTempAlloc));
        if (document.GetParseError() != 0)
            error = CutForMessage(where) + ": offset " + std::to_string(document.GetParseErrorOffset()) + ": " +
                    GetJsonParseErrorText(document.GetParseError());
        else if (!scene.Build(document.GetDocument()))
            error = scene.error;
        else if (error = AddSceneNavigation(document.GetDocument(), scene.Roots(), tags, CutForMessage(where), scene,
                                            scene, navigation);
                 error.empty() &&
                 (error = AddSceneManagers(document.GetDocument(), CutForMessage(where), scene, navigation)).empty())
        {
            if (!scene.Write(scene.writer))
                error = scene.error;
            else if (levelBytes != nullptr)
            {
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                *levelBytes = scene.writer.Write(bytes) ? bytes.size() : 0;
            }
        }
        for (Object* object : navigation)
            Object::Destroy(object);
    }
    if (builtIn != nullptr)
        Object::Destroy(builtIn);
    return error;
}

namespace
{
// What a bundle's prefabs need alive until the bundle is written: the scripts, the builder that
// owns the objects, and the prefabs by name.
struct BundlePrefabBuild
{
    ScriptAssets scripts{{"QuellinEngine.dll", "Assembly-CSharp.dll"}};
    PrefabRegistry prefabs;
    SceneBuilder builder{"", scripts};
};
} // namespace

std::string WriteBundlePrefabs(const std::vector<std::pair<std::string, std::string>>& sources,
                               SerializedFileWriter& writer, std::vector<BundlePrefab>& out,
                               std::map<int32_t, int64_t>& localIDs, std::shared_ptr<void>& keep)
{
    auto build = std::make_shared<BundlePrefabBuild>();
    keep = build;
    SceneBuilder& builder = build->builder;
    builder.tags = GetTagManager();
    builder.prefabs = &build->prefabs;
    for (const auto& [name, file] : sources)
    {
        const std::string where = CutForMessage(file);
        if (build->prefabs.byName.count(name) != 0)
            return where + ": a prefab " + QuoteForMessage(name) + " is defined twice";
        std::string text;
        if (!ReadFile(file, text))
            return where + ": cannot be read";
        auto document = std::make_unique<JsonReadTransfer>(static_cast<const char*>(text.data()), text.size(),
                                                           uint32_t(0), MemLabelIdentifier(kMemTempAlloc));
        if (document->GetParseError() != 0)
            return where + ": offset " + std::to_string(document->GetParseErrorOffset()) + ": " +
                   GetJsonParseErrorText(document->GetParseError());
        if (!builder.BuildPrefab(name, file, std::move(document), build->prefabs))
            return builder.error;
    }
    if (!builder.FillPendingFields() || !builder.Write(writer))
        return builder.error;
    for (const auto& [instanceID, stored] : builder.StoredReferences())
        if (stored.fileID == 0)
            localIDs[instanceID] = stored.localID;
    for (const auto& [name, entry] : build->prefabs.byName)
    {
        BundlePrefab prefab;
        prefab.name = name;
        for (Object* object : entry.objects)
            prefab.objects.push_back(object->GetInstanceID());
        out.push_back(std::move(prefab));
    }
    return std::string();
}

std::string ReadStoredObjects(const std::string& path, std::vector<StoredObjectRecord>& out, StoredFileInfo* info)
{
    ResourceImage* images[3] = {};
    SerializedFile* file = SerializedFile::Create();
    const int32_t opened = file->Open(path.c_str(), images, 7168, 0, 0, -1);
    if (opened != 0)
    {
        file->Release();
        return CutForMessage(path) +
               (opened == 1 ? ": the file's format is newer than this reader" : ": not a serialized file");
    }
    if (info != nullptr)
    {
        info->targetPlatform = file->GetTargetPlatform();
        info->typeTrees = file->HasTypeTrees();
        info->externals.clear();
        for (size_t i = 0; i < file->GetExternalCount(); ++i)
            info->externals.push_back(file->GetExternal(i).path.c_str());
    }
    std::ifstream stream(path, std::ios::binary);
    std::string error;
    for (const ObjectEntry& entry : file->GetObjects())
    {
        StoredObjectRecord record;
        record.localID = entry.pathID;
        ScriptTypeReference script;
        int32_t label = 0;
        file->GetObjectInfo(entry.pathID, record.classID, script, label);
        record.bytes.resize(entry.byteSize);
        stream.seekg(static_cast<std::streamoff>(entry.byteStart));
        if (!stream.read(reinterpret_cast<char*>(record.bytes.data()), entry.byteSize))
        {
            error = CutForMessage(path) + ": object " + std::to_string(entry.pathID) + ": its data cannot be read";
            break;
        }
        out.push_back(std::move(record));
    }
    file->Release();
    return error;
}

namespace
{
// What a dump knows beyond one object: the scripts of the managers' asset file (so a behaviour's
// fields can be listed with its class's layout) and how to name a reference as the sources do.
struct DumpContext
{
    std::map<int64_t, CodeScript*> scripts;           // by local identifier in "globalgamemanagers.assets"
    std::map<CodeScript*, CodeBehaviour*> behaviours; // one of each class, to take its layout from
    std::vector<GameObject*> holders;
    std::function<std::string(int32_t, int64_t)> nameReference;

    ~DumpContext()
    {
        for (GameObject* holder : holders)
            DestroyObjectChecked(holder, true);
        for (const auto& [localID, script] : scripts)
            Object::Destroy(script);
    }

    // A behaviour of the script's class, null when the class cannot be made.
    CodeBehaviour* BehaviourOf(CodeScript* script)
    {
        auto known = behaviours.find(script);
        if (known != behaviours.end())
            return known->second;
        CodeBehaviour* behaviour = nullptr;
        if (GameObject* holder = CreateGameObjectWithComponentList("", false, 0, "Transform", nullptr))
        {
            holders.push_back(holder);
            behaviour = static_cast<CodeBehaviour*>(AddComponentOfClass(*holder, kCodeBehaviourClassID));
            if (behaviour != nullptr)
            {
                behaviour->SetScript(PPtr<CodeScript>(script->GetInstanceID()), nullptr);
                if (!behaviour->HasInstance())
                    behaviour = nullptr;
            }
        }
        behaviours[script] = behaviour;
        return behaviour;
    }
};

std::string ListStoredObjectIn(int64_t localID, int32_t classID, const std::vector<uint8_t>& bytes,
                               std::string& listing, DumpContext* context)
{
    const RTTI* type = TypeManager::Get().ClassIDToRTTI(classID);
    if (type == nullptr || type->isAbstract)
        return "object " + std::to_string(localID) + ": class " + std::to_string(classID) + " is not registered";
    // The class's own layout, taken from an object in its reset state.
    Object* fresh = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
    if (fresh == nullptr)
        return "object " + std::to_string(localID) + ": class " + type->className + " cannot be made";
    TypeTree tree;
    GenerateTypeTree(*fresh, tree, kFileFlags);
    Object::Destroy(fresh);

    Lister lister;
    ByteReader in{bytes.data(), bytes.data(), bytes.data() + bytes.size()};
    listing += "  object " + std::to_string(localID) + ": " + type->className + " (class " + std::to_string(classID) +
               ", " + std::to_string(bytes.size()) + " bytes)\n";
    if (!lister.Node(tree.Root(), in, ""))
        return "object " + std::to_string(localID) + ": " + lister.error;
    // A script behaviour's own fields follow its native ones, laid out as its script class says:
    // listed by name when the dump knows the script, else counted.
    if (in.cursor != in.end && RTTI::IsDerivedFrom(type, TypeOf<CodeBehaviour>()))
    {
        CodeBehaviour* behaviour = nullptr;
        if (context != nullptr)
        {
            auto script = context->scripts.find(lister.scriptLocalID);
            if (script != context->scripts.end())
                behaviour = context->BehaviourOf(script->second);
        }
        if (behaviour != nullptr)
        {
            size_t nativeFields = 0;
            for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
                ++nativeFields;
            TypeTree full;
            GenerateTypeTree(*behaviour, full, kFileFlags);
            Lister fields;
            fields.namedFrom = nativeFields;
            fields.nameReference = context->nameReference;
            ByteReader again{bytes.data(), bytes.data(), bytes.data() + bytes.size()};
            if (!fields.Node(full.Root(), again, ""))
                return "object " + std::to_string(localID) + ": " + fields.error;
            lister.text = fields.text;
            in.cursor = again.cursor;
        }
        else
        {
            lister.text += "    (script fields) = " + std::to_string(in.end - in.cursor) + " bytes\n";
            in.cursor = in.end;
        }
    }
    if (in.cursor != in.end)
        return "object " + std::to_string(localID) + ": the class's layout does not cover its " +
               std::to_string(bytes.size()) + " bytes";
    listing += lister.text;
    return std::string();
}

// The value of "    <field> = <JSON>" in one object's listing, parsed; false when absent.
bool ListedValue(const std::string& listed, const char* field, rapidjson::Document& value)
{
    const std::string key = std::string("\n    ") + field + " = ";
    const size_t at = listed.find(key);
    if (at == std::string::npos)
        return false;
    const size_t start = at + key.size();
    const size_t end = listed.find('\n', start);
    value.Parse(listed.data() + start, (end == std::string::npos ? listed.size() : end) - start);
    return !value.HasParseError();
}

// The scene paths of a level's objects, as its source names them: "/Root/Child" for a game object,
// "/Root/Child#Transform" or "/Root/Child#Namespace.Class" for a component.
std::map<int64_t, std::string> ScenePaths(const std::vector<StoredObjectRecord>& objects, DumpContext& context)
{
    struct Entry
    {
        std::string name;       // a game object's
        int64_t gameObject = 0; // a component's
        int64_t father = 0;     // a transform's parent transform
        std::string label;      // a component's, after '#'
        bool isGameObject = false;
    };
    std::map<int64_t, Entry> entries;
    std::map<int64_t, int64_t> transformOf; // game object -> its transform
    for (const StoredObjectRecord& object : objects)
    {
        const RTTI* type = TypeManager::Get().ClassIDToRTTI(object.classID);
        if (type == nullptr)
            continue;
        std::string listed;
        if (!ListStoredObjectIn(object.localID, object.classID, object.bytes, listed, nullptr).empty())
            continue;
        Entry entry;
        rapidjson::Document value;
        if (RTTI::IsDerivedFrom(type, TypeOf<GameObject>()))
        {
            entry.isGameObject = true;
            if (ListedValue(listed, "m_Name", value) && value.IsString())
                entry.name.assign(value.GetString(), value.GetStringLength());
        }
        else
        {
            if (ListedValue(listed, "m_GameObject", value) && value.IsObject() && value.HasMember("m_PathID"))
                entry.gameObject = value["m_PathID"].GetInt64();
            entry.label = type->className;
            if (RTTI::IsDerivedFrom(type, TypeOf<Transform>()))
            {
                transformOf[entry.gameObject] = object.localID;
                if (ListedValue(listed, "m_Father", value) && value.IsObject() && value.HasMember("m_PathID"))
                    entry.father = value["m_PathID"].GetInt64();
            }
            if (ListedValue(listed, "m_Script", value) && value.IsObject() && value.HasMember("m_PathID"))
            {
                auto script = context.scripts.find(value["m_PathID"].GetInt64());
                if (script != context.scripts.end())
                    entry.label = script->second->GetFullName().c_str();
            }
        }
        entries[object.localID] = std::move(entry);
    }
    std::map<int64_t, std::string> paths;
    // Each game object after its parent; the builder bounds the depth.
    std::function<std::string(int64_t)> pathOf = [&](int64_t gameObject) -> std::string {
        auto known = paths.find(gameObject);
        if (known != paths.end())
            return known->second;
        std::string path;
        auto transform = transformOf.find(gameObject);
        if (transform != transformOf.end())
        {
            const int64_t father = entries[transform->second].father;
            if (father != 0 && entries.count(father) != 0)
                path = pathOf(entries[father].gameObject);
        }
        path += "/" + entries[gameObject].name;
        return paths[gameObject] = path;
    };
    for (const auto& [localID, entry] : entries)
        if (entry.isGameObject)
            pathOf(localID);
    for (const auto& [localID, entry] : entries)
        if (!entry.isGameObject && paths.count(entry.gameObject) != 0)
            paths[localID] = paths[entry.gameObject] + "#" + entry.label;
    return paths;
}
// The objects of the resource prefabs by their resource path ("fleets/groupa" for a root,
// "fleets/groupa:/GroupA/Slot0#Transform" inside), from the resource manager's index.
std::map<int64_t, std::string> ResourcePrefabNames(const std::filesystem::path& folder, DumpContext& context)
{
    std::map<int64_t, std::string> names;
    std::vector<StoredObjectRecord> managers;
    StoredFileInfo managersInfo;
    std::vector<StoredObjectRecord> resources;
    if (!ReadStoredObjects((folder / "globalgamemanagers").string(), managers, &managersInfo).empty() ||
        !ReadStoredObjects((folder / kResourcesFile).string(), resources).empty())
        return names;
    // Each indexed root: its resource path, from the manager's listing.
    std::map<int64_t, std::string> roots;
    for (const StoredObjectRecord& manager : managers)
    {
        if (manager.localID != ManagerContext::kResourceManager + 1)
            continue;
        std::string listed;
        if (!ListStoredObjectIn(manager.localID, manager.classID, manager.bytes, listed, nullptr).empty())
            break;
        for (size_t i = 0;; ++i)
        {
            rapidjson::Document path;
            rapidjson::Document pointer;
            const std::string entry = "m_Container[" + std::to_string(i) + "].";
            if (!ListedValue(listed, (entry + "first").c_str(), path) ||
                !ListedValue(listed, (entry + "second").c_str(), pointer))
                break;
            if (!path.IsString() || !pointer.IsObject() || !pointer.HasMember("m_FileID") ||
                !pointer.HasMember("m_PathID"))
                continue;
            const int32_t fileID = pointer["m_FileID"].GetInt();
            if (fileID > 0 && static_cast<size_t>(fileID) <= managersInfo.externals.size() &&
                managersInfo.externals[fileID - 1] == kResourcesFile)
                roots[pointer["m_PathID"].GetInt64()] = path.GetString();
        }
    }
    // Paths within the file, from each root down; a root's path is "/<its name>".
    const std::map<int64_t, std::string> paths = ScenePaths(resources, context);
    std::map<std::string, std::string> byRootPath; // "/GroupA" -> "fleets/groupa"
    for (const auto& [localID, resourcePath] : roots)
    {
        auto path = paths.find(localID);
        if (path == paths.end())
            continue;
        if (!byRootPath.emplace(path->second, resourcePath).second)
            byRootPath[path->second].clear(); // two roots of one name: not named
    }
    for (const auto& [localID, path] : paths)
    {
        const size_t end = std::min(path.find('/', 1), path.find('#'));
        auto root = byRootPath.find(path.substr(0, end));
        if (root == byRootPath.end() || root->second.empty())
            continue;
        names[localID] = roots.count(localID) != 0 ? root->second : root->second + ":" + path;
    }
    return names;
}
} // namespace

std::string ListStoredObject(int64_t localID, int32_t classID, const std::vector<uint8_t>& bytes, std::string& listing)
{
    return ListStoredObjectIn(localID, classID, bytes, listing, nullptr);
}

std::string ListObject(Object& object, std::string& listing)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(object, bytes, kFileFlags))
        return "the object could not be written";
    return ListStoredObject(0, object.GetType()->persistentTypeID, std::vector<uint8_t>(bytes.begin(), bytes.end()),
                            listing);
}

std::string DumpContentFolder(const std::string& folder, std::string& listing)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return CutForMessage(folder) + ": no such folder";
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && entry.path().extension() != ".resS")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    // The scripts first: behaviours everywhere are listed with their classes' layouts.
    DumpContext context;
    {
        std::vector<StoredObjectRecord> objects;
        const fs::path scripts = fs::path(folder) / ScriptAssets::kFile;
        if (fs::is_regular_file(scripts, ec) && ReadStoredObjects(scripts.string(), objects).empty())
            for (const StoredObjectRecord& object : objects)
            {
                if (object.classID != TypeOf<CodeScript>()->persistentTypeID)
                    continue;
                auto* script = static_cast<CodeScript*>(
                    Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault));
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                bytes.assign(object.bytes.data(), object.bytes.data() + object.bytes.size());
                if (!ReadObjectFromMemory(*script, bytes, kFileFlags))
                {
                    Object::Destroy(script);
                    continue;
                }
                script->RebindClass();
                context.scripts[object.localID] = script;
            }
    }
    // The resource prefabs' objects by resource path: "fleets/groupa", "fleets/groupa:/GroupA/Slot0".
    const std::map<int64_t, std::string> resourceNames = ResourcePrefabNames(fs::path(folder), context);
    for (const fs::path& file : files)
    {
        std::vector<StoredObjectRecord> objects;
        StoredFileInfo info;
        std::string error = ReadStoredObjects(file.string(), objects, &info);
        if (!error.empty())
            return error;
        listing += file.filename().string() + ": " + std::to_string(objects.size()) + " objects, platform " +
                   std::to_string(info.targetPlatform) + (info.typeTrees ? ", type trees" : "") + "\n";
        for (const std::string& external : info.externals)
            listing += "  external " + external + "\n";
        // References read as the sources write them: within a level by scene path, and into the
        // resource prefabs by resource path.
        std::map<int64_t, std::string> paths;
        if (file.filename().string().rfind("level", 0) == 0)
            paths = ScenePaths(objects, context);
        else if (file.filename() == kResourcesFile)
            paths = resourceNames;
        const std::vector<std::string>& externals = info.externals;
        context.nameReference = [&paths, &externals, &resourceNames, &file](int32_t fileID, int64_t localID) {
            const bool here = fileID == 0;
            const bool resources = here ? file.filename() == kResourcesFile
                                        : fileID > 0 && static_cast<size_t>(fileID) <= externals.size() &&
                                              externals[fileID - 1] == kResourcesFile;
            const std::map<int64_t, std::string>& names = resources ? resourceNames : paths;
            if (!here && !resources)
                return std::string();
            auto found = names.find(localID);
            if (found == names.end())
                return std::string();
            return (resources ? "@resource:" : "@scene:") + found->second;
        };
        for (const StoredObjectRecord& object : objects)
        {
            error = ListStoredObjectIn(object.localID, object.classID, object.bytes, listing, &context);
            if (error.empty())
                listing += DescribeStoredTexture(object.classID, object.bytes, fs::path(folder));

            if (!error.empty())
                return CutForMessage(file.string()) + ": " + error;
        }
    }
    return std::string();
}
