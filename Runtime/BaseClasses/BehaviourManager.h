#pragma once
// The behaviour update managers. Each runs one per-frame pass over its members, calling one
// virtual operation on each: BehaviourManager Update, FixedBehaviourManager FixedUpdate,
// LateBehaviourManager LateUpdate (UpdateManager is an Update pass no engine code joins).
//
//     // in a concrete behaviour:
//     void AddToManager() override    { GetBehaviourManager().AppendBehaviour(m_UpdateNode, m_ExecutionOrder); }
//     void RemoveFromManager() override { m_UpdateNode.RemoveFromList(); }
//     // in the player loop:
//     GetBehaviourManager().Update();
//
// Members run by ascending order key, and within a key in the order they joined. A pass calls
// each member at most once; members that join (or leave and join again) during a pass wait for
// the next pass, members removed before their turn are skipped. Main thread only.

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/BehaviourListNode.h"

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // Runs one pass.
    virtual void Update() = 0;

    // Makes the node a pending member under the key (unlinking it from any list first);
    // returns the key's pending list.
    BehaviourList* AppendBehaviour(BehaviourListNode& node, int32_t orderKey);

protected:
    typedef void (Behaviour::*MemberCall)();
    // Merges the pending members, then calls `call` on every member, keys in ascending order.
    void CommonUpdate(MemberCall call);

private:
    struct Lists
    {
        BehaviourList* active;
        BehaviourList* pending;
    };
    // Entries live as long as the manager.
    std::map<int32_t, Lists> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The global instances, made by Behaviour's class start-up and deleted by its shut-down.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
// False before Behaviour's class start-up and after its shut-down (the getters must not be used).
bool BehaviourManagersExist();

// Creation and deletion of the four instances, in that order (each only when absent/present).
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
