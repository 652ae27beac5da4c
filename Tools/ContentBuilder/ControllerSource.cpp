#include "Tools/ContentBuilder/ControllerSource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Torvik/Controller.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Tools/ContentBuilder/ContentKind.h"
#include "Tools/ContentBuilder/SceneBuilder.h"

namespace fs = std::filesystem;
using namespace torvik;

namespace
{
struct SourceError
{
    std::string path, reason;
};

[[noreturn]] void Throw(const std::string& path, const std::string& reason)
{
    throw SourceError{path, reason};
}

uint32_t Hash(const std::string& text)
{
    return text.empty() ? 0u : CRC32(text.c_str());
}

std::string Quote(const std::string& text)
{
    return "\"" + text + "\"";
}

const JsonValue* Member(const JsonValue& object, const char* name)
{
    auto found = object.FindMember(name);
    return found != object.MemberEnd() ? &found->value : nullptr;
}

void Allow(const JsonValue& object, const std::string& path, std::initializer_list<const char*> names)
{
    if (!object.IsObject())
        Throw(path, "expected an object");
    for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m)
    {
        bool known = false;
        for (const char* name : names)
            known = known || std::strcmp(m->name.GetString(), name) == 0;
        if (!known)
            Throw(path + "." + m->name.GetString(), "no field reads this member");
    }
}

std::string Join(const std::string& path, const char* name)
{
    return path.empty() ? std::string(name) : path + "." + name;
}

std::string At(const std::string& path, size_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

float Float(const JsonValue& object, const char* name, const std::string& path, float fallback)
{
    const JsonValue* v = Member(object, name);
    if (v == nullptr)
        return fallback;
    if (!v->IsNumber())
        Throw(Join(path, name), "expected a number");
    return v->GetFloat();
}

bool Bool(const JsonValue& object, const char* name, const std::string& path, bool fallback)
{
    const JsonValue* v = Member(object, name);
    if (v == nullptr)
        return fallback;
    if (!v->IsBool())
        Throw(Join(path, name), "expected true or false");
    return v->GetBool();
}

std::string Text(const JsonValue& object, const char* name, const std::string& path, const std::string& fallback = "")
{
    const JsonValue* v = Member(object, name);
    if (v == nullptr)
        return fallback;
    if (!v->IsString())
        Throw(Join(path, name), "expected a text");
    return std::string(v->GetString(), v->GetStringLength());
}

const JsonValue& List(const JsonValue& object, const char* name, const std::string& path)
{
    static const JsonValue kEmpty(rapidjson::kArrayType);
    const JsonValue* v = Member(object, name);
    if (v == nullptr)
        return kEmpty;
    if (!v->IsArray())
        Throw(Join(path, name), "expected an array");
    return *v;
}

class Builder
{
public:
    Builder(AnimatorController& controller, const ControllerSourceHooks& hooks)
        : m_Alloc(controller.GetAllocator()), m_Hooks(hooks)
    {
    }

    ControllerConstant* Build(const JsonValue& source)
    {
        Allow(source, "(root)", {"parameters", "layers"});
        Parameters(List(source, "parameters", ""));
        const JsonValue& layers = List(source, "layers", "");
        if (layers.Size() == 0)
            Throw("layers", "expected at least one layer");
        std::vector<LayerConstant*> layerRecords;
        std::vector<std::string> layerNames;
        // Layers owning a state machine first; layers in step with another add their motions after.
        for (int pass = 0; pass < 2; ++pass)
            for (rapidjson::SizeType l = 0; l < layers.Size(); ++l)
            {
                const JsonValue& layer = layers[l];
                const std::string path = At("layers", l);
                Allow(layer, path,
                      {"name", "blending", "weight", "ikPass", "syncedLayer", "syncedLayerAffectsTiming",
                       "skeletonMask", "bodyMask", "stateMachine", "motions"});
                const bool synced = Member(layer, "syncedLayer") != nullptr;
                if (pass == 0)
                {
                    const std::string name = Text(layer, "name", path, "Layer " + std::to_string(l));
                    for (const std::string& other : layerNames)
                        if (other == name)
                            Throw(Join(path, "name"), "another layer is named " + Quote(name));
                    layerNames.push_back(name);
                    m_Names[Hash(name)] = name;
                    layerRecords.push_back(Layer(layer, path, name, l == 0));
                    if (!synced)
                    {
                        if (Member(layer, "motions") != nullptr)
                            Throw(Join(path, "motions"), "only a layer in step with another has motions");
                        layerRecords.back()->m_StateMachineIndex = uint32_t(m_Machines.size());
                        layerRecords.back()->m_StateMachineMotionSetIndex = 0;
                        Machine(Member(layer, "stateMachine"), Join(path, "stateMachine"), name, int32_t(l));
                    }
                    else if (Member(layer, "stateMachine") != nullptr)
                        Throw(Join(path, "stateMachine"), "a layer in step with another plays that layer's");
                }
                else if (synced)
                    Synced(layer, path, *layerRecords[l], layerNames, layerRecords);
            }

        ControllerConstant* constant = New<ControllerConstant>();
        std::vector<StateMachineConstant*> machines;
        for (LayerMachine& machine : m_Machines)
            machines.push_back(Finish(machine));
        SetTable(constant->m_LayerArray, constant->m_LayerCount, layerRecords);
        SetTable(constant->m_StateMachineArray, constant->m_StateMachineCount, machines);
        constant->m_Values.Set(m_Values);
        constant->m_DefaultValues.Set(m_Defaults);
        return constant;
    }

    std::vector<AnimationClip*> clips;
    std::vector<Object*> behaviours;
    std::vector<StateMachineBehaviourIndexEntry> entries;
    std::vector<uint32_t> indices;
    std::map<uint32_t, std::string> m_Names;

private:
    struct Parameter
    {
        uint32_t id = 0;
        uint32_t type = 0;
    };
    // A state or a sub-state machine a transition may name.
    struct Target
    {
        bool machine = false;
        uint32_t index = 0;
    };
    struct SubMachine
    {
        std::string path; // inside the layer's machine ("" for the top one)
        const JsonValue* json = nullptr;
        std::string where;
        int32_t parent = -1;
        std::string defaultState;
    };
    struct State
    {
        const JsonValue* json = nullptr;
        std::string where;
        int32_t machine = 0;
        StateConstant* record = nullptr;
        std::vector<BlendTreeConstant*> perMotionSet;
    };
    struct LayerMachine
    {
        std::string layerName;
        int32_t layerIndex = 0;
        std::vector<SubMachine> subMachines;
        std::vector<State> states;
        std::map<std::string, Target> targets;
        uint32_t motionSets = 1;
        const JsonValue* any = nullptr;
        std::string anyWhere;
    };

    template<class T>
    T* New()
    {
        return new (m_Alloc.Allocate(sizeof(T), alignof(T) < 8 ? 8 : alignof(T))) T();
    }
    template<class T>
    T* Block(const std::vector<T>& items)
    {
        if (items.empty())
            return nullptr;
        T* block = static_cast<T*>(m_Alloc.Allocate(sizeof(T) * items.size(), alignof(T) < 4 ? 4 : alignof(T)));
        for (size_t i = 0; i < items.size(); ++i)
            new (block + i) T(items[i]);
        return block;
    }
    template<class T>
    void SetTable(OffsetPtr<OffsetPtr<T>>& field, uint32_t& count, const std::vector<T*>& records)
    {
        count = uint32_t(records.size());
        if (records.empty())
            return;
        auto* table = static_cast<OffsetPtr<T>*>(m_Alloc.Allocate(sizeof(OffsetPtr<T>) * records.size(), 8));
        for (size_t i = 0; i < records.size(); ++i)
        {
            new (table + i) OffsetPtr<T>();
            table[i].Set(records[i]);
        }
        field.Set(table);
    }

    void Parameters(const JsonValue& list)
    {
        uint32_t slots[3] = {0, 0, 0}; // float, int, bool and trigger
        std::vector<std::pair<uint32_t, const JsonValue*>> order;
        m_Values = CreateValueArrayConstant(kLastType, list.Size(), m_Alloc);
        for (rapidjson::SizeType p = 0; p < list.Size(); ++p)
        {
            const std::string path = At("parameters", p);
            Allow(list[p], path, {"name", "type", "default"});
            const std::string name = Text(list[p], "name", path);
            if (name.empty())
                Throw(Join(path, "name"), "expected the parameter's name");
            if (m_Parameters.count(name) != 0)
                Throw(Join(path, "name"), "another parameter is named " + Quote(name));
            const std::string type = Text(list[p], "type", path, "float");
            Parameter parameter;
            parameter.id = Hash(name);
            if (type == "float")
                parameter.type = kFloatType;
            else if (type == "int")
                parameter.type = kIntType;
            else if (type == "bool")
                parameter.type = kBoolType;
            else if (type == "trigger")
                parameter.type = kTriggerType;
            else
                Throw(Join(path, "type"), "expected \"float\", \"int\", \"bool\" or \"trigger\"");
            ValueConstant& entry = m_Values->m_ValueArray[p];
            entry.m_ID = parameter.id;
            entry.m_Type = parameter.type;
            const int group = parameter.type == kFloatType ? 0 : (parameter.type == kIntType ? 1 : 2);
            entry.m_Index = slots[group]++;
            m_Parameters[name] = parameter;
            m_Names[parameter.id] = name;
        }
        m_Defaults = CreateValueArray(m_Values, m_Alloc);
        for (rapidjson::SizeType p = 0; p < list.Size(); ++p)
        {
            const ValueConstant& entry = m_Values->m_ValueArray[p];
            const std::string path = At("parameters", p);
            const JsonValue* value = Member(list[p], "default");
            if (value == nullptr)
                continue;
            if (entry.m_Type == kFloatType || entry.m_Type == kIntType)
            {
                if (!value->IsNumber())
                    Throw(Join(path, "default"), "expected a number");
                if (entry.m_Type == kFloatType)
                    m_Defaults->m_FloatValues[entry.m_Index] = value->GetFloat();
                else
                    m_Defaults->m_IntValues[entry.m_Index] = value->GetInt();
            }
            else
            {
                if (!value->IsBool())
                    Throw(Join(path, "default"), "expected true or false");
                m_Defaults->m_BoolValues[entry.m_Index] = value->GetBool();
            }
        }
    }

    const Parameter& FindParameter(const std::string& name, const std::string& path, bool floatOnly = false)
    {
        auto found = m_Parameters.find(name);
        if (found == m_Parameters.end())
            Throw(path, "no parameter " + Quote(name));
        if (floatOnly && found->second.type != kFloatType)
            Throw(path, "the parameter " + Quote(name) + " is not a float");
        return found->second;
    }

    LayerConstant* Layer(const JsonValue& layer, const std::string& path, const std::string& name, bool first)
    {
        LayerConstant* record = New<LayerConstant>();
        record->m_Binding = Hash(name);
        const std::string blending = Text(layer, "blending", path, "override");
        if (blending == "override")
            record->m_LayerBlendingMode = kLayerBlendingOverride;
        else if (blending == "additive")
            record->m_LayerBlendingMode = kLayerBlendingAdditive;
        else
            Throw(Join(path, "blending"), "expected \"override\" or \"additive\"");
        record->m_DefaultWeight = Float(layer, "weight", path, first ? 1.0f : 0.0f);
        record->m_IKPass = Bool(layer, "ikPass", path, false) ? 1 : 0;
        record->m_SyncedLayerAffectsTiming = Bool(layer, "syncedLayerAffectsTiming", path, false) ? 1 : 0;
        if (const JsonValue* body = Member(layer, "bodyMask"))
        {
            if (!body->IsArray())
                Throw(Join(path, "bodyMask"), "expected an array of body parts (0 to 65)");
            for (rapidjson::SizeType b = 0; b < body->Size(); ++b)
            {
                if (!(*body)[b].IsUint() || (*body)[b].GetUint() >= HumanPoseMask::kBitCount)
                    Throw(At(Join(path, "bodyMask"), b), "expected a body part (0 to 65)");
                record->m_BodyMask.set((*body)[b].GetUint());
            }
        }
        else
            for (uint32_t b = 0; b < HumanPoseMask::kBitCount; ++b)
                record->m_BodyMask.set(b);
        const JsonValue& mask = List(layer, "skeletonMask", path);
        if (mask.Size() > 0)
        {
            std::vector<SkeletonMaskElement> elements;
            for (rapidjson::SizeType e = 0; e < mask.Size(); ++e)
            {
                const std::string where = At(Join(path, "skeletonMask"), e);
                Allow(mask[e], where, {"path", "weight"});
                SkeletonMaskElement element;
                const std::string node = Text(mask[e], "path", where);
                element.m_PathHash = Hash(node);
                element.m_Weight = Float(mask[e], "weight", where, 1.0f);
                m_Names[element.m_PathHash] = node;
                elements.push_back(element);
            }
            SkeletonMask* skeleton = New<SkeletonMask>();
            skeleton->m_Count = uint32_t(elements.size());
            skeleton->m_Data.Set(Block(elements));
            record->m_SkeletonMask.Set(skeleton);
        }
        return record;
    }

    void Synced(const JsonValue& layer, const std::string& path, LayerConstant& record,
                const std::vector<std::string>& names, const std::vector<LayerConstant*>& layers)
    {
        const std::string other = Text(layer, "syncedLayer", path);
        size_t index = names.size();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == other && Member(*FindLayerJson(i), "syncedLayer") == nullptr)
                index = i;
        if (index == names.size())
            Throw(Join(path, "syncedLayer"), "no layer with a state machine is named " + Quote(other));
        const uint32_t machineIndex = layers[index]->m_StateMachineIndex;
        LayerMachine& machine = m_Machines[machineIndex];
        record.m_StateMachineIndex = machineIndex;
        record.m_StateMachineMotionSetIndex = machine.motionSets++;
        for (State& state : machine.states)
            state.perMotionSet.push_back(nullptr);
        const JsonValue* motions = Member(layer, "motions");
        if (motions == nullptr)
            return;
        const std::string where = Join(path, "motions");
        if (!motions->IsObject())
            Throw(where, "expected the motions by state name");
        for (auto m = motions->MemberBegin(); m != motions->MemberEnd(); ++m)
        {
            const std::string name = m->name.GetString();
            auto target = machine.targets.find(name);
            if (target == machine.targets.end() || target->second.machine)
                Throw(where + "." + name, "no state " + Quote(name) + " in " + Quote(other));
            const std::string at = where + "." + name;
            BlendTreeConstant* tree = nullptr;
            if (m->value.IsString())
                tree = ClipTree(m->value.GetString(), at);
            else if (m->value.IsObject())
            {
                Allow(m->value, at, {"blendTree"});
                const JsonValue* blend = Member(m->value, "blendTree");
                if (blend == nullptr)
                    Throw(at, "expected a clip or {\"blendTree\": ...}");
                tree = Tree(*blend, Join(at, "blendTree"));
            }
            else
                Throw(at, "expected a clip or {\"blendTree\": ...}");
            machine.states[target->second.index].perMotionSet.back() = tree;
        }
    }
    const JsonValue* FindLayerJson(size_t index) const { return m_LayerJson[index]; }

public:
    std::vector<const JsonValue*> m_LayerJson;

private:
    void Machine(const JsonValue* json, const std::string& path, const std::string& layerName, int32_t layerIndex)
    {
        if (json == nullptr)
            Throw(path, "expected the layer's state machine");
        m_Machines.emplace_back();
        LayerMachine& machine = m_Machines.back();
        machine.layerName = layerName;
        machine.layerIndex = layerIndex;
        Collect(machine, *json, path, "", -1);
        if (machine.states.empty())
            Throw(Join(path, "states"), "expected at least one state");
        machine.any = &List(*json, "anyStateTransitions", path);
        machine.anyWhere = Join(path, "anyStateTransitions");
        // The states' own fields and motions, now that every name is known.
        for (State& state : machine.states)
            state.record = StateRecord(machine, state);
    }

    void Collect(LayerMachine& machine, const JsonValue& json, const std::string& where, const std::string& subPath,
                 int32_t parent)
    {
        Allow(json, where,
              parent < 0 ? std::initializer_list<const char*>{"defaultState", "states", "anyStateTransitions",
                                                              "stateMachines", "entryTransitions", "behaviours"}
                         : std::initializer_list<const char*>{"name", "defaultState", "states", "stateMachines",
                                                              "entryTransitions", "exitTransitions", "behaviours"});
        const int32_t self = int32_t(machine.subMachines.size());
        machine.subMachines.push_back({subPath, &json, where, parent, Text(json, "defaultState", where)});
        const JsonValue& states = List(json, "states", where);
        for (rapidjson::SizeType s = 0; s < states.Size(); ++s)
        {
            const std::string at = At(Join(where, "states"), s);
            if (!states[s].IsObject())
                Throw(at, "expected an object");
            const std::string name = Text(states[s], "name", at);
            if (name.empty())
                Throw(Join(at, "name"), "expected the state's name");
            if (name == "exit" || !machine.targets.emplace(name, Target{false, uint32_t(machine.states.size())}).second)
                Throw(Join(at, "name"), "another state or state machine is named " + Quote(name));
            State state;
            state.json = &states[s];
            state.where = at;
            state.machine = self;
            machine.states.push_back(state);
        }
        if (machine.subMachines[size_t(self)].defaultState.empty() && states.Size() > 0)
            machine.subMachines[size_t(self)].defaultState = Text(states[0], "name", At(Join(where, "states"), 0));
        const JsonValue& subs = List(json, "stateMachines", where);
        for (rapidjson::SizeType m = 0; m < subs.Size(); ++m)
        {
            const std::string at = At(Join(where, "stateMachines"), m);
            if (!subs[m].IsObject())
                Throw(at, "expected an object");
            const std::string name = Text(subs[m], "name", at);
            if (name.empty())
                Throw(Join(at, "name"), "expected the state machine's name");
            if (name == "exit" ||
                !machine.targets.emplace(name, Target{true, uint32_t(machine.subMachines.size())}).second)
                Throw(Join(at, "name"), "another state or state machine is named " + Quote(name));
            Collect(machine, subs[m], at, subPath.empty() ? name : subPath + "." + name, self);
        }
        if (machine.subMachines[size_t(self)].defaultState.empty() && subs.Size() > 0)
            machine.subMachines[size_t(self)].defaultState = Text(subs[0], "name", At(Join(where, "stateMachines"), 0));
    }

    // A destination as the constant stores it, from a name inside the sub-state machine `from`.
    uint32_t Destination(const LayerMachine& machine, const std::string& name, int32_t from, const std::string& path)
    {
        if (name == "exit")
            return kSelectorStateBase + 2 * uint32_t(from) + 1;
        auto found = machine.targets.find(name);
        if (found == machine.targets.end())
            Throw(path, "no state or state machine " + Quote(name));
        return found->second.machine ? kSelectorStateBase + 2 * found->second.index : found->second.index;
    }

    std::vector<ConditionConstant*> Conditions(const JsonValue& transition, const std::string& path)
    {
        std::vector<ConditionConstant*> conditions;
        const JsonValue& list = List(transition, "conditions", path);
        for (rapidjson::SizeType c = 0; c < list.Size(); ++c)
        {
            const std::string at = At(Join(path, "conditions"), c);
            Allow(list[c], at, {"parameter", "mode", "threshold"});
            const Parameter& parameter = FindParameter(Text(list[c], "parameter", at), Join(at, "parameter"));
            const bool boolean = parameter.type == kBoolType || parameter.type == kTriggerType;
            const std::string mode = Text(list[c], "mode", at, boolean ? "if" : "");
            ConditionConstant* condition = New<ConditionConstant>();
            condition->m_EventID = parameter.id;
            condition->m_EventThreshold = Float(list[c], "threshold", at, 0.0f);
            if (mode == "if" || mode == "ifNot")
            {
                if (!boolean)
                    Throw(Join(at, "mode"), "\"if\" and \"ifNot\" test a bool or a trigger");
                condition->m_ConditionMode = mode == "if" ? kConditionIf : kConditionIfNot;
            }
            else if (mode == "greater" || mode == "less" || mode == "equals" || mode == "notEqual")
            {
                if (boolean)
                    Throw(Join(at, "mode"), "a bool or a trigger is tested with \"if\" or \"ifNot\"");
                condition->m_ConditionMode = mode == "greater"  ? kConditionGreater
                                             : mode == "less"   ? kConditionLess
                                             : mode == "equals" ? kConditionEquals
                                                                : kConditionNotEqual;
            }
            else
                Throw(Join(at, "mode"),
                      "expected \"if\", \"ifNot\", \"greater\", \"less\", \"equals\" or \"notEqual\"");
            conditions.push_back(condition);
        }
        return conditions;
    }

    TransitionConstant* Transition(const LayerMachine& machine, const JsonValue& json, const std::string& path,
                                   int32_t from, const std::string& sourcePath)
    {
        Allow(json, path,
              {"to", "name", "conditions", "duration", "offset", "exitTime", "hasExitTime", "fixedDuration",
               "interruptionSource", "orderedInterruption", "canTransitionToSelf"});
        const std::string to = Text(json, "to", path);
        TransitionConstant* t = New<TransitionConstant>();
        t->m_DestinationState = Destination(machine, to, from, Join(path, "to"));
        std::vector<ConditionConstant*> conditions = Conditions(json, path);
        SetTable(t->m_ConditionConstantArray, t->m_ConditionConstantCount, conditions);
        const std::string name = Text(json, "name", path);
        const std::string described = sourcePath + " -> " + to;
        t->m_ID = Hash(name.empty() ? described : name);
        t->m_UserID = Hash(name);
        t->m_FullPathID = Hash(machine.layerName + "." + described);
        t->m_TransitionDuration = Float(json, "duration", path, 0.0f);
        t->m_TransitionOffset = Float(json, "offset", path, 0.0f);
        const JsonValue* exitTime = Member(json, "exitTime");
        t->m_ExitTime = Float(json, "exitTime", path, 0.0f);
        t->m_HasExitTime = Bool(json, "hasExitTime", path, exitTime != nullptr) ? 1 : 0;
        t->m_HasFixedDuration = Bool(json, "fixedDuration", path, false) ? 1 : 0;
        const std::string source = Text(json, "interruptionSource", path, "none");
        if (source == "none")
            t->m_InterruptionSource = kInterruptionNone;
        else if (source == "source")
            t->m_InterruptionSource = kInterruptionSource;
        else if (source == "destination")
            t->m_InterruptionSource = kInterruptionDestination;
        else if (source == "sourceThenDestination")
            t->m_InterruptionSource = kInterruptionSourceThenDestination;
        else if (source == "destinationThenSource")
            t->m_InterruptionSource = kInterruptionDestinationThenSource;
        else
            Throw(Join(path, "interruptionSource"),
                  "expected \"none\", \"source\", \"destination\", \"sourceThenDestination\" or "
                  "\"destinationThenSource\"");
        t->m_OrderedInterruption = Bool(json, "orderedInterruption", path, true) ? 1 : 0;
        t->m_CanTransitionToSelf = Bool(json, "canTransitionToSelf", path, true) ? 1 : 0;
        if (conditions.empty() && t->m_HasExitTime == 0)
            Throw(path, "a transition without conditions needs an exit time");
        return t;
    }

    uint32_t ClipIndex(const std::string& reference, const std::string& path)
    {
        std::string reason = "no clip";
        AnimationClip* clip = m_Hooks.clip ? m_Hooks.clip(reference, reason) : nullptr;
        if (clip == nullptr)
            Throw(path, reason + " " + Quote(reference));
        auto found = std::find(clips.begin(), clips.end(), clip);
        if (found != clips.end())
            return uint32_t(found - clips.begin());
        clips.push_back(clip);
        return uint32_t(clips.size() - 1);
    }

    BlendTreeConstant* FinishTree(const std::vector<BlendTreeNode*>& nodes)
    {
        BlendTreeConstant* tree = New<BlendTreeConstant>();
        SetTable(tree->m_NodeArray, tree->m_NodeCount, nodes);
        return tree;
    }

    BlendTreeConstant* ClipTree(const std::string& reference, const std::string& path)
    {
        BlendTreeNode* leaf = New<BlendTreeNode>();
        leaf->m_ClipID = ClipIndex(reference, path);
        return FinishTree({leaf});
    }

    // Nodes in breadth-first order: children always follow their parent.
    BlendTreeConstant* Tree(const JsonValue& root, const std::string& rootPath)
    {
        struct Item
        {
            const JsonValue* tree;  // an inner node's tree, null for a clip
            const JsonValue* child; // the child entry that holds it (null for the root)
            std::string path;
        };
        std::vector<Item> items = {{&root, nullptr, rootPath}};
        std::vector<BlendTreeNode*> nodes;
        for (size_t i = 0; i < items.size(); ++i)
        {
            const Item item = items[i];
            BlendTreeNode* node = New<BlendTreeNode>();
            nodes.push_back(node);
            if (item.child != nullptr)
            {
                const float scale = Float(*item.child, "timeScale", item.path, 1.0f);
                if (!(scale > 0.0f))
                    Throw(Join(item.path, "timeScale"), "expected a number above 0");
                node->m_Duration = 1.0f / scale;
                node->m_CycleOffset = Float(*item.child, "cycleOffset", item.path, 0.0f);
                node->m_Mirror = Bool(*item.child, "mirror", item.path, false) ? 1 : 0;
            }
            if (item.tree == nullptr)
            {
                node->m_ClipID = ClipIndex(Text(*item.child, "motion", item.path), Join(item.path, "motion"));
                continue;
            }
            const JsonValue& t = *item.tree;
            const std::string& path = item.path;
            const std::string where = item.child != nullptr ? Join(path, "blendTree") : path;
            Allow(t, where, {"type", "parameter", "parameterY", "normalize", "children"});
            const std::string type = Text(t, "type", where, "1d");
            if (type == "1d")
                node->m_BlendType = kBlend1D;
            else if (type == "simpleDirectional2d")
                node->m_BlendType = kBlendSimpleDirectional2D;
            else if (type == "freeformDirectional2d")
                node->m_BlendType = kBlendFreeformDirectional2D;
            else if (type == "freeformCartesian2d")
                node->m_BlendType = kBlendFreeformCartesian2D;
            else if (type == "direct")
                node->m_BlendType = kBlendDirect;
            else
                Throw(Join(where, "type"), "expected \"1d\", \"simpleDirectional2d\", \"freeformDirectional2d\", "
                                           "\"freeformCartesian2d\" or \"direct\"");
            const bool twoD =
                node->m_BlendType >= kBlendSimpleDirectional2D && node->m_BlendType <= kBlendFreeformCartesian2D;
            if (node->m_BlendType != kBlendDirect)
                node->m_BlendEventID = FindParameter(Text(t, "parameter", where), Join(where, "parameter"), true).id;
            if (twoD)
                node->m_BlendEventYID = FindParameter(Text(t, "parameterY", where), Join(where, "parameterY"), true).id;
            const JsonValue& children = List(t, "children", where);
            if (children.Size() == 0)
                Throw(Join(where, "children"), "expected at least one child");
            std::vector<uint32_t> childIndices;
            std::vector<float> thresholds;
            std::vector<float2> positions;
            std::vector<uint32_t> parameters;
            for (rapidjson::SizeType c = 0; c < children.Size(); ++c)
            {
                const JsonValue& child = children[c];
                const std::string at = At(Join(where, "children"), c);
                Allow(child, at,
                      {"motion", "blendTree", "threshold", "position", "parameter", "timeScale", "cycleOffset",
                       "mirror"});
                const JsonValue* nested = Member(child, "blendTree");
                if ((nested != nullptr) == (Member(child, "motion") != nullptr))
                    Throw(at, "expected a \"motion\" or a \"blendTree\"");
                childIndices.push_back(uint32_t(items.size()));
                items.push_back({nested, &child, at});
                thresholds.push_back(Float(child, "threshold", at, float(c)));
                if (twoD)
                {
                    const JsonValue* p = Member(child, "position");
                    if (p == nullptr || !p->IsArray() || p->Size() != 2 || !(*p)[0].IsNumber() || !(*p)[1].IsNumber())
                        Throw(Join(at, "position"), "expected [x, y]");
                    positions.push_back(float2((*p)[0].GetFloat(), (*p)[1].GetFloat()));
                }
                if (node->m_BlendType == kBlendDirect)
                {
                    const std::string name = Text(child, "parameter", at);
                    parameters.push_back(name.empty() ? kBlendNoParameter
                                                      : FindParameter(name, Join(at, "parameter"), true).id);
                }
            }
            node->m_ChildCount = uint32_t(childIndices.size());
            node->m_ChildIndices.Set(Block(childIndices));
            if (node->m_BlendType == kBlend1D)
            {
                for (size_t k = 1; k < thresholds.size(); ++k)
                    if (thresholds[k] < thresholds[k - 1])
                        Throw(At(Join(where, "children"), k) + ".threshold", "thresholds may not fall");
                Blend1DData* data = New<Blend1DData>();
                data->m_ChildCount = uint32_t(thresholds.size());
                data->m_ChildThresholdArray.Set(Block(thresholds));
                node->m_Blend1DData.Set(data);
            }
            else if (twoD)
            {
                Blend2DData* data = New<Blend2DData>();
                data->m_ChildPositionCount = uint32_t(positions.size());
                data->m_ChildPositionArray.Set(Block(positions));
                if (node->m_BlendType != kBlendSimpleDirectional2D)
                    BakeBlend2DData(*data, node->m_BlendType, m_Alloc);
                node->m_Blend2DData.Set(data);
            }
            else
            {
                BlendDirectData* data = New<BlendDirectData>();
                data->m_ChildCount = uint32_t(parameters.size());
                data->m_ChildParameterIDArray.Set(Block(parameters));
                data->m_NormalizedBlendValues = Bool(t, "normalize", where, false) ? 1 : 0;
                node->m_BlendDirectData.Set(data);
            }
        }
        return FinishTree(nodes);
    }

    void Behaviours(const JsonValue& owner, const std::string& path, uint32_t key, int32_t layer)
    {
        const JsonValue& list = List(owner, "behaviours", path);
        if (list.Size() == 0)
            return;
        StateMachineBehaviourIndexEntry entry;
        entry.hash = key;
        entry.layerIndex = layer;
        entry.first = uint32_t(indices.size());
        entry.count = list.Size();
        for (rapidjson::SizeType b = 0; b < list.Size(); ++b)
        {
            const std::string at = At(Join(path, "behaviours"), b);
            std::string reason = "behaviours are not built here";
            Object* behaviour = m_Hooks.behaviour ? m_Hooks.behaviour(list[b], at, reason) : nullptr;
            if (behaviour == nullptr)
                Throw(at, reason);
            indices.push_back(uint32_t(behaviours.size()));
            behaviours.push_back(behaviour);
        }
        entries.push_back(entry);
    }

    StateConstant* StateRecord(LayerMachine& machine, State& state)
    {
        const JsonValue& json = *state.json;
        const std::string& path = state.where;
        Allow(json, path,
              {"name", "motion", "blendTree", "speed", "speedParameter", "cycleOffset", "cycleOffsetParameter",
               "mirror", "mirrorParameter", "footIK", "writeDefaults", "loop", "tag", "transitions", "behaviours"});
        const std::string name = Text(json, "name", path);
        const SubMachine& sub = machine.subMachines[size_t(state.machine)];
        const std::string inner = sub.path.empty() ? name : sub.path + "." + name;
        const std::string full = machine.layerName + "." + inner;
        StateConstant* record = New<StateConstant>();
        record->m_NameID = Hash(name);
        record->m_PathID = Hash(inner);
        record->m_FullPathID = Hash(full);
        m_Names[record->m_NameID] = name;
        m_Names[record->m_PathID] = inner;
        m_Names[record->m_FullPathID] = full;
        const std::string tag = Text(json, "tag", path);
        record->m_TagID = Hash(tag);
        if (!tag.empty())
            m_Names[record->m_TagID] = tag;
        auto parameterOf = [&](const char* member, bool floatOnly) -> uint32_t {
            const std::string p = Text(json, member, path);
            return p.empty() ? 0u : FindParameter(p, Join(path, member), floatOnly).id;
        };
        record->m_SpeedParamID = parameterOf("speedParameter", true);
        record->m_CycleOffsetParamID = parameterOf("cycleOffsetParameter", true);
        record->m_MirrorParamID = parameterOf("mirrorParameter", false);
        record->m_Speed = Float(json, "speed", path, 1.0f);
        record->m_CycleOffset = Float(json, "cycleOffset", path, 0.0f);
        record->m_Mirror = Bool(json, "mirror", path, false) ? 1 : 0;
        record->m_IKOnFeet = Bool(json, "footIK", path, false) ? 1 : 0;
        record->m_WriteDefaultValues = Bool(json, "writeDefaults", path, true) ? 1 : 0;
        record->m_Loop = Bool(json, "loop", path, false) ? 1 : 0;
        const JsonValue* motion = Member(json, "motion");
        const JsonValue* blend = Member(json, "blendTree");
        if (motion != nullptr && blend != nullptr)
            Throw(path, "a state plays a \"motion\" or a \"blendTree\", not both");
        if (motion != nullptr)
        {
            if (!motion->IsString())
                Throw(Join(path, "motion"), "expected a clip (\"@asset:clips/Walk\")");
            state.perMotionSet.push_back(ClipTree(motion->GetString(), Join(path, "motion")));
        }
        else if (blend != nullptr)
            state.perMotionSet.push_back(Tree(*blend, Join(path, "blendTree")));
        else
            state.perMotionSet.push_back(nullptr);
        std::vector<TransitionConstant*> transitions;
        const JsonValue& list = List(json, "transitions", path);
        for (rapidjson::SizeType t = 0; t < list.Size(); ++t)
            transitions.push_back(Transition(machine, list[t], At(Join(path, "transitions"), t), state.machine, inner));
        SetTable(record->m_TransitionConstantArray, record->m_TransitionConstantCount, transitions);
        Behaviours(json, path, record->m_FullPathID, machine.layerIndex);
        return record;
    }

    SelectorTransitionConstant* SelectorTransition(uint32_t destination, std::vector<ConditionConstant*> conditions)
    {
        SelectorTransitionConstant* t = New<SelectorTransitionConstant>();
        t->m_Destination = destination;
        SetTable(t->m_ConditionConstantArray, t->m_ConditionConstantCount, conditions);
        return t;
    }

    // The state a destination finally plays when nothing is tested: sub-state machines by their
    // default, the way the entry nodes resolve.
    uint32_t DefaultStateOf(const LayerMachine& machine, int32_t sub, int depth = 0)
    {
        const SubMachine& m = machine.subMachines[size_t(sub)];
        if (m.defaultState.empty() || depth > int(machine.subMachines.size()))
            Throw(m.where, "expected a state to start in");
        const uint32_t d = Destination(machine, m.defaultState, sub, Join(m.where, "defaultState"));
        if (d >= kSelectorStateBase)
            return DefaultStateOf(machine, int32_t((d - kSelectorStateBase) / 2), depth + 1);
        return d;
    }

    StateMachineConstant* Finish(LayerMachine& machine)
    {
        StateMachineConstant* record = New<StateMachineConstant>();
        std::vector<StateConstant*> states;
        for (State& state : machine.states)
        {
            std::vector<int32_t> indices;
            std::vector<BlendTreeConstant*> trees;
            for (BlendTreeConstant* tree : state.perMotionSet)
            {
                indices.push_back(tree != nullptr ? int32_t(trees.size()) : kNoBlendTree);
                if (tree != nullptr)
                    trees.push_back(tree);
            }
            state.record->m_BlendTreeConstantIndexCount = uint32_t(indices.size());
            state.record->m_BlendTreeConstantIndexArray.Set(Block(indices));
            SetTable(state.record->m_BlendTreeConstantArray, state.record->m_BlendTreeConstantCount, trees);
            states.push_back(state.record);
        }
        SetTable(record->m_StateConstantArray, record->m_StateConstantCount, states);

        std::vector<TransitionConstant*> any;
        for (rapidjson::SizeType t = 0; t < machine.any->Size(); ++t)
            any.push_back(Transition(machine, (*machine.any)[t], At(machine.anyWhere, t), 0, "AnyState"));
        SetTable(record->m_AnyStateTransitionConstantArray, record->m_AnyStateTransitionConstantCount, any);

        // Two nodes per (sub-)state machine: its entry at 2m, its exit at 2m + 1.
        std::vector<SelectorStateConstant*> selectors;
        for (size_t m = 0; m < machine.subMachines.size(); ++m)
        {
            const SubMachine& sub = machine.subMachines[m];
            const std::string full = sub.path.empty() ? machine.layerName : machine.layerName + "." + sub.path;
            const uint32_t pathHash = Hash(full);
            m_Names[pathHash] = full;
            SelectorStateConstant* entry = New<SelectorStateConstant>();
            entry->m_IsEntry = 1;
            entry->m_FullPathID = pathHash;
            std::vector<SelectorTransitionConstant*> entryList;
            const JsonValue& entries = List(*sub.json, "entryTransitions", sub.where);
            for (rapidjson::SizeType t = 0; t < entries.Size(); ++t)
            {
                const std::string at = At(Join(sub.where, "entryTransitions"), t);
                Allow(entries[t], at, {"to", "conditions"});
                entryList.push_back(
                    SelectorTransition(Destination(machine, Text(entries[t], "to", at), int32_t(m), Join(at, "to")),
                                       Conditions(entries[t], at)));
            }
            DefaultStateOf(machine, int32_t(m)); // a machine has a state to start in
            entryList.push_back(SelectorTransition(
                Destination(machine, sub.defaultState, int32_t(m), Join(sub.where, "defaultState")), {}));
            SetTable(entry->m_TransitionConstantArray, entry->m_TransitionConstantCount, entryList);

            SelectorStateConstant* exit = New<SelectorStateConstant>();
            exit->m_FullPathID = pathHash;
            std::vector<SelectorTransitionConstant*> exitList;
            if (sub.parent >= 0)
            {
                const JsonValue& exits = List(*sub.json, "exitTransitions", sub.where);
                for (rapidjson::SizeType t = 0; t < exits.Size(); ++t)
                {
                    const std::string at = At(Join(sub.where, "exitTransitions"), t);
                    Allow(exits[t], at, {"to", "conditions"});
                    exitList.push_back(
                        SelectorTransition(Destination(machine, Text(exits[t], "to", at), sub.parent, Join(at, "to")),
                                           Conditions(exits[t], at)));
                }
            }
            exitList.push_back(
                SelectorTransition(kSelectorStateBase + 2 * uint32_t(sub.parent >= 0 ? sub.parent : 0), {}));
            SetTable(exit->m_TransitionConstantArray, exit->m_TransitionConstantCount, exitList);
            selectors.push_back(entry);
            selectors.push_back(exit);
            Behaviours(*sub.json, sub.where, pathHash, machine.layerIndex);
        }
        SetTable(record->m_SelectorStateConstantArray, record->m_SelectorStateConstantCount, selectors);
        record->m_DefaultState = DefaultStateOf(machine, 0);
        record->m_MotionSetCount = machine.motionSets;
        return record;
    }

    memory::Allocator& m_Alloc;
    const ControllerSourceHooks& m_Hooks;
    std::map<std::string, Parameter> m_Parameters;
    ValueArrayConstant* m_Values = nullptr;
    ValueArray* m_Defaults = nullptr;
    std::vector<LayerMachine> m_Machines;
};

std::string BuildControllers(ContentBuild& build)
{
    const fs::path folder = build.source / "controllers";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<fs::path> sources;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json" && it->path().filename().string()[0] != '.')
            sources.push_back(it->path());
    if (ec)
        return CutForMessage(folder.string()) + ": cannot be listed (" + ec.message() + ")";
    std::sort(sources.begin(), sources.end());
    for (const fs::path& file : sources)
    {
        const std::string where = CutForMessage(file.string());
        const std::string name = "controllers/" + fs::relative(file, folder, ec).replace_extension().generic_string();
        std::string text;
        if (!ReadFile(file, text))
            return where + ": cannot be read";
        JsonReadTransfer document(static_cast<const char*>(text.data()), text.size(), uint32_t(0),
                                  MemLabelIdentifier(kMemTempAlloc));
        if (document.GetParseError() != 0)
            return where + ": offset " + std::to_string(document.GetParseErrorOffset()) + ": " +
                   GetJsonParseErrorText(document.GetParseError());
        auto* controller = static_cast<AnimatorController*>(
            build.Own(Object::Produce(TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault)));
        controller->SetName(file.stem().string().c_str());
        int32_t behaviourCount = 0;
        std::string behaviourError;
        ControllerSourceHooks hooks;
        hooks.clip = [&](const std::string& reference, std::string& reason) -> AnimationClip* {
            const std::string prefix = "@asset:";
            if (reference.compare(0, prefix.size(), prefix) != 0)
            {
                reason = "expected a clip (\"@asset:clips/Walk\"), not";
                return nullptr;
            }
            AnimationClip* clip = dynamic_cast<AnimationClip*>(build.FindAsset(reference.substr(prefix.size())));
            if (clip == nullptr)
                reason = "no clip";
            return clip;
        };
        hooks.behaviour = [&](const JsonValue& source, const std::string& path, std::string& reason) -> Object* {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            source.Accept(writer);
            auto behaviourDocument = std::make_unique<JsonReadTransfer>(buffer.GetString(), buffer.GetSize(),
                                                                        uint32_t(0), MemLabelIdentifier(kMemTempAlloc));
            Object* made = nullptr;
            CodeScript* script = nullptr;
            SceneBuilder& shared = *build.sharedAssets;
            shared.error.clear();
            const int64_t localID = LocalIdentifierOfPath(name + "/behaviours/" + std::to_string(behaviourCount++));
            const bool built =
                shared.BuildScriptAsset(where + ": " + path, std::move(behaviourDocument), localID, made, script);
            if (made != nullptr)
                build.Own(made);
            if (!built)
            {
                reason = shared.error;
                return nullptr;
            }
            made->SetName(
                (std::string(controller->GetName()) + " behaviour " + std::to_string(behaviourCount)).c_str());
            return made;
        };
        if (std::string error = FillControllerFromJson(*controller, document.GetDocument(), where, hooks);
            !error.empty())
            return error;
        build.AddAsset(name, *controller);
    }
    // The behaviours' fields go in now that every controller's exist.
    if (!build.sharedAssets->FillPendingFields())
        return build.sharedAssets->error;
    return std::string();
}
} // namespace

std::string FillControllerFromJson(AnimatorController& controller, const JsonValue& source, const std::string& where,
                                   const ControllerSourceHooks& hooks)
{
    Builder builder(controller, hooks);
    if (source.IsObject())
        if (const JsonValue* layers = Member(source, "layers"); layers != nullptr && layers->IsArray())
            for (rapidjson::SizeType l = 0; l < layers->Size(); ++l)
                builder.m_LayerJson.push_back(&(*layers)[l]);
    ControllerConstant* constant = nullptr;
    try
    {
        constant = builder.Build(source);
    }
    catch (const SourceError& error)
    {
        return where + ": " + error.path + ": " + error.reason;
    }
    for (AnimationClip* clip : builder.clips)
        controller.GetAnimationClipList().push_back(clip);
    for (Object* behaviour : builder.behaviours)
        controller.GetBehaviourList().push_back(behaviour);
    controller.GetBehaviourTable().entries = builder.entries;
    controller.GetBehaviourTable().indices = builder.indices;
    for (const auto& [hash, name] : builder.m_Names)
        controller.GetTOS()[hash] = name.c_str();
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    WriteBlob(blob, *constant);
    controller.SetConstant(constant, uint32_t(blob.size()));
    if (controller.GetConstant(false) == nullptr)
        return where + ": the built controller does not hold together";
    return std::string();
}

std::string DescribeStoredController(int32_t classID, const std::vector<uint8_t>& bytes)
{
    if (classID != TypeOf<AnimatorController>()->persistentTypeID)
        return std::string();
    auto* controller = static_cast<AnimatorController*>(
        Object::Produce(TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(bytes.data(), bytes.data() + bytes.size());
    std::string text;
    if (ReadObjectFromMemory(*controller, stored, kReadWriteFromSerializedFile))
    {
        const ControllerConstant* c = controller->GetConstant(false);
        char line[512];
        if (c == nullptr)
        {
            std::snprintf(line, sizeof line, "    controller %s: damaged\n", controller->GetName());
            text = line;
        }
        else
        {
            auto nameOf = [&](uint32_t hash) {
                auto found = controller->GetTOS().find(hash);
                return found != controller->GetTOS().end() ? std::string(found->second.c_str()) : std::string("?");
            };
            std::snprintf(line, sizeof line,
                          "    controller %s: %u layers, %u state machines, %u parameters, %zu clips, %zu behaviours\n",
                          controller->GetName(), c->m_LayerCount, c->m_StateMachineCount, c->m_Values->m_Count,
                          controller->GetAnimationClips().size(), controller->GetBehaviours().size());
            text = line;
            for (uint32_t l = 0; l < c->m_LayerCount; ++l)
            {
                const LayerConstant& layer = *c->m_LayerArray[l];
                const StateMachineConstant& machine = *c->m_StateMachineArray[layer.m_StateMachineIndex];
                std::snprintf(line, sizeof line,
                              "      layer %s: state machine %u (motion set %u), %u states, %u any-state transitions, "
                              "%u nodes, default %s, weight %.2f%s\n",
                              nameOf(layer.m_Binding).c_str(), layer.m_StateMachineIndex,
                              layer.m_StateMachineMotionSetIndex, machine.m_StateConstantCount,
                              machine.m_AnyStateTransitionConstantCount, machine.m_SelectorStateConstantCount,
                              machine.m_StateConstantCount > machine.m_DefaultState
                                  ? nameOf(machine.m_StateConstantArray[machine.m_DefaultState]->m_FullPathID).c_str()
                                  : "?",
                              layer.m_DefaultWeight,
                              layer.m_LayerBlendingMode == kLayerBlendingAdditive ? ", additive" : "");
                text += line;
            }
        }
    }
    Object::Destroy(controller);
    return text;
}

ContentKind ControllerSourceKind()
{
    return {"controllers",
            "controllers/**/*.json",
            "AnimatorController in sharedassets0.assets as controllers/<path>, its behaviours beside it",
            "conditions, blend trees and state fields name parameters; transitions name states; motions name clips",
            "each controller's layers, state machines, parameters, clips and behaviours",
            {"clips", "prefabs"},
            &BuildControllers};
}
