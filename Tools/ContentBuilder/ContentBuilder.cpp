#include "Tools/ContentBuilder/ContentBuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <rapidjson/document.h>

#include "Runtime/Assets/Loading/PreloadData.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"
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
    std::vector<uint8_t> bytes;

    void Put(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    void Align() { bytes.resize((bytes.size() + 3) & ~size_t(3), 0); }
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

class Overlay
{
public:
    explicit Overlay(JsonReadTransfer& json) : m_Json(json) {}

    std::string error;

    // Writes `node`'s data: from `json` when given, else copied from `in` (null: zero values,
    // for array elements a source adds). Consumes `in` either way.
    bool Node(const TypeTreeIterator& node, ByteReader* in, const JsonValue* json, ByteWriter& out,
              const std::string& path)
    {
        const TypeTreeNode& info = node.GetNode();
        bool ok;
        if (info.m_IsArray)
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
    bool Fail(const std::string& path, const char* reason)
    {
        if (error.empty())
            error = (path.empty() ? std::string("(root)") : path) + ": " + reason;
        return false;
    }
    bool Truncated(const std::string& path) { return Fail(path, "the object's own data ends early"); }

    bool Scalar(const TypeTreeIterator& node, ByteReader* in, const JsonValue* json, ByteWriter& out,
                const std::string& path)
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
        const ScalarKind kind = KindOfScalar(node.TypeName());
        if (kind == ScalarKind::kNone)
            return Fail(path, "a field the sources cannot set");
        if (kind == ScalarKind::kBool ? !json->IsBool() : !json->IsNumber())
            return Fail(path, kind == ScalarKind::kBool ? "expected true or false" : "expected a number");
        if ((kind == ScalarKind::kSigned || kind == ScalarKind::kUnsigned) && !json->IsInt64() && !json->IsUint64())
            return Fail(path, "expected a whole number");
        // The engine's own JSON conversion gives the value its field type.
        m_Json.EnterNode(*json, node.TypeName());
        uint8_t value[8] = {};
        switch (kind)
        {
            case ScalarKind::kBool:
            {
                bool b = false;
                m_Json.TransferBasicData(b);
                value[0] = b ? 1 : 0;
                break;
            }
            case ScalarKind::kFloat:
            {
                float f = 0;
                m_Json.TransferBasicData(f);
                std::memcpy(value, &f, 4);
                break;
            }
            case ScalarKind::kDouble:
            {
                double d = 0;
                m_Json.TransferBasicData(d);
                std::memcpy(value, &d, 8);
                break;
            }
            case ScalarKind::kSigned:
            case ScalarKind::kUnsigned:
            {
                const bool fits = kind == ScalarKind::kSigned ? FitsSigned(*json, size) : FitsUnsigned(*json, size);
                if (!fits)
                {
                    m_Json.LeaveNode();
                    return Fail(path, "the number is out of the field's range");
                }
                int64_t s = 0;
                uint64_t u = 0;
                if (kind == ScalarKind::kSigned)
                {
                    m_Json.TransferBasicData(s);
                    std::memcpy(value, &s, 8); // little-endian: the low bytes first
                }
                else
                {
                    m_Json.TransferBasicData(u);
                    std::memcpy(value, &u, 8);
                }
                break;
            }
            case ScalarKind::kNone: break;
        }
        m_Json.LeaveNode();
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
                const std::string& path)
    {
        if (!json.IsString())
            return Fail(path, "expected a text");
        if (in != nullptr)
        {
            ByteWriter discard;
            if (!Compound(node, in, nullptr, discard, path))
                return false;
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
               const std::string& path)
    {
        const TypeTreeIterator sizeNode = node.Children();
        const TypeTreeIterator data = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
        if (data.IsNull())
            return Fail(path, "an array without element layout");
        if (json != nullptr && !json->IsArray())
            return Fail(path, "expected an array");
        int32_t count = 0;
        if (in != nullptr && !in->Take(&count, 4))
            return Truncated(path);
        if (count < 0 || (in != nullptr && static_cast<size_t>(count) > static_cast<size_t>(in->end - in->cursor)))
            return Truncated(path);
        ByteWriter discard;
        ByteWriter& stored = json != nullptr ? discard : out;
        if (json == nullptr)
            out.Put(&count, 4);
        for (int32_t i = 0; in != nullptr && i < count; ++i)
            if (!Node(data, in, nullptr, stored, path))
                return false;
        if (json == nullptr)
            return true;
        const int32_t written = static_cast<int32_t>(json->Size());
        out.Put(&written, 4);
        for (int32_t i = 0; i < written; ++i)
            if (!Node(data, nullptr, &(*json)[rapidjson::SizeType(i)], out, path + "[" + std::to_string(i) + "]"))
                return false;
        return true;
    }

    bool Compound(const TypeTreeIterator& node, ByteReader* in, const JsonValue* json, ByteWriter& out,
                  const std::string& path)
    {
        if (json != nullptr)
        {
            if (!json->IsObject())
                return Fail(path, "expected an object");
            // Every member must be read by some field: a typo would otherwise be dropped quietly.
            for (auto member = json->MemberBegin(); member != json->MemberEnd(); ++member)
            {
                const char* name = member->name.GetString();
                if (std::strcmp(name, "serializedVersion") == 0)
                    continue;
                bool found = false;
                for (TypeTreeIterator child = node.Children(); !child.IsNull() && !found; child = child.Next())
                    found = std::strcmp(child.Name(), name) == 0;
                if (!found)
                    return Fail(Join(path, name), "no field reads this member");
                for (auto other = json->MemberBegin(); other != member; ++other)
                    if (std::strcmp(other->name.GetString(), name) == 0)
                        return Fail(Join(path, name), "the member is given twice");
            }
        }
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        {
            const JsonValue* member = nullptr;
            if (json != nullptr)
            {
                auto found = json->FindMember(child.Name());
                if (found != json->MemberEnd())
                    member = &found->value;
            }
            const std::string childPath = child.GetNode().m_IsArray ? path : Join(path, child.Name());
            if (!Node(child, in, member, out, childPath))
                return false;
        }
        return true;
    }

    static std::string Join(const std::string& path, const char* name)
    {
        return path.empty() ? std::string(name) : path + "." + name;
    }

    JsonReadTransfer& m_Json;
};

bool ReadFile(const std::filesystem::path& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream stream;
    stream << file.rdbuf();
    text = stream.str();
    return true;
}
} // namespace

std::string FillObjectFromJson(Object& object, const JsonValue& node, const std::string& where)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(object, bytes, kFileFlags))
        return where + ": the object could not be written";
    TypeTree tree;
    GenerateTypeTree(object, tree, kFileFlags);

    // An empty document gives the reader its state; the nodes come from the caller's document.
    JsonReadTransfer reader("{}", size_t(2), uint32_t(0), MemLabelIdentifier(kMemTempAlloc));
    Overlay overlay(reader);
    ByteReader in{bytes.data(), bytes.data(), bytes.data() + bytes.size()};
    ByteWriter out;
    if (!overlay.Node(tree.Root(), &in, &node, out, ""))
        return where + ": " + overlay.error;
    if (in.cursor != in.end)
        return where + ": the class's layout does not cover its data";

    dynamic_array<uint8_t> filled(kMemTempAlloc);
    filled.assign(out.bytes.data(), out.bytes.data() + out.bytes.size());
    if (!ReadObjectFromMemory(object, filled, kFileFlags))
        return where + ": the filled data could not be read back";
    return std::string();
}

std::string BuildContentFolder(const std::string& sourceFolder, const std::string& outFolder)
{
    namespace fs = std::filesystem;
    const fs::path engineFolder = fs::path(sourceFolder) / "engine";
    std::error_code ec;
    if (!fs::is_directory(engineFolder, ec))
        return engineFolder.string() + ": no such folder";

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

    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
        if (table.managerTypes[index] != nullptr)
            managers[index] = Object::Produce(table.managerTypes[index], 0, kMemBaseObject, kCreateObjectDefault);

    for (const fs::path& source : sources)
    {
        const std::string name = source.stem().string();
        const std::string where = source.string();
        int index = -1;
        for (int i = 0; i < ManagerContext::kGlobalManagerCount && index < 0; ++i)
            if (name == ManagerContext::GetClassName(i))
                index = i;
        if (index < 0)
            return where + ": no global manager is called \"" + name + "\"";
        if (managers[index] == nullptr)
            return where + ": the class \"" + name + "\" is not part of this build";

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
        std::string error = FillObjectFromJson(*managers[index], document.GetDocument(), where);
        if (!error.empty())
            return error;
    }

    SerializedFileWriter writer;
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
        if (managers[index] != nullptr)
            writer.AddObject(*managers[index], index + 1);

    // The managers' own asset file and the first scene's shared assets: each starts with the
    // preload data the loaders look for at local identifier 1 (nothing to preload yet).
    PreloadData* preload =
        static_cast<PreloadData*>(Object::Produce(TypeOf<PreloadData>(), 0, kMemBaseObject, kCreateObjectDefault));
    managers.push_back(preload);
    SerializedFileWriter preloadWriter;
    preloadWriter.AddObject(*preload, 1);
    const char* const preloadFiles[] = {"globalgamemanagers.assets", "sharedassets0.assets"};

    // Written beside the output, then swapped in, so a failure leaves the output as it was.
    const fs::path out = fs::absolute(fs::path(outFolder), ec);
    const fs::path temporary = out.parent_path() / (out.filename().string() + ".building");
    const fs::path previous = out.parent_path() / (out.filename().string() + ".previous");
    fs::remove_all(temporary, ec);
    if (!fs::create_directories(temporary, ec) && ec)
        return temporary.string() + ": cannot be created (" + ec.message() + ")";
    std::vector<std::pair<const SerializedFileWriter*, const char*>> files = {{&writer, "globalgamemanagers"}};
    for (const char* name : preloadFiles)
        files.push_back({&preloadWriter, name});
    for (const auto& [fileWriter, name] : files)
        if (!fileWriter->WriteToFile((temporary / name).string().c_str()))
        {
            fs::remove_all(temporary, ec);
            return (temporary / name).string() + ": cannot be written";
        }
    fs::remove_all(previous, ec);
    if (fs::exists(out, ec))
    {
        fs::rename(out, previous, ec);
        if (ec)
        {
            fs::remove_all(temporary, ec);
            return out.string() + ": cannot be replaced (" + ec.message() + ")";
        }
    }
    fs::rename(temporary, out, ec);
    if (ec)
    {
        const std::string message = out.string() + ": cannot be replaced (" + ec.message() + ")";
        fs::rename(previous, out, ec);
        fs::remove_all(temporary, ec);
        return message;
    }
    fs::remove_all(previous, ec);
    return std::string();
}
