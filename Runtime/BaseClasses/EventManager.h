#pragma once
// EventManager: per-object lists of (callback, user data) that other systems attach to an
// object to hear about its events (0 visible, 1 invisible, 2 destroyed, 3 animator). The object
// keeps only the list head; the nodes come from the manager's pool. Main thread only.
//
//     GetEventManager().AddEvent(*renderer, &OnRendererEvent, this);
//     GetEventManager().InvokeEvent(*renderer, kBecameVisibleEvent);
//     GetEventManager().RemoveEvent(*renderer, &OnRendererEvent, this);
//
// Callbacks may add and remove entries while a list is invoked: every node present when the
// walk starts is called at most once, nodes removed meanwhile are not called, and nodes added
// meanwhile wait for the next walk.

#include <atomic>
#include <cstdint>

class Object;

typedef void EventCallback(void* userData, Object* sender, int32_t eventKind);

enum
{
    kBecameVisibleEvent = 0,
    kBecameInvisibleEvent = 1,
    kWillDestroyEvent = 2,
    kAnimatorEvent = 3,
};

struct EventNode
{
    void* userData;
    EventNode* next;
    EventCallback* callback;       // cleared when the node leaves its list
    std::atomic<int32_t> refCount; // the list's reference plus one per running walk
};

class EventManager
{
public:
    EventManager();
    ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // Created and destroyed with the object module; the node pool has its own registry entry.
    static void InitializeGlobal();
    static void CleanupGlobal();

    void AddEvent(Object& object, EventCallback* callback, void* userData);
    void RemoveEvent(Object& object, EventCallback* callback, void* userData);
    bool HasEvent(Object& object, EventCallback* callback, void* userData) const;
    void InvokeEvent(Object& object, int32_t eventKind);
    // Drops the list's reference on every node and clears the head (object unregistration).
    void RemoveAllEvents(Object& object);

    // Nodes handed out and not yet returned.
    size_t GetLiveNodeCount() const { return m_LiveNodes; }

private:
    EventNode* AllocateNode();
    void ReleaseReference(EventNode* node);

    size_t m_LiveNodes = 0;
};

EventManager& GetEventManager();
