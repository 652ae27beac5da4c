// libFuzzer target: stored controller constants. Arbitrary bytes are read as a ControllerConstant
// (binary read in either byte order) into a chained allocator and checked; a constant the check
// keeps gets a controller's records and runs every state machine for a few frames on a plain
// playable tree, with parameters taken from the input's tail. Counts the input merely claims must
// not be allocated, and a kept constant must evaluate without harm.
//
// Input: one option byte (bit 0: swapped byte order; the high nibble: the clip count), then the
// record.

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/Controller.h"
#include "Runtime/Animation/Torvik/StateMachineEvaluation.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"

namespace
{
using namespace torvik;

// Every state mixer input of every motion set as plain arrays.
class PlainTree : public StateMachineTree
{
public:
    struct Input
    {
        float weight = 0;
        int32_t clip = -1;
        int32_t flags = kStateMessageNotSet;
    };
    struct Mixer
    {
        std::vector<Input> inputs;
        float pose = 0;
    };
    struct Set
    {
        Mixer mixers[2];
        int wiring[3] = {0, 1, 2};
        float machine[3] = {0, 0, 0};
    };

    PlainTree(uint32_t motionSets, uint32_t clipInputs) : sets(motionSets)
    {
        for (Set& set : sets)
            for (Mixer& mixer : set.mixers)
                mixer.inputs.resize(clipInputs);
    }

    void SetMachineInputWeight(uint32_t s, uint32_t input, float weight) override { sets[s].machine[input] = weight; }
    void StartInterruption(uint32_t s) override { std::swap(sets[s].wiring[0], sets[s].wiring[2]); }
    void CaptureInterruptionPose(uint32_t) override {}
    void FinishTransition(uint32_t s, bool interrupted) override
    {
        int* w = sets[s].wiring;
        if (interrupted)
        {
            const int old0 = w[0];
            w[0] = w[1];
            w[1] = w[2];
            w[2] = old0;
            return;
        }
        std::swap(w[0], w[1]);
        for (Input& input : sets[s].mixers[w[1]].inputs)
            input = Input();
    }
    bool HasActiveInput(uint32_t s, Slot slot) const override
    {
        const Mixer* m = At(s, slot);
        if (m == nullptr)
            return false;
        if (m->pose != 0)
            return true;
        for (const Input& input : m->inputs)
            if (input.weight != 0)
                return true;
        return false;
    }
    float GetClipWeight(uint32_t s, Slot slot, uint32_t j) const override
    {
        const Mixer* m = At(s, slot);
        return m != nullptr ? m->inputs[j].weight : 0.0f;
    }
    void SetClipWeight(uint32_t s, Slot slot, uint32_t j, float weight) override
    {
        if (Mixer* m = At(s, slot))
            m->inputs[j].weight = weight;
    }
    float GetClipLength(uint32_t s, Slot slot, uint32_t j) const override
    {
        const Mixer* m = At(s, slot);
        return m != nullptr && m->inputs[j].clip >= 0 ? 1.0f : -1.0f;
    }
    void AssignClip(uint32_t s, Slot slot, uint32_t j, int32_t clip) override
    {
        if (Mixer* m = At(s, slot))
            m->inputs[j].clip = clip;
    }
    int32_t GetMessageFlags(uint32_t s, Slot slot, uint32_t j) const override
    {
        const Mixer* m = At(s, slot);
        return m != nullptr ? m->inputs[j].flags : kStateMessageNotSet;
    }
    void SetMessageFlags(uint32_t s, Slot slot, uint32_t j, int32_t flags) override
    {
        if (Mixer* m = At(s, slot))
            m->inputs[j].flags = flags;
    }
    void SetClipPlayback(uint32_t, Slot, uint32_t, const StateClipPlayback&) override {}
    void SetClipTiming(uint32_t, Slot, uint32_t, const StateClipTiming&) override {}
    void SetPoseWeight(uint32_t s, Slot slot, float weight) override
    {
        if (Mixer* m = At(s, slot))
            m->pose = weight;
    }
    void CapturePose(uint32_t, Slot) override {}

private:
    Mixer* At(uint32_t s, Slot slot)
    {
        return sets[s].wiring[slot] == 2 ? nullptr : &sets[s].mixers[sets[s].wiring[slot]];
    }
    const Mixer* At(uint32_t s, Slot slot) const
    {
        return sets[s].wiring[slot] == 2 ? nullptr : &sets[s].mixers[sets[s].wiring[slot]];
    }

    std::vector<Set> sets;
};

template<bool kSwap>
ControllerConstant* Read(const dynamic_array<uint8_t>& bytes, memory::Allocator& alloc)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer<kSwap> transfer;
    transfer.SetupRead(source, 0, bytes.size(), kSwap ? uint32_t(kSwapEndianess) : 0u, kMemAnimation);
    transfer.SetAnimationAllocator(&alloc);
    return ReadNewRecord<ControllerConstant>(transfer);
}

// Parameters from the input's bytes: floats in [-2, 2], ints, bools alternating.
void FillParameters(ValueArray& values, const uint8_t* data, size_t size, uint32_t frame)
{
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        values.m_FloatValues[i] = size > 0 ? float(data[(i + frame) % size]) / 64.0f - 2.0f : 0.0f;
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
        values.m_IntValues[i] = size > 0 ? int32_t(data[(i * 3 + frame) % size] % 5) : 0;
    for (uint32_t i = 0; i < values.m_BoolCount; ++i)
        values.m_BoolValues[i] = ((i + frame) & 1) != 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(size - 1);
    if (size > 1)
        std::memcpy(bytes.data(), data + 1, size - 1);

    memory::ChainedAllocator chain(4096);
    ControllerConstant* constant = (options & 1) != 0 ? Read<true>(bytes, chain) : Read<false>(bytes, chain);
    const uint32_t clipCount = options >> 4;
    if (constant == nullptr || CheckControllerConstant(*constant, clipCount) != nullptr)
        return 0;

    memory::TorvikAllocator alloc(kMemAnimation);
    ControllerInput* input = CreateControllerInput(*constant, alloc);
    ControllerMemory* memory = CreateControllerMemory(*constant, alloc);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, alloc);
    std::vector<ClipMuscleConstant> clips(clipCount);
    std::vector<const ClipMuscleConstant*> clipList;
    for (const ClipMuscleConstant& clip : clips)
        clipList.push_back(&clip);

    for (uint32_t m = 0; m < constant->m_StateMachineCount; ++m)
    {
        const StateMachineConstant& machine = *constant->m_StateMachineArray[m];
        StateMachineWorkspace& machineWorkspace = *workspace->m_StateMachineWorkspace[m];
        PlainTree tree(machine.m_MotionSetCount, machineWorkspace.m_MaxNodeCount);
        StateMachineInput in;
        in.m_DeltaTime = 0.25f;
        in.m_Values = memory->m_Values.Get();
        in.m_Clips = clipList.data();
        in.m_ClipCount = clipCount;
        in.m_GotoStateInfo = constant->m_LayerCount > 0 ? &input->m_GotoStateInfos[0] : nullptr;
        for (uint32_t frame = 0; frame < 8; ++frame)
        {
            FillParameters(*memory->m_Values, data, size, frame);
            in.m_FirstEval = frame == 0 ? 1 : 2;
            EvaluateStateMachine(machine, in, *workspace->m_StateMachineOutput[m], *memory->m_StateMachineMemory[m],
                                 machineWorkspace, tree);
        }
    }
    DestroyControllerWorkspace(workspace, alloc);
    DestroyControllerMemory(memory, alloc);
    DestroyControllerInput(input, alloc);
    return 0;
}
