#pragma once
// SerializedFileWriter: writes serialized files (header, metadata, object data) for tests and
// tools; the player never links it. The same input always gives the same bytes.
//
//     SerializedFileWriter writer;                    // format 17, little-endian, no type trees
//     int64_t id = writer.AddObject(*ship);           // bytes by the binary write; path ids 1, 2, ...
//     writer.AddRawObject(0, 1, bytes.data(), bytes.size());
//     writer.AddExternal("sharedassets0.assets", guid, 0);
//     dynamic_array<uint8_t> file(kMemTempAlloc);
//     writer.Write(file);
//
// Object data starts at an 8-byte-aligned data offset and every object on an 8-byte-aligned
// absolute position (zero padding between). Format versions 8 to 17; before 13 every type
// carries a type tree. Before 16, objects name their type by class identifier, so one type
// entry is written per class (the first object's tree).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/GUID.h"

class Object;
class TypeTree;

class SerializedFileWriter
{
public:
    struct Settings
    {
        int formatVersion = 17;
        bool bigEndian = false;
        bool typeTrees = false;
        int32_t targetPlatform = 9;
        std::string engineVersion = "5.5.0p2";
    };

    SerializedFileWriter();
    explicit SerializedFileWriter(const Settings& settings);
    ~SerializedFileWriter();

    Settings& GetSettings() { return m_Settings; }

    // pathID 0: the next free one (one above the largest so far). Bytes are taken as given (in
    // the file's byte order); `tree` is copied. Returns the path identifier.
    int64_t AddRawObject(int64_t pathID, int32_t classID, const void* bytes, size_t size,
                         const TypeTree* tree = nullptr, int16_t scriptTypeIndex = -1, bool stripped = false);
    // The object's binary write (native byte order: little-endian files only), with its
    // generated type tree when the file has type trees.
    int64_t AddObject(Object& object, int64_t pathID = 0, int16_t scriptTypeIndex = -1, bool stripped = false);
    // Returns the script type index.
    int16_t AddScriptType(int32_t localSerializedFileIndex, int64_t localIdentifierInFile);
    void AddExternal(const char* path, const GUID& guid, int32_t type);

    // False (with an error logged) for input the format cannot hold: a version outside 8-17,
    // a missing tree where one is needed, duplicate path identifiers, more than 4 GB.
    bool Write(dynamic_array<uint8_t>& out) const;
    bool WriteToFile(const char* path) const;

private:
    struct Entry
    {
        int64_t pathID;
        int32_t classID;
        int16_t scriptTypeIndex;
        bool stripped;
        std::vector<uint8_t> bytes;
        std::shared_ptr<TypeTree> tree;
    };
    struct Script
    {
        int32_t fileIndex;
        int64_t identifier;
    };
    struct External
    {
        std::string path;
        GUID guid;
        int32_t type;
    };

    Settings m_Settings;
    std::vector<Entry> m_Entries;
    std::vector<Script> m_Scripts;
    std::vector<External> m_Externals;
    int64_t m_NextPathID = 1;
};
