#include "Runtime/Animation/StateMachineBehaviourMessages.h"

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
const StateMachineBehaviourScriptHooks* g_Hooks = nullptr;

// What the message carries besides the animator: a state's information and layer, or a
// sub-state machine's path hash.
struct MessageArguments
{
    const AnimatorStateInfoRecord* info = nullptr;
    int32_t layerIndex = 0;
    uint32_t pathHash = 0;
    int32_t count = 0; // the prepared arguments: three for a state, two for a state machine
};

bool Dispatch(const StateMachineBehaviourSenderRecord& record, uint32_t hash, int32_t layerIndex,
              const MessageArguments& arguments, int32_t messageID)
{
    IStateMachineBehaviourSender* sender = record.sender;
    if (sender == nullptr)
        return false;
    const StateMachineBehaviourIndexTable* table = sender->GetBehaviourIndexTable();
    if (table == nullptr)
        return false;
    const StateMachineBehaviourIndexEntry* entry = table->Find(hash, layerIndex);
    if (entry == nullptr)
        return false;
    const std::vector<int32_t>& instances = sender->GetBehaviourInstances();
    const StateMachineBehaviourScriptHooks* hooks = g_Hooks;
    bool any = false;
    for (uint32_t position = entry->first; position < entry->first + entry->count; ++position)
    {
        // A behaviour may have destroyed the Animator: nothing more goes out then.
        if (!sender->IsValid())
            return any;
        if (position >= table->indices.size())
            break;
        const uint32_t index = table->indices[position];
        if (index >= instances.size())
            continue;
        Object* behaviour = Object::IDToPointer(instances[index]);
        if (behaviour == nullptr || hooks == nullptr || hooks->canReceive == nullptr || !hooks->canReceive(*behaviour))
            continue;
        const char* method = GetStateMachineMessageMethodName(messageID);
        if (method == nullptr)
        {
            LogMessage(FormatString("Unknow Message ID: %x", messageID).c_str(), 0, __FILE__, __LINE__, kLogModeWarning,
                       record.animator != nullptr ? record.animator->GetInstanceID() : 0);
            continue;
        }
        const int32_t parameters =
            hooks->methodParameterCount != nullptr ? hooks->methodParameterCount(*behaviour, method) : -1;
        if (parameters < 0)
            continue;
        PlayableHandle handle;
        const PlayableHandle* extra = nullptr;
        if (parameters == arguments.count + 1 && record.playable != nullptr)
        {
            handle = GetHandle(record.playable);
            extra = &handle;
        }
        bool ran = false;
        if (arguments.info != nullptr)
            ran = hooks->invokeState != nullptr &&
                  hooks->invokeState(*behaviour, method, record.animator, *arguments.info, arguments.layerIndex, extra);
        else
            ran = hooks->invokeStateMachine != nullptr &&
                  hooks->invokeStateMachine(*behaviour, method, record.animator, arguments.pathHash, extra);
        any = ran || any;
    }
    return any;
}
} // namespace

const char* GetStateMachineMessageMethodName(int32_t messageID)
{
    switch (messageID)
    {
        case kStateMachineMessageEnter: return "OnStateEnter";
        case kStateMachineMessageExit: return "OnStateExit";
        case kStateMachineMessageUpdate: return "OnStateUpdate";
        case kStateMachineMessageMove: return "OnStateMove";
        case kStateMachineMessageIK: return "OnStateIK";
        case kStateMachineMessageMachineEnter: return "OnStateMachineEnter";
        case kStateMachineMessageMachineExit: return "OnStateMachineExit";
        default: return nullptr;
    }
}

void SetStateMachineBehaviourScriptHooks(const StateMachineBehaviourScriptHooks* hooks)
{
    g_Hooks = hooks;
}

const StateMachineBehaviourScriptHooks* GetStateMachineBehaviourScriptHooks()
{
    return g_Hooks;
}

bool SendStateMessage(const StateMachineBehaviourSenderRecord& sender, const AnimatorStateInfoRecord& info,
                      int32_t layerIndex, int32_t messageID)
{
    MessageArguments arguments;
    arguments.info = &info;
    arguments.layerIndex = layerIndex;
    arguments.count = 3;
    return Dispatch(sender, static_cast<uint32_t>(info.fullPathHash), layerIndex, arguments, messageID);
}

bool SendStateMachineMessage(const StateMachineBehaviourSenderRecord& sender, uint32_t pathHash, int32_t layerIndex,
                             int32_t messageID)
{
    MessageArguments arguments;
    arguments.pathHash = pathHash;
    arguments.layerIndex = layerIndex;
    arguments.count = 2;
    return Dispatch(sender, pathHash, layerIndex, arguments, messageID);
}
