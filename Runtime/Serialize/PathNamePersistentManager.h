#pragma once
// PathNamePersistentManager: the persistent manager that names files by path. It gives every path
// an index (letters compared without regard to case), opens files through SerializedFile on first
// use, keeps each file's external table as two maps and hands out the instance identifiers of
// (path index, local identifier) pairs.
//
//     int32_t id = manager.InstanceIDForPathAndLocalID("level0", 5);   // 2, 4, 6, ... on first use
//     int32_t path; int64_t local;
//     manager.InstanceIDToFileAndLocalID(id, path, local);             // (index of "level0", 5)
//
// Reading objects out of the files (LoadObject, LoadObjectLocked) is left to a derived loader.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Serialize/PersistentManager.h"

class SerializedFile;
struct RTTI;

class PathNamePersistentManager : public PersistentManager
{
public:
    struct FileEntry
    {
        SerializedFile* file = nullptr;
        int64_t highestLocalID = 0;
        std::vector<int64_t>* destroyed = nullptr;   // created on first use
        int32_t openResult = 0;                      // 0 read, 1 format too new, -1 failure
    };

    explicit PathNamePersistentManager(int32_t openOption = 2);
    ~PathNamePersistentManager() override;

    void Lock() { m_Lock.Lock(); }
    void Unlock() { m_Lock.Unlock(); }

    // Paths.
    // The index of the path; -1 when unknown and create is false.
    int32_t InsertPathName(const char* path, bool create);
    int32_t InsertPathName(const std::string& path, bool create) { return InsertPathName(path.c_str(), create); }
    // The path as first inserted; empty for an unknown index.
    std::string PathIndexToPath(int32_t index);
    // An empty replacement removes the path's entry. No lock.
    void SetPathRemap(const std::string& path, const std::string& replacement);

    // Files.
    // Opens the file of a known index when needed (caller holds the lock); the reference is valid
    // until the next path is inserted; the entry's file stays null when it cannot be opened.
    FileEntry& OpenSerializedFile(int32_t pathIndex);
    // No lock.
    SerializedFile* GetSerializedFile(const char* path);
    bool IsFileOpen(const char* path);
    // Registers a file under a virtual path (a file inside an archive, a memory file); false when
    // the path already has an open file or the file cannot be opened.
    bool LoadExternalStream(const char* path, const char* filePath, uint32_t options, uint32_t basePosition = 0,
                            int64_t availableSize = -1);
    void UnloadStream(const char* path, bool freeDestroyed);
    bool IsStreamLoaded(const char* path);
    // Closes every open file that is neither a stream nor holds destroyed objects.
    void UnloadUnusedFiles();
    // The message for a file that failed to open; empty when it opened.
    std::string GetLoadError(const char* path);

    // Identifiers.
    int32_t FileAndLocalIDToInstanceID(int32_t pathIndex, int64_t localID);
    bool InstanceIDToFileAndLocalID(int32_t instanceID, int32_t& outPathIndex, int64_t& outLocalID);
    bool InstanceIDToFileAndLocalIDLocked(int32_t instanceID, int32_t& outPathIndex, int64_t& outLocalID);
    int32_t InstanceIDForPathAndLocalID(const char* path, int64_t localIdentifier) override;
    void LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID, int32_t& outInstanceID) override;
    void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& outFileID, int64_t& outPathID) override;
    SerializedFile* GetSerializedFileOfObject(int32_t pathIndex, int64_t localID);
    const RTTI* GetObjectType(int32_t instanceID);
    const RTTI* GetTypeFromPathAndLocalID(const char* path, int64_t localID);
    bool InstanceIDExistsOnDisk(int32_t instanceID) override;
    void ForgetObject(int32_t instanceID, int32_t mode) override;
    Object* FindLoadedObjectLocked(int32_t instanceID) override;
    // Drops every identifier of the path's file; false for an unknown path.
    bool RemoveFileMappings(const char* path);

    // The file whose object is being read or written; -1 none.
    void SetActiveReadFile(int32_t pathIndex) { m_ActiveReadFile = pathIndex; }
    void SetActiveWriteFile(int32_t pathIndex) { m_ActiveWriteFile = pathIndex; }
    // Objects of the file get the identifiers first + 2 x local identifier, up to last.
    void SetFastRange(int32_t pathIndex, int32_t first, int32_t last);

    // The file identifier under which the file of fromIndex refers to toIndex; -1 none.
    int32_t GlobalToLocalFileID(int32_t fromIndex, int32_t toIndex);

    static const size_t kCacheSize = 7168;

protected:
    void PostLoadStream(int32_t pathIndex);
    void CloseFile(int32_t pathIndex, bool freeDestroyed);
    bool IsStreamPath(const std::string& path);
    bool IsDestroyed(const FileEntry& entry, int64_t localID) const;

    std::vector<FileEntry> m_Files;
    std::vector<std::map<int32_t, int32_t>> m_GlobalToLocal;
    std::vector<std::map<int32_t, int32_t>> m_LocalToGlobal;

    std::map<std::pair<int32_t, int64_t>, int32_t> m_IdentifierMap;
    std::map<int32_t, std::pair<int32_t, int64_t>> m_InstanceMap;
    int32_t m_Counter = 0;
    int32_t m_FastFirst = 0;
    int32_t m_FastLast = -1;
    int32_t m_FastPathIndex = -1;

    std::map<std::string, std::string> m_PathRemap;
    int32_t m_OpenOption;
    int32_t m_ActiveReadFile = -1;
    int32_t m_ActiveWriteFile = -1;

    std::set<std::string> m_Streams;

    std::map<std::string, int32_t> m_PathIndexMap;   // lower-cased path -> index
    std::vector<std::string> m_Paths;

    Mutex m_Lock;
    Mutex m_IntegrationLock;
    Mutex m_StreamsLock;
};
