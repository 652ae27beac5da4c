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
// Loading is two phases. Reading produces an object and reads its data (any thread, under the
// manager lock); the object then waits, unregistered, in the load queue. Integration registers it
// and runs AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile) on the main thread, in the order of its kind
// (LoadedObjectLists).
//
//     CreatePersistentManager();                                        // at start-up
//     GetPathNamePersistentManager()->LoadFileForStartup("globalgamemanagers");
//     Object* ship = GetPersistentManager().LoadObject(id);             // reads and integrates
//     CleanupPersistentManager();                                       // at shut-down
//
// Locks, always taken in this order: the manager lock (paths, files, identifiers, every read),
// the integration lock (the load queue), the object model's object-creation lock. The streams
// lock is taken last and alone.
//
// The scripting bridge fills PersistentManagerScriptingHooks; without it no object is a script
// behaviour or a script and no thread attachment is touched.

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/Core/Containers/Int64KeyIndex.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"

class LoadedObjectLists;
class SerializedFile;
struct RTTI;

// What the scripting bridge answers for the loader; any entry may be null.
struct PersistentManagerScriptingHooks
{
    // True for a script behaviour (class 114 or a subclass) and for a script (CodeScript).
    bool (*isCodeBehaviour)(Object* object);
    bool (*isCodeScript)(Object* object);
    // Before its data is read: sets the behaviour's script identifier and prepares its script
    // instance for reading with the script's class (`script` null: without a class).
    void (*prepareBehaviourForRead)(Object* behaviour, int32_t scriptInstanceID, Object* script);
    // Clears the calling thread's scripting attachment record around after-load calls.
    void* (*clearThreadAttachment)();
    void (*restoreThreadAttachment)(void* saved);
    // Attaches the calling (reading) thread to the script runtime while it reads objects, whose
    // script fields live in managed memory; the bridge ignores threads already attached.
    void* (*attachReadingThread)();
    void (*detachReadingThread)(void* token);
    // True for the class of a script (CodeScript or a subclass), as a file stores it.
    bool (*isCodeScriptType)(const RTTI* type);
};

class PathNamePersistentManager : public PersistentManager
{
public:
    struct FileEntry
    {
        SerializedFile* file = nullptr;
        int64_t highestLocalID = 0;
        std::vector<int64_t>* destroyed = nullptr; // created on first use
        int32_t openResult = 0;                    // 0 read, 1 format too new, -1 failure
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
    // The file read for a path (letters compared without regard to case); an empty replacement
    // removes the path's entry. No lock.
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
    // How many objects of the file were left out of a load so far because their data could not be
    // read (a damaged file), counted each time one is asked for; a load compares the count before
    // and after it reads.
    int32_t GetLeftOutCount(const char* path);
    // Opens the file when needed; the message when its format is newer than this player reads,
    // else empty (a missing or damaged file is not a version question).
    std::string CheckFileVersion(const char* path);
    // Local identifiers of the file's producible, not destroyed objects (appended).
    void ListObjectsInFile(const char* path, dynamic_array<int64_t>& out);
    int64_t FindObjectOutsideRange(const char* path, int64_t first, int64_t last) override;
    void ListObjectsAndTypesOfFile(const char* path, dynamic_array<int64_t>& outLocalIDs,
                                   dynamic_array<const RTTI*>& outTypes);

    // Identifiers.
    int32_t FileAndLocalIDToInstanceID(int32_t pathIndex, int64_t localID);
    bool InstanceIDToFileAndLocalID(int32_t instanceID, int32_t& outPathIndex, int64_t& outLocalID);
    bool InstanceIDToFileAndLocalIDLocked(int32_t instanceID, int32_t& outPathIndex, int64_t& outLocalID);
    int32_t InstanceIDForPathAndLocalID(const char* path, int64_t localIdentifier) override;
    void LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID, int32_t& outInstanceID) override;
    // Knows the class and the queued object of the objects of a ranked range that its block
    // queued before reading.
    int32_t LocalIdentifierToInstanceIDAndType(int32_t fileID, int64_t pathID, uint32_t& outTypeIndexPlusOne,
                                               Object*& outQueued) override;
    // The same relative to any file (not only the one being read); caller holds the lock.
    int32_t LocalIdentifierToInstanceIDOfFile(int32_t fromIndex, int32_t fileID, int64_t pathID);
    void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& outFileID, int64_t& outPathID) override;
    SerializedFile* GetSerializedFileOfObject(int32_t pathIndex, int64_t localID);
    const RTTI* GetObjectType(int32_t instanceID);
    const RTTI* GetTypeFromPathAndLocalID(const char* path, int64_t localID);
    bool InstanceIDExistsOnDisk(int32_t instanceID) override;
    void ForgetObject(int32_t instanceID, int32_t mode) override;
    // The registered object, else a queued object whose data has been read.
    Object* FindLoadedObjectLocked(int32_t instanceID) override;
    // Drops every identifier of the path's file; false for an unknown path.
    bool RemoveFileMappings(const char* path);

    // The file whose object is being read or written; -1 none.
    void SetActiveReadFile(int32_t pathIndex) { m_ActiveReadFile = pathIndex; }
    void SetActiveWriteFile(int32_t pathIndex) { m_ActiveWriteFile = pathIndex; }
    // Objects of the file get the identifiers first + 2 x local identifier, up to last.
    void SetFastRange(int32_t pathIndex, int32_t first, int32_t last);
    // The same numbered by rank: the i-th of the sorted, distinct local identifiers gets
    // first + 2 x i; other local identifiers of the file use the maps.
    void SetRankedRange(int32_t pathIndex, int32_t first, std::vector<int64_t> sortedLocalIDs);

    // The file identifier under which the file of fromIndex refers to toIndex; -1 none.
    int32_t GlobalToLocalFileID(int32_t fromIndex, int32_t toIndex);

    static const size_t kCacheSize = 7168;
    // A ranked range at least this large gets a hash index of its ranks.
    static const size_t kIndexedRankCount = 1024;

    // ---- Loading ----
    struct QueueEntry
    {
        int32_t instanceID = 0;
        Object* object = nullptr; // produced, not registered before integration
        bool completed = false;   // its data has been read
        bool loadStarted = false; // a read has begun or been asked for
        // Its read failed: the object is never integrated, but stays allocated while the objects
        // read with it may hold its address (a game object's component list); integration
        // takes it out of them and frees it.
        bool failed = false;
    };
    // Flags of ReadObjectsForPreload. kPreloadContiguousRange: the objects get one block of fresh
    // identifiers (first + 2 x local identifier, or by rank when the identifiers are too large or
    // scattered for that) and are read without the persistent mark, as a scene's objects are.
    enum
    {
        kPreloadContiguousRange = 1
    };

    // A dereference that misses: integrates the object when it waits read in the queue, else
    // reads it (and what it references) and integrates everything waiting. Main thread.
    //
    // A dereference during a read is refused ("Recursive Serialization is not supported"), with
    // one exception: a script behaviour's read resolves its script, whose class decides how the
    // rest of the behaviour reads. A script not in memory then (never loaded, or unloaded with the
    // unused assets) is read and integrated on the spot; a script holds no references, so that
    // read loads nothing more. Anything else a behaviour's read, or a script class's constructor,
    // dereferences stays refused.
    Object* LoadObject(int32_t instanceID) override;
    // Reference resolution during reads: the registered or queued object, else one produced and
    // queued unread. Nothing is registered or awoken.
    Object* LoadObjectLocked(int32_t instanceID) override { return GetObjectOrQueue(instanceID); }
    // On the thread reading a fresh block, which holds the manager lock throughout: other
    // threads keep looking in the registry first rather than wait for that lock.
    bool LoadObjectLockedFindsRegistered() const override;
    Object* GetObjectOrQueue(int32_t instanceID);
    // Reads the object into the queue (no integration); an object integrated meanwhile is
    // returned as it is. Null when it cannot be had.
    Object* LoadAndQueue(int32_t instanceID);
    Object* FindQueuedObject(int32_t instanceID);
    Object* FindCompletedQueuedObject(int32_t instanceID);
    size_t GetQueuedCount();

    // Batch reads (preload thread): objects are read into the queue, integration is the caller's.
    void LoadObjectsThreaded(const int32_t* instanceIDs, size_t count) override;
    void LoadObjectsThreaded(const int32_t* instanceIDs, size_t count, LoadProgress* progress);
    // count -1: every object of the file (instanceIDs may then be null; the identifiers are not
    // handed back). True when nothing could be read (unknown path, file not opened).
    bool ReadObjectsForPreload(const char* path, const int64_t* localIDs, int32_t* instanceIDs, int32_t count,
                               int32_t flags, LoadProgress* progress);
    // Reads and integrates every object of the file; 0 on success.
    int32_t LoadFileForStartup(const char* path) override;
    // Replaces by 0 every identifier already queued or registered.
    void FilterLoadedIDs(int32_t* instanceIDs, size_t count);
    void LoadQueuedButUnread();
    void LoadRemainingAndIntegrate();
    void IntegrateAllQueued();
    // Moves the listed queued objects into the caller's lists (the caller registers and awakes).
    void IntegrateObjects(const int32_t* instanceIDs, size_t count, LoadedObjectLists& lists);
    // Identifiers of every queued object, in kind order; the queue is unchanged.
    void CollectQueuedIDs(dynamic_array<int32_t>& out);
    // Integrates one queued object whose data has been read (registers it, then its after-load
    // call) when the integration lock can be had without waiting; false, with nothing done, when
    // another thread holds it. An identifier that waits for nothing only releases the lock.
    bool TryIntegrateQueuedObject(int32_t instanceID);
    // Reads the object's data again from its file.
    bool ReloadFromDisk(Object& object);

    static void SetScriptingHooks(const PersistentManagerScriptingHooks* hooks);

protected:
    Object* IntegrateQueuedObject(int32_t instanceID, bool& outFound);
    // The same with the integration lock already held once by the caller; releases it.
    Object* IntegrateQueuedObjectAndUnlock(int32_t instanceID, bool& outFound);
    QueueEntry* QueueObject(SerializedFile& file, int32_t pathIndex, int64_t localID, int32_t instanceID, bool start);
    // The identifier is a script's, asked for while this thread reads a script behaviour.
    // Manager lock held.
    bool IsScriptOfBehaviourBeingRead(int32_t instanceID);
    // Reads and integrates the script of the behaviour being read; null when it cannot be had.
    Object* LoadScriptDuringRead(int32_t instanceID);
    // A slot of the direct index: the entry, and its object beside it, so that a reference to a
    // queued object is answered from the index without reading the entry.
    struct DenseEntry
    {
        QueueEntry* entry;
        Object* object;
    };
    DenseEntry* DenseSlot(int32_t instanceID);
    static void SetDenseSlot(DenseEntry& slot, QueueEntry* entry, Object* object);
    // The object of a ranked range's identifier has left the queue: its value in the index goes.
    void ForgetRankedObject(int32_t instanceID);
    QueueEntry* FindQueueEntry(int32_t instanceID);
    // False for an identifier of the indexed fresh block that was never queued: such an object
    // cannot be registered, and the registry need not be asked.
    bool MayBeRegistered(int32_t instanceID);
    // The rank of a local identifier in the ranked range; -1 outside it.
    int64_t FastRank(int64_t localID) const;
    void EraseQueueEntry(std::unordered_map<int32_t, QueueEntry>::iterator entry);
    void ClearQueue();
    void ReleaseDenseIndex();
    void IndexFreshBlock(int32_t first, size_t slots, size_t count);
    void EndFreshBlock();
    Object* ProduceObject(SerializedFile& file, int32_t pathIndex, int64_t localID, int32_t instanceID);
    void QueueFreshBlock(int32_t pathIndex, const int64_t* localIDs, const int32_t* instanceIDs, int32_t count);
    // Reads a queued object's data (active read file set around it); a failed read logs and
    // marks the entry failed. Caller holds the manager lock.
    Object* ReadQueuedObject(SerializedFile& file, int32_t pathIndex, int64_t localID, int32_t instanceID,
                             bool makePersistent);
    void MarkRead(int32_t instanceID);
    void MarkFailed(int32_t instanceID);
    // Integration lock held: takes the failed entries (and the queued components of a failed game
    // object) out of the queue, out of the component lists of the game objects that could hold
    // them (their own, those of `lists`, those still queued), and frees them.
    void ReleaseFailedLocked(const int32_t* instanceIDs, size_t count, const LoadedObjectLists* lists);
    // The same for every failed entry, once a load has read all it will read (the objects that
    // could hold a failed one are queued by then).
    void ReleaseAllFailed();
    // Integration lock held: every game object, component and transform that is queued, in
    // `lists` or live lets go of the failed objects about to be freed.
    void ForgetFailedObjects(const std::vector<Object*>& objects, const LoadedObjectLists* lists);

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
    std::vector<int64_t> m_FastLocalIDs; // a ranked range's identifiers; empty: computed
    // Where each of a large ranked range's identifiers sits in m_FastLocalIDs (its rank): a
    // scene's references go to random places in the range. An identifier whose object the block
    // queued before its reads has that class's runtime type index plus one as its tag, and the
    // object as its value while it waits in the queue (integration lock, see ForgetRankedObject).
    Int64KeyIndex m_FastRanks{kMemSerialization};

    std::map<std::string, std::string> m_PathRemap;
    int32_t m_OpenOption;
    int32_t m_ActiveReadFile = -1;
    int32_t m_ActiveWriteFile = -1;

    std::set<std::string> m_Streams;

    std::map<std::string, int32_t> m_PathIndexMap; // lower-cased path -> index
    std::vector<std::string> m_Paths;

    std::unordered_map<int32_t, QueueEntry> m_LoadQueue; // integration lock
    // The queued entries of the last block of fresh identifiers, by (identifier - first) / 2, so
    // a scene's many lookups during its read take one memory read instead of the map's chain:
    // every entry of that range the map holds is here, nothing else. A slot whose entry left the
    // queue (integrated, or released after a failed read) holds the left-queue mark instead of
    // null, so a null slot says the identifier was never queued. Integration lock.
    int32_t m_DenseFirst = 0;
    std::vector<DenseEntry> m_DenseQueue;
    bool m_ReadingFreshBlock = false;
    // An entry was marked failed since the queue was last empty. Integration lock.
    bool m_AnyFailed = false;
    // Objects left out of loads, by path index (one asked for again counts again). Integration lock.
    std::map<int32_t, int32_t> m_LeftOut;

    Mutex m_Lock;
    Mutex m_IntegrationLock;
    Mutex m_StreamsLock;
};

// The engine's manager: created at start-up (installed as the global one, open option 2, with
// the built-in type conversions registered) and destroyed at shut-down, which then shuts the
// asynchronous read thread down.
PathNamePersistentManager* CreatePersistentManager();
void CleanupPersistentManager();
// The installed path-name manager; null before CreatePersistentManager.
PathNamePersistentManager* GetPathNamePersistentManager();
