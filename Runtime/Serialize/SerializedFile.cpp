// SerializedFile: header and metadata parsing, legacy fix-ups, object queries, object reads and
// the built-in scalar conversions.
//
// The readers' contract, for this reader as for every reader of outside data: every count, size
// and offset that comes from the input is checked against the bytes left before it is used; no
// allocation is larger than a small multiple of the input; the time taken is linear in the input.
// Input that breaks it is refused as a corrupted file, never read past its end.
//
// Sections: metadata cursor; life cycle and opening; header; metadata; types and legacy class
// remapping; queries; reading objects; built-in conversions.

#include "Runtime/Serialize/SerializedFile.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedClassLookup.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

const char* const SerializedFile::kEngineVersion = "5.5.0p2";

namespace
{
constexpr int32_t kClassCodeBehaviour = 114;
constexpr int32_t kClassTerrain = 218;
constexpr int32_t kBuiltinTerrainScriptID = 12000;
constexpr uint32_t kHideFlagsBuiltinResource = 63;
constexpr uint32_t kObjectMemoryLabel = 50;

// The report of a file that does not hold together.
void LogInvalidFile(const char* path)
{
    LogErrorMessage(FormatString("Invalid serialized file. File: %s", QuoteForMessage(path).c_str()));
}

template<class T>
T ByteSwapped(T value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// ---- Metadata cursor ----------------------------------------------------------------------------

// Reads inside [begin, end) only; a read past the end marks the cursor failed and yields zeros.
template<bool kSwap>
struct MetadataCursor
{
    const uint8_t* begin;
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;

    size_t Remaining() const { return static_cast<size_t>(end - p); }
    void Fail()
    {
        ok = false;
        p = end;
    }
    template<class T>
    T Read()
    {
        T value{};
        if (Remaining() < sizeof(T))
        {
            Fail();
            return value;
        }
        std::memcpy(&value, p, sizeof(T));
        p += sizeof(T);
        if constexpr (kSwap && sizeof(T) > 1)
            value = ByteSwapped(value);
        return value;
    }
    // A flag byte is 0 or 1; anything else is a damaged byte, not a setting: false, `flag` kept.
    bool ReadFlag(bool& flag)
    {
        const uint8_t byte = Read<uint8_t>();
        if (byte > 1)
            return false;
        flag = byte != 0;
        return true;
    }
    void ReadWords(uint32_t (&words)[4])
    {
        for (uint32_t& word : words)
            word = Read<uint32_t>();
    }
    void Skip(size_t n)
    {
        if (Remaining() < n)
            Fail();
        else
            p += n;
    }
    // To a multiple of 4 counted from the block start.
    void Align4()
    {
        const size_t offset = static_cast<size_t>(p - begin);
        Skip(((offset + 3) & ~size_t(3)) - offset);
    }
    // A zero-ended text. One that runs to the end of the block has lost its zero (or the block
    // its end): the cursor fails and the text is empty (nothing is searched in an exhausted block,
    // whose cursor may be null).
    std::string_view ReadText()
    {
        const uint8_t* zero = Remaining() == 0 ? nullptr : static_cast<const uint8_t*>(std::memchr(p, 0, Remaining()));
        if (zero == nullptr)
        {
            Fail();
            return std::string_view();
        }
        std::string_view text(reinterpret_cast<const char*>(p), static_cast<size_t>(zero - p));
        p = zero + 1;
        return text;
    }
    // A count of entries that each take at least `minimum` bytes of what is left.
    bool CountFits(int32_t count, size_t minimum) const
    {
        return count >= 0 && static_cast<uint64_t>(count) * minimum <= Remaining();
    }
};

const RTTI* TypeForClassID(int32_t classID)
{
    const SerializedClassLookup* classes = GetSerializedClassLookup();
    return classes ? classes->find(classID) : nullptr;
}
}

// ---- Life cycle and opening ---------------------------------------------------------------------

SerializedTypeEntry::SerializedTypeEntry()
    : classID(-1)
    , type(nullptr)
    , scriptIDHash{}
    , typeHash{}
    , stripped(false)
    , compareLayout(true)
    , scriptTypeIndex(-1)
    , compareState(-1)
{
}
SerializedTypeEntry::~SerializedTypeEntry() = default;
SerializedTypeEntry::SerializedTypeEntry(SerializedTypeEntry&&) noexcept = default;
SerializedTypeEntry& SerializedTypeEntry::operator=(SerializedTypeEntry&&) noexcept = default;

SerializedFile::SerializedFile()
    : m_Objects(kMemSerialization)
    , m_ScriptTypes(kMemSerialization)
    , m_ExternalCount(0)
    , m_BasePosition(0)
    , m_AvailableSize(0)
    , m_BigEndian(false)
    , m_LoadedFromMemory(false)
    , m_HasTypeTrees(false)
    , m_Options(0)
    , m_TargetPlatform(-2)
    , m_ObjectLabel(kObjectMemoryLabel)
    , m_Cache(nullptr)
    , m_ResourceImages{}
    , m_RefCount(1)
{
}

SerializedFile::~SerializedFile()
{
    for (ResourceImage* image : m_ResourceImages)
        delete image;
}

SerializedFile* SerializedFile::Create()
{
    return new SerializedFile();
}

void SerializedFile::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int32_t SerializedFile::Open(const char* path, ResourceImage* const images[3], size_t cacheSize, uint32_t options,
                             uint32_t basePosition, int64_t availableSize)
{
    m_OwnedCache.reset(new FileCacherRead(path, cacheSize));
    m_Cache = m_OwnedCache.get();
    return OpenCommon(images, options, basePosition, availableSize);
}

int32_t SerializedFile::Open(CacheReaderBase& cache, ResourceImage* const images[3], uint32_t options,
                             uint32_t basePosition, int64_t availableSize)
{
    m_OwnedCache.reset();
    m_Cache = &cache;
    return OpenCommon(images, options, basePosition, availableSize);
}

int32_t SerializedFile::OpenCommon(ResourceImage* const images[3], uint32_t options, uint32_t basePosition,
                                   int64_t availableSize)
{
    m_BasePosition = basePosition;
    // Never beyond the bytes the stream has.
    const uint64_t length = m_Cache->GetFileLength();
    m_AvailableSize = availableSize < 0 ? length : std::min<uint64_t>(static_cast<uint64_t>(availableSize), length);
    for (int i = 0; i < 3; ++i)
        m_ResourceImages[i] = images ? images[i] : nullptr;
    m_Options = options | kSerializedFileReaderOptions;
    m_BigEndian = (options & kSwapEndianess) != 0;
    return ReadHeader();
}

const char* SerializedFile::GetPath() const
{
    return m_Cache ? m_Cache->GetPathName() : "";
}

// ---- Header -------------------------------------------------------------------------------------

int32_t SerializedFile::ReadHeader()
{
    const uint64_t base = m_BasePosition;
    if (m_AvailableSize < base || m_AvailableSize - base < kHeaderSize)
        return -1;
    uint8_t header[kHeaderSize];
    m_Cache->DirectRead(header, base, kHeaderSize);
    auto word = [&](int offset) {
        return (uint32_t(header[offset]) << 24) | (uint32_t(header[offset + 1]) << 16) |
               (uint32_t(header[offset + 2]) << 8) | uint32_t(header[offset + 3]);
    };
    const uint32_t metadataSize = word(0);
    const uint32_t fileSize = word(4);
    const uint32_t version = word(8);
    uint32_t dataOffset = word(12);
    if (metadataSize == 0xFFFFFFFFu || version == 1)
        return -1;
    if (version > kNewestFormatVersion)
        return 1;

    uint8_t endianness;
    uint64_t metadataStart;
    uint64_t metadataLength;
    uint64_t limit;
    if (version >= 9)
    {
        if (dataOffset > fileSize || base + fileSize > m_AvailableSize || fileSize == 0 || fileSize == 0xFFFFFFFFu)
            return -1;
        // The metadata block must lie inside the file.
        if (uint64_t(kHeaderSize) + metadataSize > fileSize)
            return -1;
        endianness = header[16];
        metadataStart = kHeaderSize;
        metadataLength = metadataSize;
        limit = fileSize;
    }
    else
    {
        if (metadataSize == 0 || metadataSize > fileSize || base + fileSize > m_AvailableSize)
            return -1;
        metadataStart = fileSize - metadataSize;
        m_Cache->DirectRead(&endianness, base + metadataStart, 1);
        metadataStart += 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        limit = fileSize - metadataSize;
    }
    if (endianness > 1)
        return -1;
    m_BigEndian = endianness == 1;
    // Every version lists at least its type and object counts: an empty block is a damaged file.
    if (metadataLength == 0)
    {
        LogInvalidFile(GetPath());
        return -1;
    }
    // Object data that starts inside the header or the metadata is a damaged offset or size.
    if (version >= 9 && metadataStart + metadataLength > dataOffset)
        return -1;

    dynamic_array<uint8_t> block(kMemTempAlloc);
    block.resize_uninitialized(static_cast<size_t>(metadataLength));
    if (metadataLength != 0)
        m_Cache->DirectRead(block.data(), base + metadataStart, static_cast<size_t>(metadataLength));
    const bool ok = m_BigEndian ? ReadMetadata<true>(version, dataOffset, block.data(), block.size(), limit)
                                : ReadMetadata<false>(version, dataOffset, block.data(), block.size(), limit);
    if (!ok)
        return -1;
    RemapLegacyClassIDs();
    return 0;
}

// ---- Metadata -----------------------------------------------------------------------------------

namespace
{
template<bool kSwap>
bool ReadType(SerializedTypeEntry& entry, uint32_t version, bool withTree, MetadataCursor<kSwap>& cursor,
              int32_t& outKey)
{
    int32_t classID = cursor.template Read<int32_t>();
    outKey = classID;
    if (version < 16 && classID < 0)
        classID = -1;
    entry.classID = classID;
    entry.type = TypeForClassID(classID);
    if (version >= 16 && !cursor.ReadFlag(entry.stripped))
        return false;
    if (version >= 17)
        entry.scriptTypeIndex = cursor.template Read<int16_t>();
    if (version >= 13)
    {
        if (classID == -1 || classID == kClassCodeBehaviour)
            cursor.ReadWords(entry.scriptIDHash);
        cursor.ReadWords(entry.typeHash);
    }
    if (!cursor.ok)
        return false;
    if (withTree)
    {
        std::shared_ptr<TypeTree> tree = std::make_shared<TypeTree>(kMemTypeTree);
        if (!tree->Read(cursor.p, cursor.end, static_cast<int>(version), kSwap))
            return false;
        entry.tree = std::move(tree);
    }
    return true;
}

// Minimum stored sizes of the entries, for checking counts before anything is reserved.
size_t MinimumTypeEntrySize(uint32_t version, bool withTree)
{
    size_t size = 4;
    if (version >= 16)
        size += 1;
    if (version >= 17)
        size += 2;
    if (version >= 13)
        size += 16;
    // A stored tree: the blob form's two counts, or one legacy node (two texts and four numbers).
    if (withTree)
        size += TypeTree::IsBlobFormat(static_cast<int>(version)) ? 8 : 18;
    return size;
}

size_t MinimumObjectEntrySize(uint32_t version)
{
    size_t size = (version >= 14 ? 8 : 4) + 12;
    if (version <= 15)
        size += 2;
    if (version <= 10)
        size += 2;
    if (version >= 11 && version <= 16)
        size += 2;
    if (version == 15 || version == 16)
        size += 1;
    return size;
}
}

// What the script extraction of one file has found so far: the offset of "m_Script" in the data of
// each type (-2 not looked for yet, -1 none), and the script references by file and path
// identifier. Each type's tree is walked once, and each object costs one look-up.
struct SerializedFile::ScriptExtraction
{
    std::vector<int64_t> offsets;
    std::unordered_map<uint64_t, int16_t> references;
};

template<bool kSwap>
bool SerializedFile::ReadMetadata(uint32_t version, uint32_t dataOffset, const uint8_t* block, size_t blockSize,
                                  uint64_t limit)
{
    MetadataCursor<kSwap> cursor{block, block, block + blockSize};
    std::string_view engineVersion;
    if (version >= 7)
        engineVersion = cursor.ReadText();
    if (version >= 8)
    {
        m_TargetPlatform = cursor.template Read<int32_t>();
        if (!cursor.ok)
            return false;
        if (m_TargetPlatform != kTargetPlatform)
        {
            LogErrorMessage(
                FormatString("The file can not be loaded because it was created for another build target that is "
                             "not compatible with this platform.\nPlease make sure to build AssetBundles using the "
                             "build target platform that it is used by.\nFile's Build target is: %d\n",
                             m_TargetPlatform));
            return false;
        }
    }
    m_HasTypeTrees = true;
    if (version >= 13 && !cursor.ReadFlag(m_HasTypeTrees))
        return false;

    // Types.
    const int32_t typeCount = cursor.template Read<int32_t>();
    if (!cursor.ok || !cursor.CountFits(typeCount, MinimumTypeEntrySize(version, m_HasTypeTrees)))
        return false;
    m_Types.clear();
    m_Types.resize(static_cast<size_t>(typeCount));
    std::unordered_map<int32_t, uint32_t> keys;
    m_TypesByKey.clear();
    for (int32_t i = 0; i < typeCount; ++i)
    {
        int32_t key;
        if (!ReadType(m_Types[i], version, m_HasTypeTrees, cursor, key))
            return false;
        if (version < 16)
            keys.emplace(key, static_cast<uint32_t>(i));
        const SerializedTypeEntry& read = m_Types[i];
        m_TypesByKey.emplace(TypeKey(read.classID, read.stripped, read.scriptTypeIndex), static_cast<uint32_t>(i));
    }
    if (version >= 7 && version <= 13)
        cursor.Skip(4);

    // Objects.
    const int32_t objectCount = cursor.template Read<int32_t>();
    if (!cursor.ok || !cursor.CountFits(objectCount, MinimumObjectEntrySize(version)))
        return false;
    m_Objects.clear();
    m_ConsecutiveIDs = false;
    m_Objects.reserve(static_cast<size_t>(objectCount));
    std::vector<bool> seen(m_Types.size(), version >= 17);
    ScriptExtraction scripts;
    if (version >= 17)
    {
        // Entries of the current format are an 8-byte identifier on a 4-byte position and three
        // words, with nothing to match against the types: read straight into the table, each
        // checked as the general loop below checks it, stopping at the first that fails.
        m_Objects.resize_uninitialized(static_cast<size_t>(objectCount));
        ObjectEntry* out = m_Objects.data();
        const size_t typeCount = m_Types.size();
        const uint64_t base = m_BasePosition;
        int32_t done = 0;
        bool failed = false;
        bool consecutive = true;
        uint64_t previousID = 0;
        // Entries follow one another without padding once the first is on a 4-byte position: as
        // many as the block holds are read without a bounds check each, and a block too short for
        // all of them fails where the first missing one would start.
        const size_t offset = static_cast<size_t>(cursor.p - cursor.begin);
        const size_t padding = ((offset + 3) & ~size_t(3)) - offset;
        const size_t fit = cursor.Remaining() < padding ? 0 : (cursor.Remaining() - padding) / 20;
        const int32_t present = fit < static_cast<size_t>(objectCount) ? static_cast<int32_t>(fit) : objectCount;
        const uint8_t* entry = cursor.p + (present > 0 ? padding : 0);
        for (; done < present; ++done, entry += 20)
        {
            int64_t pathID;
            uint32_t start;
            uint32_t byteSize;
            uint32_t typeIndex;
            std::memcpy(&pathID, entry, 8);
            std::memcpy(&start, entry + 8, 4);
            std::memcpy(&byteSize, entry + 12, 4);
            std::memcpy(&typeIndex, entry + 16, 4);
            if constexpr (kSwap)
            {
                pathID = ByteSwapped(pathID);
                start = ByteSwapped(start);
                byteSize = ByteSwapped(byteSize);
                typeIndex = ByteSwapped(typeIndex);
            }
            const uint64_t absoluteStart = uint64_t(start) + dataOffset;
            if (typeIndex >= typeCount || absoluteStart > 0xFFFFFFFFu || absoluteStart + byteSize > 0xFFFFFFFFu ||
                absoluteStart + byteSize > limit)
            {
                failed = true;
                break;
            }
            if ((base + absoluteStart) % kObjectAlignment != 0)
            {
                LogInvalidFile(GetPath());
                failed = true;
                break;
            }
            // Look-ups search the table by identifier: it must ascend.
            if (done > 0 && pathID <= static_cast<int64_t>(previousID))
            {
                failed = true;
                break;
            }
            out[done] = ObjectEntry{pathID, static_cast<uint32_t>(absoluteStart), byteSize, typeIndex};
            consecutive &= done == 0 || static_cast<uint64_t>(pathID) == previousID + 1;
            previousID = static_cast<uint64_t>(pathID);
        }
        if (!failed && done < objectCount)
        {
            cursor.Fail();
            failed = true;
        }
        else if (!failed)
        {
            cursor.p = entry;
        }
        if (failed)
        {
            m_Objects.resize_uninitialized(static_cast<size_t>(done));
            return false;
        }
        m_ConsecutiveIDs = consecutive;
    }
    for (int32_t i = 0; i < objectCount && version < 17; ++i)
    {
        int64_t pathID;
        if (version >= 14)
        {
            cursor.Align4();
            pathID = cursor.template Read<int64_t>();
        }
        else
        {
            pathID = cursor.template Read<int32_t>();
        }
        const uint32_t byteStart = cursor.template Read<uint32_t>();
        const uint32_t byteSize = cursor.template Read<uint32_t>();
        uint32_t typeIndex = cursor.template Read<uint32_t>();
        int32_t objectClassID = -1;
        int16_t scriptTypeIndex = -1;
        bool stripped = false;
        if (version <= 15)
            objectClassID = cursor.template Read<int16_t>();
        if (version <= 10)
            cursor.Skip(2);
        if (version >= 11 && version <= 16)
            scriptTypeIndex = cursor.template Read<int16_t>();
        if ((version == 15 || version == 16) && !cursor.ReadFlag(stripped))
            return false;
        if (!cursor.ok)
            return false;

        if (version < 16)
        {
            auto found = keys.find(static_cast<int32_t>(typeIndex));
            typeIndex = found != keys.end() ? found->second : 0;
            if (typeIndex >= m_Types.size())
                return false;
            if (m_Types[typeIndex].classID == -1)
            {
                SetTypeKey(typeIndex, objectClassID, m_Types[typeIndex].stripped, m_Types[typeIndex].scriptTypeIndex);
                m_Types[typeIndex].type = TypeForClassID(objectClassID);
                m_Types[typeIndex].compareLayout = false;
            }
            if (m_Types[typeIndex].classID != objectClassID)
            {
                typeIndex = FindOrAddType(objectClassID, stripped, scriptTypeIndex, static_cast<int32_t>(typeIndex));
                m_Types[typeIndex].compareLayout = false;
            }
        }
        else if (typeIndex >= m_Types.size())
        {
            return false;
        }

        const uint64_t absoluteStart = uint64_t(byteStart) + dataOffset;
        if (version <= 10 && m_Types[typeIndex].classID == kClassCodeBehaviour)
        {
            if (!ExtractScriptType(typeIndex, m_BasePosition + absoluteStart, byteSize, scripts, scriptTypeIndex))
                return false;
        }

        if (version <= 16)
        {
            seen.resize(m_Types.size(), false);
            if (!seen[typeIndex])
            {
                seen[typeIndex] = true;
                SetTypeKey(typeIndex, m_Types[typeIndex].classID, stripped, scriptTypeIndex);
            }
            if (m_Types[typeIndex].stripped != stripped)
            {
                LogInvalidFile(GetPath());
                return false;
            }
            if (m_Types[typeIndex].scriptTypeIndex != scriptTypeIndex)
                typeIndex = FindOrAddType(m_Types[typeIndex].classID, stripped, scriptTypeIndex,
                                          static_cast<int32_t>(typeIndex));
        }

        // The range must fit the limit, and start on an 8-byte absolute position: data placed
        // elsewhere would be read with the wrong alignment padding.
        if (absoluteStart > 0xFFFFFFFFu || absoluteStart + byteSize > 0xFFFFFFFFu || absoluteStart + byteSize > limit)
            return false;
        if ((m_BasePosition + absoluteStart) % kObjectAlignment != 0)
        {
            LogInvalidFile(GetPath());
            return false;
        }
        m_Objects.push_back(ObjectEntry{pathID, static_cast<uint32_t>(absoluteStart), byteSize, typeIndex});
    }
    if (!ObjectTableHoldsTogether(version))
        return false;
    if (version < 17)
        m_ConsecutiveIDs = true;
    m_ConsecutiveIDs = m_ConsecutiveIDs && !m_Objects.empty();
    for (size_t i = 1; i < m_Objects.size() && m_ConsecutiveIDs && version < 17; ++i)
        m_ConsecutiveIDs =
            static_cast<uint64_t>(m_Objects[i].pathID) == static_cast<uint64_t>(m_Objects[i - 1].pathID) + 1;

    // The engine version must match when the layouts cannot be checked field by field.
    if (!m_Objects.empty() && !m_HasTypeTrees && (m_Options & kBuiltinResourceFile) == 0)
    {
        const size_t lineFeed = engineVersion.find('\n');
        const bool match = lineFeed != std::string_view::npos ? engineVersion.substr(lineFeed + 1) == "2"
                                                              : engineVersion == kEngineVersion;
        if (!match)
        {
            const std::string text(engineVersion);
            LogErrorMessage(FormatString("Invalid serialized file version. File: %s. Expected version: 5.5.0p2. Actual "
                                         "version: %s.",
                                         QuoteForMessage(GetPath()).c_str(), CutForMessage(text).c_str()));
            return false;
        }
    }

    if (version >= 11)
    {
        const int32_t scriptCount = cursor.template Read<int32_t>();
        if (!cursor.ok || !cursor.CountFits(scriptCount, version >= 14 ? 12 : 8))
            return false;
        m_ScriptTypes.reserve(m_ScriptTypes.size() + static_cast<size_t>(scriptCount));
        for (int32_t i = 0; i < scriptCount; ++i)
        {
            ScriptTypeReference reference;
            reference.localSerializedFileIndex = cursor.template Read<int32_t>();
            if (version >= 14)
            {
                cursor.Align4();
                reference.localIdentifierInFile = cursor.template Read<int64_t>();
            }
            else
            {
                reference.localIdentifierInFile = cursor.template Read<int32_t>();
            }
            m_ScriptTypes.push_back(reference);
        }
    }

    const int32_t externalCount = cursor.template Read<int32_t>();
    if (!cursor.ok || !cursor.CountFits(externalCount, version >= 5 ? 21 : 1))
        return false;
    for (int32_t i = 0; i < externalCount; ++i)
    {
        ExternalReference& external = AppendExternal();
        if (version >= 6)
            cursor.ReadText();
        if (version >= 5)
        {
            cursor.ReadWords(external.guid.data);
            external.type = cursor.template Read<int32_t>();
        }
        const std::string_view path = cursor.ReadText();
        external.path = EngineString(std::string(path));
    }
    if (version >= 5)
        cursor.ReadText();
    // The block holds exactly its tables: bytes left over mean a count or a size that lost some.
    if (!cursor.ok || cursor.Remaining() != 0)
        return false;
    return ReferencesHoldTogether();
}

// Identifiers ascend (look-ups search the table), and no two objects share a byte of data.
bool SerializedFile::ObjectTableHoldsTogether(uint32_t version) const
{
    const size_t count = m_Objects.size();
    const ObjectEntry* objects = m_Objects.data();
    bool inDataOrder = true;
    for (size_t i = 1; i < count; ++i)
    {
        // The current format's loop has checked the order already.
        if (version < 17 && objects[i].pathID <= objects[i - 1].pathID)
            return false;
        inDataOrder =
            inDataOrder && uint64_t(objects[i - 1].byteStart) + objects[i - 1].byteSize <= objects[i].byteStart;
    }
    if (inDataOrder)
        return true;
    // Data stored in another order than the identifiers: sorted by start, each must end before
    // the next begins.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    ranges.reserve(count);
    for (size_t i = 0; i < count; ++i)
        ranges.emplace_back(objects[i].byteStart, objects[i].byteSize);
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < count; ++i)
        if (uint64_t(ranges[i - 1].first) + ranges[i - 1].second > ranges[i].first)
            return false;
    return true;
}

// Every script type index names an entry of the script type table (or is -1, none), and every
// script type names this file (0) or one of its externals.
bool SerializedFile::ReferencesHoldTogether() const
{
    for (const SerializedTypeEntry& type : m_Types)
        if (type.scriptTypeIndex < -1 ||
            (type.scriptTypeIndex >= 0 && size_t(type.scriptTypeIndex) >= m_ScriptTypes.size()))
            return false;
    for (const ScriptTypeReference& script : m_ScriptTypes)
        if (script.localSerializedFileIndex < 0 || size_t(script.localSerializedFileIndex) > m_ExternalCount)
            return false;
    return true;
}

template bool SerializedFile::ReadMetadata<false>(uint32_t, uint32_t, const uint8_t*, size_t, uint64_t);
template bool SerializedFile::ReadMetadata<true>(uint32_t, uint32_t, const uint8_t*, size_t, uint64_t);

// Old files keep the script of a script behaviour only in its data: the "m_Script" reference.
bool SerializedFile::ExtractScriptType(uint32_t typeIndex, uint64_t objectStart, uint64_t objectSize,
                                       ScriptExtraction& known, int16_t& outIndex)
{
    if (known.offsets.size() <= typeIndex)
        known.offsets.resize(m_Types.size(), -2);
    int64_t& cached = known.offsets[typeIndex];
    if (cached == -2)
    {
        const SerializedTypeEntry& entry = m_Types[typeIndex];
        const TypeTreeIterator root = entry.tree ? entry.tree->Root() : TypeTreeIterator();
        cached = -1;
        uint64_t offset = 0;
        for (TypeTreeIterator field = root.IsNull() ? TypeTreeIterator() : root.Children(); !field.IsNull();
             field = field.Next())
        {
            if (std::strcmp(field.Name(), "m_Script") == 0)
            {
                cached = static_cast<int64_t>(offset);
                break;
            }
            const int32_t size = field.GetNode().m_ByteSize;
            if (size < 0)
                break;
            offset += static_cast<uint64_t>(size);
            if (field.GetNode().m_MetaFlag & kAlignBytesFlag)
                offset = (offset + 3) & ~uint64_t(3);
        }
    }
    const uint64_t offset = static_cast<uint64_t>(cached);
    if (cached < 0 || offset + 8 > objectSize || objectStart + offset + 8 > m_AvailableSize)
    {
        LogErrorMessage("Script extraction failure");
        return false;
    }
    uint8_t bytes[8];
    m_Cache->DirectRead(bytes, static_cast<size_t>(objectStart + offset), 8);
    int32_t fileID;
    int32_t pathID;
    std::memcpy(&fileID, bytes, 4);
    std::memcpy(&pathID, bytes + 4, 4);
    if (m_BigEndian)
    {
        fileID = ByteSwapped(fileID);
        pathID = ByteSwapped(pathID);
    }
    // The table holds only references this search added (old files list no script types).
    const uint64_t key = (uint64_t(uint32_t(fileID)) << 32) | uint32_t(pathID);
    const auto found = known.references.find(key);
    if (found != known.references.end())
    {
        outIndex = found->second;
        return true;
    }
    if (m_ScriptTypes.size() >= 0x7FFF)
        return false;
    m_ScriptTypes.push_back(ScriptTypeReference{fileID, pathID});
    outIndex = static_cast<int16_t>(m_ScriptTypes.size() - 1);
    known.references.emplace(key, outIndex);
    return true;
}

// ---- Types and legacy class remapping -----------------------------------------------------------

uint64_t SerializedFile::TypeKey(int32_t classID, bool stripped, int16_t scriptTypeIndex)
{
    return (uint64_t(uint32_t(classID)) << 32) | (uint64_t(uint16_t(scriptTypeIndex)) << 1) | (stripped ? 1u : 0u);
}

void SerializedFile::SetTypeKey(uint32_t index, int32_t classID, bool stripped, int16_t scriptTypeIndex)
{
    SerializedTypeEntry& entry = m_Types[index];
    m_TypesByKey.erase({TypeKey(entry.classID, entry.stripped, entry.scriptTypeIndex), index});
    entry.classID = classID;
    entry.stripped = stripped;
    entry.scriptTypeIndex = scriptTypeIndex;
    m_TypesByKey.emplace(TypeKey(classID, stripped, scriptTypeIndex), index);
}

uint32_t SerializedFile::FindOrAddType(int32_t classID, bool stripped, int16_t scriptTypeIndex, int32_t sourceIndex)
{
    if (sourceIndex < 0 || m_Types[sourceIndex].classID == classID)
    {
        const uint64_t key = TypeKey(classID, stripped, scriptTypeIndex);
        const auto first = m_TypesByKey.lower_bound({key, 0u});
        if (first != m_TypesByKey.end() && first->first == key)
            return first->second;
    }
    SerializedTypeEntry added;
    added.classID = classID;
    added.type = TypeForClassID(classID);
    added.stripped = stripped;
    added.scriptTypeIndex = scriptTypeIndex;
    m_Types.push_back(std::move(added));
    const uint32_t index = static_cast<uint32_t>(m_Types.size() - 1);
    m_TypesByKey.emplace(TypeKey(classID, stripped, scriptTypeIndex), index);
    if (sourceIndex >= 0)
    {
        const SerializedTypeEntry& source = m_Types[sourceIndex];
        SerializedTypeEntry& entry = m_Types[index];
        if (std::memcmp(source.typeHash, entry.typeHash, sizeof(entry.typeHash)) == 0)
            return index;
        // Shared, not copied: a file may split one stored type into an entry per object.
        entry.tree = source.tree;
        std::memcpy(entry.typeHash, source.typeHash, sizeof(entry.typeHash));
    }
    return index;
}

void SerializedFile::RemapLegacyClassIDs()
{
    // The new class depends on the type entry alone: found once per type, and the objects are
    // gone through only when some type has one.
    std::vector<int32_t> newClasses(m_Types.size(), -1);
    bool any = false;
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const SerializedTypeEntry& type = m_Types[i];
        int32_t newClass = -1;
        switch (type.classID)
        {
            case 241: newClass = 240; break;
            case 243: newClass = 273; break;
            case 245: newClass = 272; break;
            case 1012: newClass = 1011; break;
            case kClassCodeBehaviour:
            {
                const int16_t scriptIndex = type.scriptTypeIndex;
                if (scriptIndex < 0 || static_cast<size_t>(scriptIndex) >= m_ScriptTypes.size())
                    break;
                const ScriptTypeReference& script = m_ScriptTypes[scriptIndex];
                if (script.localSerializedFileIndex < 1 ||
                    static_cast<size_t>(script.localSerializedFileIndex) > m_ExternalCount ||
                    script.localIdentifierInFile != kBuiltinTerrainScriptID)
                    break;
                const ExternalReference& external = GetExternal(script.localSerializedFileIndex - 1);
                static const GUID kBuiltinResources = {{0, 0, 14, 0}};
                if (external.guid == kBuiltinResources ||
                    std::strcmp(external.path.c_str(), "library/quellin default resources") == 0)
                    newClass = kClassTerrain;
                break;
            }
            default: break;
        }
        newClasses[i] = newClass;
        any = any || newClass >= 0;
    }
    if (!any)
        return;
    for (ObjectEntry& object : m_Objects)
    {
        const int32_t newClass = newClasses[object.typeIndex];
        if (newClass >= 0)
        {
            const bool stripped = m_Types[object.typeIndex].stripped;
            object.typeIndex = FindOrAddType(newClass, stripped, -1, static_cast<int32_t>(object.typeIndex));
        }
    }
}

// ---- Queries ------------------------------------------------------------------------------------

const ObjectEntry* SerializedFile::SearchObject(int64_t pathID) const
{
    const ObjectEntry* begin = m_Objects.data();
    const size_t count = m_Objects.size();
    // Loads ask for the objects of a file in table order, several times each: the entry found
    // last, or the one after it, is tried before a search of the whole table.
    const size_t hint = m_SearchHint.load(std::memory_order_relaxed);
    for (size_t near = hint; near < count && near <= hint + 1; ++near)
        if (begin[near].pathID == pathID)
        {
            m_SearchHint.store(static_cast<uint32_t>(near), std::memory_order_relaxed);
            return &begin[near];
        }
    const ObjectEntry* end = begin + count;
    const ObjectEntry* found =
        std::lower_bound(begin, end, pathID, [](const ObjectEntry& e, int64_t id) { return e.pathID < id; });
    if (found == end || found->pathID != pathID)
        return nullptr;
    m_SearchHint.store(static_cast<uint32_t>(found - begin), std::memory_order_relaxed);
    return found;
}

const RTTI* SerializedFile::GetTypeOfObject(int64_t pathID) const
{
    const ObjectEntry* object = FindObject(pathID);
    return object ? m_Types[object->typeIndex].type : nullptr;
}

bool SerializedFile::GetObjectInfo(int64_t pathID, int32_t& outClassID, ScriptTypeReference& outScript,
                                   int32_t& outLabel) const
{
    const ObjectEntry* object = FindObject(pathID);
    if (!object)
        return false;
    const SerializedTypeEntry& type = m_Types[object->typeIndex];
    outClassID = type.classID;
    outScript = ScriptTypeReference{-1, 0};
    if (type.scriptTypeIndex >= 0 && static_cast<size_t>(type.scriptTypeIndex) < m_ScriptTypes.size())
        outScript = m_ScriptTypes[type.scriptTypeIndex];
    outLabel = m_ObjectLabel;
    return true;
}

int64_t SerializedFile::GetHighestLocalID() const
{
    return m_Objects.empty() ? 0 : m_Objects.back().pathID;
}

void SerializedFile::GetAllLocalIDs(dynamic_array<int64_t>& out) const
{
    for (const ObjectEntry& object : m_Objects)
    {
        const RTTI* type = TypeForClassID(m_Types[object.typeIndex].classID);
        if (type && GetSerializedClassLookup()->canProduce(type))
            out.push_back(object.pathID);
    }
}

ExternalReference& SerializedFile::AppendExternal()
{
    if (m_ExternalCount == m_ExternalBlocks.size() * kExternalBlockSize)
        m_ExternalBlocks.emplace_back(new ExternalReference[kExternalBlockSize]);
    ExternalReference& slot =
        m_ExternalBlocks[m_ExternalCount / kExternalBlockSize][m_ExternalCount % kExternalBlockSize];
    ++m_ExternalCount;
    return slot;
}

void SerializedFile::AddExternal(const ExternalReference& reference)
{
    AppendExternal() = reference;
}

const ExternalReference& SerializedFile::GetExternal(size_t index) const
{
    return m_ExternalBlocks[index / kExternalBlockSize][index % kExternalBlockSize];
}

// ---- Reading objects ----------------------------------------------------------------------------

uint32_t SerializedFile::GetFailedReads() const
{
    // The file's own cache is asked directly (no virtual call): it is asked twice per object.
    return m_OwnedCache ? m_OwnedCache->GetFailedReadCount() : m_Cache->GetFailedReadCount();
}

bool SerializedFile::ReadObject(int64_t pathID, int32_t readMode, bool makePersistent, const TypeTree** outTree,
                                bool* outReadWithTypeTree, SerializedReadTarget& object)
{
    if (outReadWithTypeTree)
        *outReadWithTypeTree = false;
    const ObjectEntry* entry = FindObject(pathID);
    if (!entry)
        return false;
    const uint32_t failedBefore = GetFailedReads();
    SerializedTypeEntry& type = m_Types[entry->typeIndex];
    if (m_HasTypeTrees && type.compareLayout && type.compareState == -1)
    {
        if (type.tree && !type.tree->Root().IsNull())
        {
            TypeTree running(kMemTempAlloc);
            object.GenerateTypeTree(running, m_Options | kBuildingTypeTreeForComparison);
            type.compareState = IsEqual(running.Root(), type.tree->Root()) ? 0 : 1;
        }
        else
        {
            type.compareState = 1;
        }
    }

    uint32_t flags = m_Options | kReadWriteFromSerializedFile;
    if (m_BigEndian)
        flags |= kSwapEndianess;
    if (readMode == 1)
        flags |= kLoadedByPersistentManager;
    object.SetIsPersistent(makePersistent);

    const size_t start = size_t(m_BasePosition) + entry->byteStart;
    const size_t size = entry->byteSize;
    const MemLabelIdentifier label = object.GetMemoryLabel();
    size_t read;
    bool withTree = false;
    bool complete = false;
    if (type.tree && type.compareState != 0)
    {
        object.ResetToDefaults();
        TypeTreeReadTransfer transfer;
        if (transfer.SetupRead(*m_Cache, type.tree->Root(), start, size, flags, label))
        {
            object.VirtualRedirectTransfer(transfer);
            complete = !transfer.IsOutOfBounds();
        }
        read = transfer.End() - start;
        withTree = true;
    }
    else if (m_BigEndian)
    {
        BinaryReadTransfer<true> transfer;
        if (transfer.SetupRead(*m_Cache, start, size, flags, label))
        {
            object.VirtualRedirectTransfer(transfer);
            complete = !transfer.GetCachedReader().IsOutOfBounds();
        }
        read = transfer.End() - start;
    }
    else
    {
        BinaryReadTransfer<false> transfer;
        if (transfer.SetupRead(*m_Cache, start, size, flags, label))
        {
            for (int i = 0; i < 3; ++i)
                transfer.GetCachedReader().SetResourceImage(i, m_ResourceImages[i]);
            object.VirtualRedirectTransfer(transfer);
            complete = !transfer.GetCachedReader().IsOutOfBounds();
        }
        read = transfer.End() - start;
    }
    if (withTree ? read > size : read != size)
        ReportLayoutMismatch(object, type.classID, read, size);
    if (outReadWithTypeTree)
        *outReadWithTypeTree = withTree;
    if (outTree)
        *outTree = type.tree.get();
    if (m_Options & kBuiltinResourceFile)
        object.SetHideFlags(kHideFlagsBuiltinResource);
    return complete && GetFailedReads() == failedBefore;
}

void SerializedFile::ReportLayoutMismatch(SerializedReadTarget& object, int32_t classID, size_t read, size_t expected)
{
    if (classID == kClassCodeBehaviour)
    {
        EngineString name;
        std::string script = "script unknown or not yet loaded";
        if (object.GetScriptName(name))
            script = FormatString("probably %s?", name.c_str());
        LogErrorMessage(
            FormatString("A script behaviour (%s) has a different serialization layout when loading. (Read %d "
                         "bytes but expected %d bytes)\nDid you #ifdef QUELLIN_EDITOR a section of your "
                         "serialized properties in any of your scripts?",
                         script.c_str(), static_cast<int>(read), static_cast<int>(expected)));
        return;
    }
    const RTTI* type = TypeForClassID(classID);
    const char* name = type ? GetSerializedClassLookup()->className(type) : object.GetClassName();
    LogErrorMessage(
        FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)", name,
                     static_cast<int>(read), static_cast<int>(expected)));
}

// ---- Built-in conversions -----------------------------------------------------------------------

namespace
{
template<class Stored, class Running>
void ConvertScalar(void* data, TypeTreeReadTransfer& transfer)
{
    Stored stored{};
    transfer.TransferBasicData(stored);
    const Running value = static_cast<Running>(stored);
    std::memcpy(data, &value, sizeof(Running));
}

// Integers: the stored value widened by its own signedness ("bool" is unsigned), then truncated.
template<class Stored, class Running>
void ConvertInteger(void* data, TypeTreeReadTransfer& transfer)
{
    Stored stored{};
    transfer.TransferBasicData(stored);
    if constexpr (std::is_same_v<Running, bool>)
    {
        const uint8_t value = stored != 0 ? 1 : 0;
        std::memcpy(data, &value, 1);
    }
    else
    {
        typedef std::conditional_t<std::is_signed_v<Stored>, int64_t, uint64_t> Wide;
        const Running value = static_cast<Running>(static_cast<Wide>(stored));
        std::memcpy(data, &value, sizeof(Running));
    }
}

// "bool" to "bool" copies the stored byte.
void ConvertBoolToBool(void* data, TypeTreeReadTransfer& transfer)
{
    uint8_t stored = 0;
    transfer.TransferBasicData(stored);
    std::memcpy(data, &stored, 1);
}

template<class Stored>
void ConvertClassIDToType(void* data, TypeTreeReadTransfer& transfer)
{
    Stored stored{};
    transfer.TransferBasicData(stored);
    const RTTI* type = nullptr;
    if (stored != static_cast<Stored>(~Stored(0)))
    {
        const int32_t classID = static_cast<int32_t>(stored);
        const SerializedClassLookup* classes = GetSerializedClassLookup();
        if (classes)
        {
            type = classes->find(classID);
            if (!type)
                type = classes->findUnregistered(classID);
        }
    }
    std::memcpy(data, &type, sizeof(type));
}

template<class Stored>
void RegisterFromStored(const char* storedName, bool storedIsBool)
{
    RegisterConverter(storedName, "UInt64", &ConvertInteger<Stored, uint64_t>);
    RegisterConverter(storedName, "SInt64", &ConvertInteger<Stored, int64_t>);
    RegisterConverter(storedName, "int", &ConvertInteger<Stored, int32_t>);
    RegisterConverter(storedName, "unsigned int", &ConvertInteger<Stored, uint32_t>);
    RegisterConverter(storedName, "UInt16", &ConvertInteger<Stored, uint16_t>);
    RegisterConverter(storedName, "SInt16", &ConvertInteger<Stored, int16_t>);
    RegisterConverter(storedName, "UInt8", &ConvertInteger<Stored, uint8_t>);
    RegisterConverter(storedName, "SInt8", &ConvertInteger<Stored, int8_t>);
    RegisterConverter(storedName, "bool", storedIsBool ? &ConvertBoolToBool : &ConvertInteger<Stored, bool>);
}
}

void RegisterBuiltinTypeConverters()
{
    RegisterConverter("float", "double", &ConvertScalar<float, double>);
    RegisterConverter("double", "float", &ConvertScalar<double, float>);
    RegisterConverter("int", "float", &ConvertScalar<int32_t, float>);

    RegisterFromStored<uint64_t>("UInt64", false);
    RegisterFromStored<int32_t>("int", false);
    RegisterFromStored<uint32_t>("unsigned int", false);
    RegisterFromStored<uint16_t>("UInt16", false);
    RegisterFromStored<int16_t>("SInt16", false);
    RegisterFromStored<uint8_t>("UInt8", false);
    RegisterFromStored<int8_t>("SInt8", false);
    RegisterFromStored<uint8_t>("bool", true);

    RegisterConverter("SInt16", "Type*", &ConvertClassIDToType<int16_t>);
    RegisterConverter("UInt16", "Type*", &ConvertClassIDToType<uint16_t>);
    RegisterConverter("int", "Type*", &ConvertClassIDToType<int32_t>);
    RegisterConverter("unsigned int", "Type*", &ConvertClassIDToType<uint32_t>);
}
