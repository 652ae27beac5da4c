#pragma once
// PersistentManager: knows which serialized file and local identifier every positive instance
// identifier stands for, and loads objects from those files. The object model reaches it only
// through the calls below, on the manager that is installed as the global one.
//
//     Object* object = GetPersistentManager().LoadObject(instanceID);   // null when not loadable
//
// The implementation lives above the object model (Runtime/Persistence: the path-name manager,
// installed by the engine start-up through CreatePersistentManager). Until a manager is installed
// (SetPersistentManager), the global one is the null manager: nothing is stored on disk, so every
// lookup answers "not found".

#include <cstddef>
#include <cstdint>

class Object;

// Progress of a batch load, given by its caller: advanced once per handled object, and the
// callbacks are called with every object right after its data was read.
struct LoadProgress
{
    typedef void Callback(Object* object, void* userData);
    struct CallbackEntry
    {
        Callback* function;
        void* userData;
    };

    float* progressOut = nullptr; // optional
    float weight = 1.0f;          // share of the caller's whole progress
    float total = 0.0f;           // objects expected
    float done = 0.0f;            // objects handled
    const CallbackEntry* callbacks = nullptr;
    size_t callbackCount = 0;

    void Advance()
    {
        done = done + 1.0f < total ? done + 1.0f : total;
        if (progressOut != nullptr)
            *progressOut = total == 0.0f ? 1.0f : done * weight / total;
    }
    void NotifyRead(Object* object) const
    {
        for (size_t i = 0; i < callbackCount; ++i)
            callbacks[i].function(object, callbacks[i].userData);
    }
};

class PersistentManager
{
public:
    // Modes of ForgetObject.
    enum
    {
        kForgetKeepFileEntry = 0, // the file keeps its entry (bundle unload)
        kForgetDropFromFile = 1,  // the identifier is also dropped from its file (destroyed)
        // Unloaded, not destroyed: the identifier stays mapped to its file and object, so a
        // reference that still holds it (a manager's list of shaders) loads it again.
        kForgetUnloaded = 2,
    };

    virtual ~PersistentManager() {}

    // The object of a positive identifier, read from its file when not in memory; null when it
    // cannot be loaded.
    virtual Object* LoadObject(int32_t instanceID) = 0;
    // For references met while objects are read (any thread, under the manager's lock): the
    // registered or waiting object, else one produced and queued to be read with the batch;
    // nothing is registered or awoken here.
    virtual Object* LoadObjectLocked(int32_t instanceID) = 0;
    // True while LoadObjectLocked, called from this thread, also answers registered objects
    // (looking first where objects being read wait: an object is there or in the registry, never
    // in both), so a reference read under the lock needs no registry look of its own.
    virtual bool LoadObjectLockedFindsRegistered() const { return false; }
    // For the file being written: (file id, path id) of the identifier; (0, 0) when unmapped.
    virtual void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& outFileID, int64_t& outPathID) = 0;
    // For the file being read: the identifier of (file id, path id); 0 when unmapped.
    virtual void LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID, int32_t& outInstanceID) = 0;
    // The same for a reference read under the manager's lock, with what the manager holds beside
    // the identifier, so the reader need not look further or touch the target: the runtime type
    // index of the class stored there plus one (0: not known), and the object when it waits read
    // or unread in the load queue (null: not known; the reader asks LoadObjectLocked).
    virtual int32_t LocalIdentifierToInstanceIDAndType(int32_t fileID, int64_t pathID, uint32_t& outTypeIndexPlusOne,
                                                       Object*& outQueued)
    {
        outTypeIndexPlusOne = 0;
        outQueued = nullptr;
        int32_t instanceID = 0;
        LocalIdentifierToInstanceID(fileID, pathID, instanceID);
        return instanceID;
    }
    // Removes the identifier from the persistence tables (see the modes above).
    virtual void ForgetObject(int32_t instanceID, int32_t mode) = 0;
    // An object of a file that is already loaded, looked up under the manager's lock; null otherwise.
    virtual Object* FindLoadedObjectLocked(int32_t instanceID) = 0;
    // True when the identifier belongs to an object stored in a loaded or loadable file.
    virtual bool InstanceIDExistsOnDisk(int32_t instanceID) = 0;

    // Start-up loading of the global managers. A manager that does not override them loads
    // nothing, as the null manager.
    // The instance identifier reserved for (path, local identifier), registering the path when
    // it is new; nothing is loaded. 0 when no identifier can be given.
    virtual int32_t InstanceIDForPathAndLocalID(const char* path, int64_t localIdentifier) { return 0; }
    // Reads every listed object from its file into the load queue, under the manager's lock;
    // integration is the caller's (the path-name manager also takes a LoadProgress).
    virtual void LoadObjectsThreaded(const int32_t* instanceIDs, size_t count) {}
    // Loads the objects of a file at start-up; 0 on success, non-zero on failure.
    virtual int32_t LoadFileForStartup(const char* path) { return 1; }
    // The first local identifier of the file's objects outside [first, last], or 0 when every
    // object lies inside (or the file cannot be read): a file of fixed slots checks its table.
    virtual int64_t FindObjectOutsideRange(const char* path, int64_t first, int64_t last) { return 0; }
};

// The manager with nothing on disk.
class NullPersistentManager final : public PersistentManager
{
public:
    Object* LoadObject(int32_t) override { return nullptr; }
    Object* LoadObjectLocked(int32_t) override { return nullptr; }
    void InstanceIDToLocalIdentifier(int32_t, int32_t& outFileID, int64_t& outPathID) override
    {
        outFileID = 0;
        outPathID = 0;
    }
    void LocalIdentifierToInstanceID(int32_t, int64_t, int32_t& outInstanceID) override { outInstanceID = 0; }
    void ForgetObject(int32_t, int32_t) override {}
    Object* FindLoadedObjectLocked(int32_t) override { return nullptr; }
    bool InstanceIDExistsOnDisk(int32_t) override { return false; }
};

namespace persistent_manager_detail
{
inline NullPersistentManager s_NullManager;
inline PersistentManager* s_Installed = nullptr;
}

// The global manager: the installed one, else the null manager. Never null.
inline PersistentManager& GetPersistentManager()
{
    PersistentManager* installed = persistent_manager_detail::s_Installed;
    return installed ? *installed : persistent_manager_detail::s_NullManager;
}

// The installed manager, or null while only the null manager answers.
inline PersistentManager* GetPersistentManagerPtr()
{
    return persistent_manager_detail::s_Installed;
}

// Installs the global manager (null restores the null manager). The caller owns it.
inline void SetPersistentManager(PersistentManager* manager)
{
    persistent_manager_detail::s_Installed = manager;
}
