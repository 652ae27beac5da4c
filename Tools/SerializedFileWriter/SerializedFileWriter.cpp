#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Tools/SerializedFileWriter/TypeTreeWriter.h"

namespace
{
constexpr uint32_t kWriteFlags = kReadWriteFromSerializedFile | kSerializedFileReaderOptions;
constexpr int32_t kClassCodeBehaviour = 114;

void Fail(const char* message)
{
    LogErrorMessage(message);
}

// Appends numbers in the file's byte order.
struct Sink
{
    dynamic_array<uint8_t>& out;
    bool swap;

    template<class T>
    void Put(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (swap)
            std::reverse(bytes, bytes + sizeof(T));
        for (uint8_t b : bytes)
            out.push_back(b);
    }
    void Text(const std::string& text)
    {
        for (char c : text)
            out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    void Words(const uint32_t (&words)[4])
    {
        for (uint32_t w : words)
            Put(w);
    }
    void Align4()
    {
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
};

void PutBigEndian32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}
}

SerializedFileWriter::SerializedFileWriter() = default;
SerializedFileWriter::SerializedFileWriter(const Settings& settings) : m_Settings(settings)
{
}
SerializedFileWriter::~SerializedFileWriter() = default;

int64_t SerializedFileWriter::AddRawObject(int64_t pathID, int32_t classID, const void* bytes, size_t size,
                                           const TypeTree* tree, int16_t scriptTypeIndex, bool stripped)
{
    if (pathID == 0)
        pathID = m_NextPathID;
    m_NextPathID = std::max(m_NextPathID, pathID + 1);
    Entry entry;
    entry.pathID = pathID;
    entry.classID = classID;
    entry.scriptTypeIndex = scriptTypeIndex;
    entry.stripped = stripped;
    entry.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    if (tree)
        entry.tree = std::make_shared<TypeTree>(*tree);
    m_Entries.push_back(std::move(entry));
    return pathID;
}

int64_t SerializedFileWriter::AddObject(Object& object, int64_t pathID, int16_t scriptTypeIndex, bool stripped)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToMemory(object, bytes, kWriteFlags);
    TypeTree tree;
    const bool withTree = m_Settings.typeTrees || m_Settings.formatVersion < 13;
    if (withTree)
        GenerateTypeTree(object, tree, kWriteFlags);
    return AddRawObject(pathID, object.GetType()->persistentTypeID, bytes.data(), bytes.size(),
                        withTree ? &tree : nullptr, scriptTypeIndex, stripped);
}

int16_t SerializedFileWriter::AddScriptType(int32_t localSerializedFileIndex, int64_t localIdentifierInFile)
{
    m_Scripts.push_back(Script{localSerializedFileIndex, localIdentifierInFile});
    return static_cast<int16_t>(m_Scripts.size() - 1);
}

void SerializedFileWriter::AddExternal(const char* path, const GUID& guid, int32_t type)
{
    m_Externals.push_back(External{path, guid, type});
}

bool SerializedFileWriter::Write(dynamic_array<uint8_t>& out) const
{
    const int version = m_Settings.formatVersion;
    if (version < 8 || version > 17)
    {
        Fail("SerializedFileWriter: format versions 8 to 17 only");
        return false;
    }
    const bool swap = m_Settings.bigEndian;
    const bool withTrees = version < 13 || m_Settings.typeTrees;

    std::vector<const Entry*> objects;
    for (const Entry& entry : m_Entries)
        objects.push_back(&entry);
    std::stable_sort(objects.begin(), objects.end(),
                     [](const Entry* a, const Entry* b) { return a->pathID < b->pathID; });
    for (size_t i = 1; i < objects.size(); ++i)
        if (objects[i]->pathID == objects[i - 1]->pathID)
        {
            Fail("SerializedFileWriter: duplicate path identifier");
            return false;
        }

    // Type entries: per (class, stripped, script) from 16 on, per class before.
    std::vector<const Entry*> types;
    std::vector<uint32_t> objectType(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const Entry& object = *objects[i];
        size_t t = 0;
        for (; t < types.size(); ++t)
            if (types[t]->classID == object.classID &&
                (version < 16 || (types[t]->stripped == object.stripped &&
                                  (version < 17 || types[t]->scriptTypeIndex == object.scriptTypeIndex))))
                break;
        if (t == types.size())
        {
            if (withTrees && !object.tree)
            {
                Fail("SerializedFileWriter: a type tree is needed for every type");
                return false;
            }
            types.push_back(&object);
        }
        objectType[i] = static_cast<uint32_t>(t);
    }

    // Object placement: 8-byte-aligned offsets, relative to the data offset.
    std::vector<uint64_t> starts(objects.size());
    uint64_t dataSize = 0;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        dataSize = (dataSize + 7) & ~uint64_t(7);
        starts[i] = dataSize;
        dataSize += objects[i]->bytes.size();
    }

    dynamic_array<uint8_t> metadata(kMemTempAlloc);
    Sink m{metadata, swap};
    m.Text(m_Settings.engineVersion);
    m.Put<int32_t>(m_Settings.targetPlatform);
    if (version >= 13)
        m.Put<uint8_t>(m_Settings.typeTrees ? 1 : 0);
    m.Put<int32_t>(static_cast<int32_t>(types.size()));
    static const uint32_t kZeroHash[4] = {0, 0, 0, 0};
    for (const Entry* type : types)
    {
        m.Put<int32_t>(type->classID);
        if (version >= 16)
            m.Put<uint8_t>(type->stripped ? 1 : 0);
        if (version >= 17)
            m.Put<int16_t>(type->scriptTypeIndex);
        if (version >= 13)
        {
            if (type->classID == -1 || type->classID == kClassCodeBehaviour)
                m.Words(kZeroHash);
            m.Words(kZeroHash);
        }
        if (withTrees && !TypeTreeWriter::Write(*type->tree, metadata, version, swap))
        {
            Fail("SerializedFileWriter: the type tree cannot be written in this format version");
            return false;
        }
    }
    if (version <= 13)
        m.Put<uint32_t>(0);
    m.Put<int32_t>(static_cast<int32_t>(objects.size()));

    // Objects before 9 follow the header; the data offset is then 0.
    const uint64_t legacyBase = version < 9 ? 24 : 0;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const Entry& object = *objects[i];
        if (version >= 14)
        {
            m.Align4();
            m.Put<int64_t>(object.pathID);
        }
        else
        {
            m.Put<int32_t>(static_cast<int32_t>(object.pathID));
        }
        m.Put<uint32_t>(static_cast<uint32_t>(starts[i] + legacyBase));
        m.Put<uint32_t>(static_cast<uint32_t>(object.bytes.size()));
        m.Put<uint32_t>(version >= 16 ? objectType[i] : static_cast<uint32_t>(object.classID));
        if (version <= 15)
            m.Put<int16_t>(static_cast<int16_t>(object.classID));
        if (version <= 10)
            m.Put<uint16_t>(0);
        if (version >= 11 && version <= 16)
            m.Put<int16_t>(object.scriptTypeIndex);
        if (version == 15 || version == 16)
            m.Put<uint8_t>(object.stripped ? 1 : 0);
    }
    if (version >= 11)
    {
        m.Put<int32_t>(static_cast<int32_t>(m_Scripts.size()));
        for (const Script& script : m_Scripts)
        {
            m.Put<int32_t>(script.fileIndex);
            if (version >= 14)
            {
                m.Align4();
                m.Put<int64_t>(script.identifier);
            }
            else
            {
                m.Put<int32_t>(static_cast<int32_t>(script.identifier));
            }
        }
    }
    m.Put<int32_t>(static_cast<int32_t>(m_Externals.size()));
    for (const External& external : m_Externals)
    {
        m.Text("");
        m.Words(external.guid.data);
        m.Put<int32_t>(external.type);
        m.Text(external.path);
    }
    m.Text("");

    out.clear();
    uint64_t fileSize;
    uint32_t metadataSize;
    if (version >= 9)
    {
        const uint64_t dataOffset = (20 + metadata.size() + 7) & ~uint64_t(7);
        fileSize = dataOffset + dataSize;
        if (fileSize >= 0xFFFFFFFFu)
        {
            Fail("SerializedFileWriter: the file would exceed 4 GB");
            return false;
        }
        metadataSize = static_cast<uint32_t>(metadata.size());
        out.resize_initialized(static_cast<size_t>(fileSize), 0);
        PutBigEndian32(&out[12], static_cast<uint32_t>(dataOffset));
        out[16] = swap ? 1 : 0;
        std::memcpy(&out[20], metadata.data(), metadata.size());
        for (size_t i = 0; i < objects.size(); ++i)
            if (!objects[i]->bytes.empty())
                std::memcpy(&out[dataOffset + starts[i]], objects[i]->bytes.data(), objects[i]->bytes.size());
    }
    else
    {
        // Header, objects, then the endianness byte and the metadata at the end.
        const uint64_t metadataStart = legacyBase + dataSize;
        metadataSize = static_cast<uint32_t>(metadata.size() + 1);
        fileSize = metadataStart + metadataSize;
        if (fileSize >= 0xFFFFFFFFu)
        {
            Fail("SerializedFileWriter: the file would exceed 4 GB");
            return false;
        }
        out.resize_initialized(static_cast<size_t>(fileSize), 0);
        for (size_t i = 0; i < objects.size(); ++i)
            if (!objects[i]->bytes.empty())
                std::memcpy(&out[legacyBase + starts[i]], objects[i]->bytes.data(), objects[i]->bytes.size());
        out[metadataStart] = swap ? 1 : 0;
        std::memcpy(&out[metadataStart + 1], metadata.data(), metadata.size());
    }
    PutBigEndian32(&out[0], metadataSize);
    PutBigEndian32(&out[4], static_cast<uint32_t>(fileSize));
    PutBigEndian32(&out[8], static_cast<uint32_t>(version));
    return true;
}

bool SerializedFileWriter::WriteToFile(const char* path) const
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!Write(bytes))
        return false;
    FILE* file = std::fopen(path, "wb");
    if (!file)
    {
        Fail("SerializedFileWriter: cannot create the file");
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}
