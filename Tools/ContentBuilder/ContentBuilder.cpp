// The content builder's shared machinery. The source kinds (ContentKinds.cpp) read Content/; this
// file holds what they share and what turns their objects into files:
//
//   [SECTION] Stored bytes and layouts: reading and writing one object's bytes by its type tree
//   [SECTION] Filling from JSON and rewriting references (Overlay)
//   [SECTION] The readable listing of stored bytes (Lister)
//   [SECTION] The public fill, file reading and the player's refusals
//   [SECTION] The shared state of a build (ContentBuild)
//   [SECTION] The writer plumbing: the managers' files, the resources, the scenes' files, the folder
//   [SECTION] The walk (BuildContentFolder)
//   [SECTION] Reading built files back and the dump
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentKind.h"
#include "Tools/ContentBuilder/SceneBuilder.h"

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
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ArtSource.h"
#include "Tools/ContentBuilder/AudioClipSource.h"
#include "Tools/ContentBuilder/AvatarSource.h"
#include "Tools/ContentBuilder/ClipSource.h"
#include "Tools/ContentBuilder/ControllerSource.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Tools/ContentBuilder/ScriptFieldSource.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// ============================================================================================
// Stored bytes and layouts
// ============================================================================================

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

    // ============================================================================================
    // Filling from JSON and rewriting references
    // ============================================================================================

private:
    static constexpr size_t kLocal = 16;
    Entry m_Local[kLocal];
    std::vector<Entry> m_Spilled;
    size_t m_Count = 0;
};

// One default-made element as a stored array holds it.
template<class T>
bool WriteDefaultElement(dynamic_array<uint8_t>& bytes, uint32_t flags)
{
    bytes.clear();
    T element;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, flags, kTargetPlatformInMemory);
    transfer.Transfer(element, "data");
    return transfer.CompleteWriting();
}

// The default-made elements' writers by element type name: the engine's own elements that sources
// list with some members left out.
std::map<std::string, DefaultElementWriter, std::less<>>& DefaultElementWriters()
{
    static std::map<std::string, DefaultElementWriter, std::less<>> s_Writers = {
        {QualitySetting::GetTypeString(), &WriteDefaultElement<QualitySetting>},
    };
    return s_Writers;
}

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
    uint32_t flags = 0;             // the fill's transfer flags, for default-made elements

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
        else if (node.Children().IsNull() && node.GetIndex() != 0)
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
        // Elements of a registered type start as a default-made one, the others from zero values.
        dynamic_array<uint8_t> made(kMemTempAlloc);
        bool hasDefault = false;
        if (written > 0 && !data.Children().IsNull())
        {
            const auto& writers = DefaultElementWriters();
            const auto writer = writers.find(std::string_view(data.TypeName()));
            if (writer != writers.end())
            {
                if (!writer->second(made, flags))
                    return Fail(path, "the default element could not be written");
                hasDefault = true;
            }
        }
        for (int32_t i = 0; i < written; ++i)
        {
            ByteReader base{made.data(), made.data(), made.data() + made.size()};
            if (!Node(data, hasDefault ? &base : nullptr, &(*json)[rapidjson::SizeType(i)], out,
                      FieldPath{&path, nullptr, i}))
                return false;
        }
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

// ============================================================================================
// The readable listing of stored bytes
// ============================================================================================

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
            {
                // A root without children is a class with no stored fields of its own: an empty record.
                if (i != 0)
                    layout->roles[i] = NodeRole::kScalar;
            }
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

} // namespace

// ============================================================================================
// The public fill, file reading and the player's refusals
// ============================================================================================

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

namespace
{
// The build settings' read calls the exit hook for data the player would refuse; the builder
// must not end there, it names the source instead.
int s_RefusedStatus = 0;
void RecordRefusal(int status)
{
    s_RefusedStatus = status;
}
} // namespace

RefusalScope::RefusalScope() : m_Previous(GetBuildSettingsExitHook())
{
    s_RefusedStatus = 0;
    SetBuildSettingsExitHook(&RecordRefusal);
}

RefusalScope::~RefusalScope()
{
    SetBuildSettingsExitHook(m_Previous);
}

bool RefusalScope::Refused() const
{
    return s_RefusedStatus != 0;
}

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

void RegisterDefaultArrayElement(const char* typeName, DefaultElementWriter write)
{
    DefaultElementWriters()[typeName] = write;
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
    overlay.flags = flags;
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

// ============================================================================================
// The shared state of a build
// ============================================================================================

ContentBuild::Owned::~Owned()
{
    for (Object* object : objects)
        if (object != nullptr)
            Object::Destroy(object);
}

ContentBuild::ContentBuild(const std::string& folder)
    : sourceFolder(folder)
    , source(folder)
    , scripts(std::make_unique<ScriptAssets>(std::vector<std::string>()))
    , prefabs(std::make_unique<PrefabRegistry>())
{
    ManagerContext& table = GetManagerTable();
    owned.objects.assign(ManagerContext::kGlobalManagerCount, nullptr);
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
        filled.emplace_back(kMemTempAlloc);
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
        if (table.managerTypes[index] != nullptr)
            owned.objects[index] = Object::Produce(table.managerTypes[index], 0, kMemBaseObject, kCreateObjectDefault);
    sharedAssets = std::make_unique<SceneBuilder>((source / "prefabs").string(), *scripts);
    sharedAssets->fileName = kSharedAssetsFile;
    resourceAssets = std::make_unique<SceneBuilder>((source / "resources").string(), *scripts);
    resourceAssets->fileName = kResourcesFile;
}

ContentBuild::~ContentBuild() = default;

int64_t ContentBuild::AddAsset(const std::string& name, Object& object, bool inResources)
{
    const std::string full = inResources ? "resources/" + name : name;
    SceneBuilder& file = inResources ? *resourceAssets : *sharedAssets;
    const int64_t localID = LocalIdentifierOfPath(full);
    file.AddAsset(object, localID);
    prefabs->assets[full] = {&file, &object};
    return localID;
}

Object* ContentBuild::FindAsset(const std::string& name) const
{
    auto found = prefabs->assets.find(name);
    return found != prefabs->assets.end() ? found->second.second : nullptr;
}

Object* ContentBuild::FindTexture(const std::string& name) const
{
    Object* found = FindAsset(name);
    return dynamic_cast<Texture*>(found) != nullptr ? found : nullptr;
}

bool ContentBuild::HasScenes() const
{
    const auto* build = static_cast<const BuildSettings*>(Manager(ManagerContext::kBuildSettings));
    return build != nullptr && !build->m_Scenes.empty();
}

std::string ContentKindOrderError(const std::vector<ContentKind>& kinds)
{
    std::set<std::string> listed;
    for (const ContentKind& kind : kinds)
    {
        if (kind.name == nullptr || kind.build == nullptr)
            return "a kind without a name or a build";
        for (const char* earlier : kind.after)
        {
            if (std::string(earlier) == kind.name)
                return std::string(kind.name) + ": runs after itself";
            if (listed.count(earlier) != 0)
                continue;
            bool later = false;
            for (const ContentKind& other : kinds)
                later = later || std::string(other.name) == earlier;
            return std::string(kind.name) + ": runs after " + earlier +
                   (later ? ", which is listed later" : ", which is not a kind");
        }
        if (!listed.insert(kind.name).second)
            return std::string(kind.name) + ": listed twice";
    }
    return std::string();
}

// ============================================================================================
// The writer plumbing: the managers' files, the resources, the scenes' files, the folder
// ============================================================================================
namespace
{
// Every file of the data folder, by name, with the writers that hold them.
struct BuiltFiles
{
    SerializedFileWriter managers;      // "globalgamemanagers"
    SerializedFileWriter managerAssets; // ScriptAssets::kFile
    SerializedFileWriter resources;     // kResourcesFile
    SerializedFileWriter preloadOnly;   // a shared asset file holding only its preload data
    SerializedFileWriter shared;        // kSharedAssetsFile with the shared assets
    std::vector<std::unique_ptr<SerializedFileWriter>> sceneAssets;
    std::vector<std::pair<const SerializedFileWriter*, std::string>> files;
    bool hasResources = false;
};

// The resources file and the resource manager's index: the text assets, the resource prefabs
// with their closures (their own objects and the scripts their behaviours name) and the lone
// objects. `references` receives where each lies, the managers' file naming it as external
// `external`.
std::string WriteResources(ContentBuild& build, BuiltFiles& out, int32_t external,
                           std::map<int32_t, StoredReference>& references)
{
    std::map<std::string, const TextResource*> byPath;
    for (const TextResource& text : build.texts)
        byPath.emplace(text.path, &text);
    PrefabRegistry& prefabs = *build.prefabs;
    SceneBuilder& resourcePrefabs = *build.resourceAssets;
    auto* index = static_cast<ResourceManager*>(build.Manager(ManagerContext::kResourceManager));
    for (const auto& [path, text] : byPath)
    {
        auto* asset = static_cast<TextAsset*>(
            build.Own(Object::Produce(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault)));
        asset->SetName(text->name.c_str());
        asset->SetScriptDontDirty(EngineString(text->text.c_str(), text->text.size()));
        const int64_t localID = LocalIdentifierOfPath("resources/" + path);
        out.resources.AddObject(*asset, localID);
        // A text asset needs nothing else loaded with it: no dependency entry.
        index->AddResource(path.c_str(), asset->GetInstanceID());
        references[asset->GetInstanceID()] = StoredReference{external, localID};
    }
    const std::vector<const SceneBuilder*> prefabFiles = {build.sharedAssets.get(), build.resourceAssets.get()};
    if (resourcePrefabs.HasObjects() && !resourcePrefabs.Write(out.resources, prefabFiles))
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
            references[object->GetInstanceID()] = StoredReference{external, stored.localID};
            if (object != prefab.root)
                closure.push_back(object->GetInstanceID());
            if (auto* behaviour = dynamic_cast<CodeBehaviour*>(object))
                if (CodeScript* script = behaviour->GetScript();
                    script != nullptr && listed.insert(script->GetInstanceID()).second)
                    closure.push_back(script->GetInstanceID());
        }
        index->SetDependencies(prefab.root->GetInstanceID(), closure);
    }
    // A texture loads alone: its image is in the file, or in the companion file it names; a sprite
    // with its texture; a script asset with its script.
    for (const ResourceObject& lone : build.resourceObjects)
    {
        std::string path = lone.name;
        std::transform(path.begin(), path.end(), path.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        if (byPath.count(path) != 0 || prefabs.nameOfResource.count(path) != 0)
            return CutForMessage(lone.where) + ": its resource path " + QuoteForMessage(path) +
                   " is taken by another resource";
        index->AddResource(path.c_str(), lone.object->GetInstanceID());
        if (!lone.dependencies.empty())
            index->SetDependencies(lone.object->GetInstanceID(), lone.dependencies);
        references[lone.object->GetInstanceID()] = StoredReference{external, lone.localID};
    }
    return std::string();
}

// "globalgamemanagers": each global manager at its table index + 1. A filled manager is stored
// as its fill left it (the bytes it was read back from); the others as their binary write gives
// them. The managers that name objects of other files (scripts, resources, shared assets) are
// stored with those references rewritten.
std::string WriteManagers(ContentBuild& build, BuiltFiles& out)
{
    std::map<int32_t, StoredReference> references;
    SerializedFileWriter& writer = out.managers;
    int32_t externals = 0;
    if (!build.scripts->scripts.empty())
    {
        writer.AddExternal(ScriptAssets::kFile, GUID(), 0);
        ++externals;
        auto* code = static_cast<CodeManager*>(build.Manager(ManagerContext::kCodeManager));
        for (const auto& [script, localID] : build.scripts->scripts)
        {
            // A script asset's data-object script is named by the resource index, not listed by
            // the code manager.
            references[script->GetInstanceID()] = StoredReference{externals, localID};
            if (script->GetScriptType() == kScriptTypeBehaviour)
                code->AddScript(script->GetInstanceID());
        }
    }
    for (const auto& [path, name] : build.prefabs->nameOfResource)
        for (const TextResource& text : build.texts)
            if (text.path == path)
                return text.where + ": its resource path " + QuoteForMessage(path) + " is taken by the prefab " +
                       QuoteForMessage(name);
    out.hasResources = (!build.texts.empty() || build.resourceAssets->HasObjects()) &&
                       build.Manager(ManagerContext::kResourceManager) != nullptr;
    if (out.hasResources)
    {
        writer.AddExternal(kResourcesFile, GUID(), 0);
        ++externals;
        if (std::string failed = WriteResources(build, out, externals, references); !failed.empty())
            return failed;
    }
    if (build.resourceAssets->HasObjects() && !out.hasResources)
        return CutForMessage((build.source / "resources").string()) + ": resource prefabs need the resource manager";

    // Managers naming assets of the first scene's shared file (the physics manager's default
    // material) refer to it as an external.
    if (!build.managerAssets.empty())
    {
        writer.AddExternal(kSharedAssetsFile, GUID(), 0);
        ++externals;
        for (const auto& [index, assets] : build.managerAssets)
            for (Object* asset : assets)
                references[asset->GetInstanceID()] = StoredReference{
                    externals, build.sharedAssets->StoredReferences().at(asset->GetInstanceID()).localID};
    }
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
    {
        Object* manager = build.Manager(index);
        if (manager == nullptr)
            continue;
        const bool referencing = (index == ManagerContext::kCodeManager && !build.scripts->scripts.empty()) ||
                                 (index == ManagerContext::kResourceManager && out.hasResources) ||
                                 build.managerAssets.count(index) != 0;
        if (referencing)
        {
            const std::string failed = AddWithReferences(*manager, index + 1, references, writer);
            if (!failed.empty())
                return std::string(ManagerContext::GetClassName(index)) + ": " + failed;
        }
        else if (build.filled[index].empty())
            writer.AddObject(*manager, index + 1);
        else
            writer.AddRawObject(index + 1, manager->GetType()->persistentTypeID, build.filled[index].data(),
                                build.filled[index].size());
    }
    return std::string();
}

// The managers' own asset file and each scene's shared assets start with the preload data the
// loaders look for at local identifier 1 (nothing to preload for the scenes yet). The managers'
// file also holds the scripts, and its preload data lists them, so that they are loaded and bound
// with the managers, before any scene needs them; the shaders the ScriptMapper preloads are
// listed beside them.
std::string WritePreloadedFiles(ContentBuild& build, BuiltFiles& out, PreloadData& preload)
{
    out.preloadOnly.AddObject(preload, 1);
    std::vector<Object*> preloadedShaders;
    if (const auto* mapper = static_cast<const ScriptMapper*>(build.Manager(ManagerContext::kScriptMapper));
        mapper != nullptr && mapper->GetPreloadShaders() &&
        build.managerAssets.count(ManagerContext::kScriptMapper) != 0)
        preloadedShaders = build.managerAssets[ManagerContext::kScriptMapper];
    if (build.scripts->scripts.empty() && preloadedShaders.empty())
    {
        out.managerAssets.AddObject(preload, 1);
        return std::string();
    }
    auto* managerPreload = static_cast<PreloadData*>(
        build.Own(Object::Produce(TypeOf<PreloadData>(), 0, kMemBaseObject, kCreateObjectDefault)));
    dynamic_array<int32_t> listed(kMemTempAlloc);
    std::map<int32_t, StoredReference> own;
    for (const auto& [script, localID] : build.scripts->scripts)
    {
        listed.push_back(script->GetInstanceID());
        own[script->GetInstanceID()] = StoredReference{0, localID};
        out.managerAssets.AddObject(*script, localID);
    }
    if (!preloadedShaders.empty())
    {
        out.managerAssets.AddExternal(kSharedAssetsFile, GUID(), 0);
        for (Object* shader : preloadedShaders)
        {
            listed.push_back(shader->GetInstanceID());
            own[shader->GetInstanceID()] =
                StoredReference{1, build.sharedAssets->StoredReferences().at(shader->GetInstanceID()).localID};
        }
    }
    managerPreload->SetAssets(listed);
    const std::string failed = AddWithReferences(*managerPreload, 1, own, out.managerAssets);
    return failed.empty() ? failed : std::string(ScriptAssets::kFile) + ": " + failed;
}

// Every file of the data folder into `out.files`: the managers', the resources, the kinds' own
// files, and each scene's level with its shared assets.
std::string CollectBuiltFiles(ContentBuild& build, BuiltFiles& out)
{
    if (std::string failed = WriteManagers(build, out); !failed.empty())
        return failed;
    auto* preload = static_cast<PreloadData*>(
        build.Own(Object::Produce(TypeOf<PreloadData>(), 0, kMemBaseObject, kCreateObjectDefault)));
    if (std::string failed = WritePreloadedFiles(build, out, *preload); !failed.empty())
        return failed;
    out.files = {{&out.managers, "globalgamemanagers"}, {&out.managerAssets, ScriptAssets::kFile}};
    if (out.hasResources)
        out.files.push_back({&out.resources, kResourcesFile});
    for (const auto& [writer, name] : build.ownFiles)
        out.files.push_back({writer.get(), name});
    // The assets no resource holds are stored in the first scene's shared file, which the boot
    // scene loads and every later scene may name.
    const std::vector<const SceneBuilder*> prefabFiles = {build.sharedAssets.get(), build.resourceAssets.get()};
    SceneBuilder& sharedPrefabs = *build.sharedAssets;
    if (sharedPrefabs.HasObjects())
    {
        if (build.scenes.empty())
            return CutForMessage(build.sourceFolder) +
                   ": prefabs, art and physic materials are stored with the first scene, and the build lists none";
        out.shared.AddObject(*preload, 1);
        if (!sharedPrefabs.Write(out.shared, prefabFiles))
            return sharedPrefabs.error;
    }
    for (size_t i = 0; i < build.scenes.size(); ++i)
    {
        out.files.push_back({&build.scenes[i]->writer, "level" + std::to_string(i)});
        SerializedFileWriter* shared = i == 0 && sharedPrefabs.HasObjects() ? &out.shared : &out.preloadOnly;
        if (auto own = build.sceneAssets.find(i); own != build.sceneAssets.end() && own->second->HasObjects())
        {
            out.sceneAssets.push_back(std::make_unique<SerializedFileWriter>());
            shared = out.sceneAssets.back().get();
            shared->AddObject(*preload, 1);
            if (!own->second->Write(*shared))
                return own->second->error;
        }
        out.files.push_back({shared, "sharedassets" + std::to_string(i) + ".assets"});
    }
    return std::string();
}

// Written beside the output, then swapped in, so a failure leaves the output as it was.
std::string ReplaceOutputFolder(const BuiltFiles& built, const std::map<std::string, std::vector<uint8_t>>& streams,
                                const std::string& outFolder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path out = fs::absolute(fs::path(outFolder), ec);
    const fs::path temporary = out.parent_path() / (out.filename().string() + ".building");
    const fs::path previous = out.parent_path() / (out.filename().string() + ".previous");
    fs::remove_all(temporary, ec);
    if (!fs::create_directories(temporary, ec) && ec)
        return CutForMessage(temporary.string()) + ": cannot be created (" + ec.message() + ")";
    for (const auto& [fileWriter, name] : built.files)
        if (!fileWriter->WriteToFile((temporary / name).string().c_str()))
        {
            fs::remove_all(temporary, ec);
            return CutForMessage((temporary / name).string()) + ": cannot be written";
        }
    for (const auto& [name, bytes] : streams)
    {
        // Movies go into a folder of their own (Raw/).
        fs::create_directories((temporary / name).parent_path(), ec);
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
} // namespace

// ============================================================================================
// The walk
// ============================================================================================

std::string BuildContentFolder(const std::string& sourceFolder, const std::string& outFolder)
{
    namespace fs = std::filesystem;
    // A data set's sources are known by their engine settings, which every build needs.
    const fs::path engineFolder = fs::path(sourceFolder) / "engine";
    std::error_code ec;
    if (!fs::is_directory(engineFolder, ec))
        return CutForMessage(engineFolder.string()) + ": no such folder";
    const std::vector<ContentKind>& kinds = ContentKinds();
    if (std::string wrong = ContentKindOrderError(kinds); !wrong.empty())
        return "the content builder's kinds: " + wrong;
    // Each kind reads its sources and adds its objects; the writing starts once all have run, so
    // any kind's error leaves the output folder as it was.
    ContentBuild build(sourceFolder);
    // A new particle system takes a stored seed from the manager's generator, which starts from
    // the clock: starting it from a fixed number makes every build store the same seeds.
    if (ParticleSystemManager* particles = GetParticleSystemManagerPtr())
        particles->SetSeedGeneratorSeed(1u);
    for (const ContentKind& kind : kinds)
        if (std::string error = kind.build(build); !error.empty())
            return error;
    BuiltFiles built;
    if (std::string error = CollectBuiltFiles(build, built); !error.empty())
        return error;
    return ReplaceOutputFolder(built, build.streams, outFolder);
}
// ============================================================================================
// Reading built files back and the dump
// ============================================================================================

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
    std::vector<CodeBehaviour*> dataObjects; // of data-object classes: on no game object
    std::function<std::string(int32_t, int64_t)> nameReference;

    ~DumpContext()
    {
        for (GameObject* holder : holders)
            DestroyObjectChecked(holder, true);
        for (CodeBehaviour* object : dataObjects)
            Object::Destroy(object);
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
        if (script->GetScriptType() == kScriptTypeScriptableObject)
        {
            // A script asset's class: an object of its own, as the builder made it.
            behaviour = static_cast<CodeBehaviour*>(
                Object::Produce(TypeOf<CodeBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
            dataObjects.push_back(behaviour);
            behaviour->SetScript(PPtr<CodeScript>(script->GetInstanceID()), nullptr);
            if (!behaviour->HasInstance())
                behaviour = nullptr;
        }
        else if (GameObject* holder = CreateGameObjectWithComponentList("", false, 0, "Transform", nullptr))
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
        if (entry.is_regular_file(ec) && entry.path().extension() != ".resS" && entry.path().extension() != ".resource")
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
            {
                listing += DescribeStoredTexture(object.classID, object.bytes, fs::path(folder));
                listing += DescribeStoredClip(object.classID, object.bytes);
                listing += DescribeStoredAvatar(object.classID, object.bytes);
                listing += DescribeStoredController(object.classID, object.bytes);
                listing += DescribeStoredAudioClip(object.classID, object.bytes, fs::path(folder));
            }

            if (!error.empty())
                return CutForMessage(file.string()) + ": " + error;
        }
    }
    return std::string();
}
