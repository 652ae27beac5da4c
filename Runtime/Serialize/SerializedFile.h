#pragma once
// SerializedFile: the reader of one serialized file (header, metadata tables, object data).
//
//     SerializedFile* file = SerializedFile::Create();
//     ResourceImage* images[3] = {};
//     if (file->Open("level0", images, 7168, 0, 0, -1) != 0) { file->Release(); return; }
//     int32_t classID; ScriptTypeReference script; int32_t label;
//     if (file->GetObjectInfo(pathID, classID, script, label))
//     {
//         Object* object = Object::Produce(TypeManager::Get().ClassIDToRTTI(classID), 0, label, mode);
//         const TypeTree* tree; bool withTree;
//         ReadSerializedObject(*file, pathID, 1, true, &tree, &withTree, *object);   // Runtime/Persistence
//     }
//     file->Release();
//
// Everything read from the file is outside data: every count, offset and size is checked
// against the metadata block and the file before use; a file that does not hold together is
// invalid (Open returns -1). Object data must start on 8-byte absolute positions.
// Used under the persistent manager's lock; only the reference count is atomic.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Utilities/GUID.h"

class CacheReaderBase;
class FileCacherRead;
class ResourceImage;
class TypeTree;
class TypeTreeReadTransfer;
template<bool kSwap>
class BinaryReadTransfer;
struct RTTI;

// One stored layout of the file.
struct SerializedTypeEntry
{
    SerializedTypeEntry();
    ~SerializedTypeEntry();
    SerializedTypeEntry(SerializedTypeEntry&&) noexcept;
    SerializedTypeEntry& operator=(SerializedTypeEntry&&) noexcept;

    int32_t classID;
    const RTTI* type; // null when no native class has classID
    uint32_t scriptIDHash[4];
    uint32_t typeHash[4];
    bool stripped;
    bool compareLayout;      // the stored tree may be compared with the running class
    int16_t scriptTypeIndex; // -1 none
    // Null without type trees; entries split from one stored type (FindOrAddType) share its tree.
    std::shared_ptr<const TypeTree> tree;
    int32_t compareState; // -1 not compared, 0 equal to the running layout, 1 differs
};

struct ObjectEntry
{
    int64_t pathID;
    uint32_t byteStart; // absolute from the file's base (data offset added)
    uint32_t byteSize;
    uint32_t typeIndex;
};

struct ScriptTypeReference
{
    int32_t localSerializedFileIndex; // 0 this file, n external n-1
    int64_t localIdentifierInFile;
};

struct ExternalReference
{
    EngineString path;
    int32_t type = 0;
    GUID guid;
};

// What SerializedFile::ReadObject reads into. The format layer knows no engine objects: the
// persistence layer reads an object through an adapter over it (ReadSerializedObject,
// Runtime/Persistence/SerializedObjectRead.h).
class SerializedReadTarget
{
public:
    // The memory label of the object, which it keeps for life: given once, not asked for on every read.
    explicit SerializedReadTarget(MemLabelIdentifier label) : m_MemoryLabel(label) {}
    virtual ~SerializedReadTarget() {}
    // The running layout, to compare with the stored one.
    virtual void GenerateTypeTree(TypeTree& tree, uint32_t flags) = 0;
    virtual void SetIsPersistent(bool persistent) = 0;
    MemLabelIdentifier GetMemoryLabel() const { return m_MemoryLabel; }
    virtual void ResetToDefaults() = 0;
    virtual void VirtualRedirectTransfer(TypeTreeReadTransfer& transfer) = 0;
    virtual void VirtualRedirectTransfer(BinaryReadTransfer<false>& transfer) = 0;
    virtual void VirtualRedirectTransfer(BinaryReadTransfer<true>& transfer) = 0;
    virtual void SetHideFlags(uint32_t flags) = 0;
    // For the layout-mismatch report: the running class's name, and the script of a script
    // behaviour ("Namespace.Class"; false when unknown).
    virtual const char* GetClassName() const = 0;
    virtual bool GetScriptName(EngineString& outName) = 0;

private:
    MemLabelIdentifier m_MemoryLabel;
};

class SerializedFile
{
public:
    enum
    {
        kNewestFormatVersion = 17,
        kTargetPlatform = 9,
        kHeaderSize = 20,
        kExternalBlockSize = 1024,
        kObjectAlignment = 8,
    };
    static const char* const kEngineVersion; // "5.5.0p2"

    static SerializedFile* Create();
    // 0 read, 1 format too new, -1 invalid. The reader owns the three images (any may be null)
    // from the call on, whatever the result. availableSize -1: the whole stream.
    int32_t Open(const char* path, ResourceImage* const images[3], size_t cacheSize, uint32_t options,
                 uint32_t basePosition, int64_t availableSize);
    // The same over a cache the caller keeps alive (memory streams, tests); not owned.
    int32_t Open(CacheReaderBase& cache, ResourceImage* const images[3], uint32_t options, uint32_t basePosition,
                 int64_t availableSize);

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    bool HasObject(int64_t pathID) const { return FindObject(pathID) != nullptr; }
    const RTTI* GetTypeOfObject(int64_t pathID) const;
    bool GetObjectInfo(int64_t pathID, int32_t& outClassID, ScriptTypeReference& outScript, int32_t& outLabel) const;
    int64_t GetHighestLocalID() const;
    void GetAllLocalIDs(dynamic_array<int64_t>& out) const;
    void AddExternal(const ExternalReference& reference);

    // Reads one object's data into `object`. Read mode 1: loaded by the persistent manager.
    // False when the file does not hold the object, or its bytes could not all be had (a read
    // failed or ran past the file's data): the object then holds zeros or defaults.
    bool ReadObject(int64_t pathID, int32_t readMode, bool makePersistent, const TypeTree** outTree,
                    bool* outReadWithTypeTree, SerializedReadTarget& object);

    // Tables.
    const std::vector<SerializedTypeEntry>& GetTypes() const { return m_Types; }
    const dynamic_array<ObjectEntry>& GetObjects() const { return m_Objects; }
    const dynamic_array<ScriptTypeReference>& GetScriptTypes() const { return m_ScriptTypes; }
    size_t GetExternalCount() const { return m_ExternalCount; }
    const ExternalReference& GetExternal(size_t index) const;
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    bool IsBigEndian() const { return m_BigEndian; }
    uint32_t GetOptions() const { return m_Options; }
    const char* GetPath() const;

    bool IsLoadedFromMemory() const { return m_LoadedFromMemory; }
    void SetLoadedFromMemory(bool value) { m_LoadedFromMemory = value; }
    int32_t GetObjectMemoryLabel() const { return m_ObjectLabel; }
    void SetObjectMemoryLabel(int32_t label) { m_ObjectLabel = label; }

    // Parsing steps (public for the tests of single steps).
    int32_t ReadHeader();
    template<bool kSwap>
    bool ReadMetadata(uint32_t formatVersion, uint32_t dataOffset, const uint8_t* block, size_t blockSize,
                      uint64_t limit);
    uint32_t FindOrAddType(int32_t classID, bool stripped, int16_t scriptTypeIndex, int32_t sourceIndex);
    void RemapLegacyClassIDs();

private:
    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    int32_t OpenCommon(ResourceImage* const images[3], uint32_t options, uint32_t basePosition, int64_t availableSize);
    const ObjectEntry* FindObject(int64_t pathID) const
    {
        // Identifiers numbered without gaps from the first: the entry sits at the distance from the
        // first identifier, found without a search through a large table (inline: every object
        // read starts here).
        if (m_ConsecutiveIDs)
        {
            const ObjectEntry* begin = m_Objects.data();
            const uint64_t index = static_cast<uint64_t>(pathID) - static_cast<uint64_t>(begin->pathID);
            return pathID >= begin->pathID && index < m_Objects.size() ? &begin[index] : nullptr;
        }
        return SearchObject(pathID);
    }
    const ObjectEntry* SearchObject(int64_t pathID) const;
    ExternalReference& AppendExternal();
    struct ScriptExtraction;
    bool ExtractScriptType(uint32_t typeIndex, uint64_t objectStart, uint64_t objectSize, ScriptExtraction& known,
                           int16_t& outIndex);
    // Changes the fields FindOrAddType matches on, keeping m_TypesByKey in step.
    void SetTypeKey(uint32_t index, int32_t classID, bool stripped, int16_t scriptTypeIndex);
    static uint64_t TypeKey(int32_t classID, bool stripped, int16_t scriptTypeIndex);
    bool ObjectTableHoldsTogether(uint32_t version) const;
    bool ReferencesHoldTogether() const;
    void ReportLayoutMismatch(SerializedReadTarget& object, int32_t classID, size_t read, size_t expected);

    std::vector<SerializedTypeEntry> m_Types;
    // (class, stripped flag, script type index) and table index of every type entry: the first
    // entry of a key in table order is found without a scan of the table (a file may split its
    // types into an entry per object).
    std::set<std::pair<uint64_t, uint32_t>> m_TypesByKey;
    dynamic_array<ObjectEntry> m_Objects;
    bool m_ConsecutiveIDs = false; // every entry's identifier is the previous one's plus one
    // The entry the last search found (any thread: only ever a guess, checked before use).
    mutable std::atomic<uint32_t> m_SearchHint{0};
    dynamic_array<ScriptTypeReference> m_ScriptTypes;
    std::vector<std::unique_ptr<ExternalReference[]>> m_ExternalBlocks;
    size_t m_ExternalCount;
    uint32_t m_BasePosition;
    uint64_t m_AvailableSize;
    bool m_BigEndian;
    bool m_LoadedFromMemory;
    bool m_HasTypeTrees;
    uint32_t m_Options;
    int32_t m_TargetPlatform;
    int32_t m_ObjectLabel;
    // Reads that failed so far in the cache.
    uint32_t GetFailedReads() const;

    std::unique_ptr<FileCacherRead> m_OwnedCache; // the file's own cache (null over a caller's)
    CacheReaderBase* m_Cache;
    ResourceImage* m_ResourceImages[3];
    std::atomic<int32_t> m_RefCount;
};

// Registers the built-in scalar conversions with the type-tree read; once at start-up.
void RegisterBuiltinTypeConverters();
