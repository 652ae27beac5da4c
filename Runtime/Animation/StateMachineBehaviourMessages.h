#pragma once
// State machine behaviour messages: the controller playable acts as IStateMachineBehaviourSender,
// and one dispatch turns a message ID into a call of the matching script method on every behaviour
// instance attached to a state (or a sub-state machine) of a layer.
//
//     StateMachineBehaviourSenderRecord sender{animator, playable, playable};
//     SendStateMessage(sender, stateInfo, layer, kStateMachineMessageEnter);
//     SendStateMachineMessage(sender, pathHash, layer, kStateMachineMessageMachineEnter);
//
// The script side is reached through hooks the scripting layer installs at start-up; without them
// no method runs. Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Director/Playable.h"

class Object;
class AnimatorControllerPlayable;
struct AnimatorStateInfoRecord;
struct StateMachineBehaviourIndexTable;

enum StateMachineMessageID : int32_t
{
    kStateMachineMessageEnter = 1,
    kStateMachineMessageExit = 2,
    kStateMachineMessageUpdate = 4,
    kStateMachineMessageMove = 8,
    kStateMachineMessageIK = 16,
    kStateMachineMessageMachineEnter = 32,
    kStateMachineMessageMachineExit = 64,
};

// The script method of a message ID, null for an ID outside the table.
const char* GetStateMachineMessageMethodName(int32_t messageID);

class IStateMachineBehaviourSender
{
public:
    virtual bool IsValid() const = 0;
    virtual bool HasBehaviours() const = 0;
    virtual const std::vector<int32_t>& GetBehaviourInstances() const = 0;
    virtual const StateMachineBehaviourIndexTable* GetBehaviourIndexTable() const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

struct StateMachineBehaviourSenderRecord
{
    Object* animator = nullptr;
    AnimatorControllerPlayable* playable = nullptr;
    IStateMachineBehaviourSender* sender = nullptr;
};

// What a dispatch needs of the script side.
struct StateMachineBehaviourScriptHooks
{
    // Whether the object has a script object and is enabled.
    bool (*canReceive)(Object& behaviour) = nullptr;
    // The parameter count of the behaviour's method of that name; -1 without one.
    int32_t (*methodParameterCount)(Object& behaviour, const char* method) = nullptr;
    // Calls the method; handle, when not null, goes last. False when it raised an exception.
    bool (*invokeState)(Object& behaviour, const char* method, Object* animator, const AnimatorStateInfoRecord& info,
                        int32_t layerIndex, const PlayableHandle* handle) = nullptr;
    bool (*invokeStateMachine)(Object& behaviour, const char* method, Object* animator, uint32_t pathHash,
                               const PlayableHandle* handle) = nullptr;
    // Whether the behaviour's script class carries "SharedBetweenAnimatorsAttribute".
    bool (*isSharedBetweenAnimators)(Object& behaviour) = nullptr;
    // Whether the object is a script behaviour (a clone that is not gets instance ID 0).
    bool (*isScriptBehaviour)(Object& behaviour) = nullptr;
};
// Installs the hooks (null removes them). The caller keeps them alive.
void SetStateMachineBehaviourScriptHooks(const StateMachineBehaviourScriptHooks* hooks);
const StateMachineBehaviourScriptHooks* GetStateMachineBehaviourScriptHooks();

// Both answer whether at least one method ran without an exception. The key is the state's full
// path hash (or the sub-state machine's path hash) and the layer.
bool SendStateMessage(const StateMachineBehaviourSenderRecord& sender, const AnimatorStateInfoRecord& info,
                      int32_t layerIndex, int32_t messageID);
bool SendStateMachineMessage(const StateMachineBehaviourSenderRecord& sender, uint32_t pathHash, int32_t layerIndex,
                             int32_t messageID);
