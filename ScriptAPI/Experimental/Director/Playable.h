#pragma once
// QuellinEngine.Experimental.Director.Playable: the script's handle on a node of a playable graph,
// the node's record address and the version it had when the handle was made. Every copy of a
// handle turns invalid at once when the node is destroyed. Two invalid handles occur: the
// zero-initialised one (version 0: never created; calls ask for the Create method) and the empty
// place the engine writes for a missing input or output (no record, version 10).
//
//     GenericMixerPlayable mixer = GenericMixerPlayable::Create();
//     Playable root = mixer.get_handle();
//     Playable::Connect(source, root, -1, -1);   // appends an input of weight 1
//     root.SetInputWeight(0, 0.5f);              // IndexOutOfRangeException for a bad index
//     root.Destroy();                            // every copy of root is invalid from now on
//
// PlayState, FrameData (what the callbacks of script playables receive) and the static
// Playables class sit beside it.
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Object.h"

namespace System
{
class Type;
}

namespace QuellinEngine::Experimental::Director
{
using scriptrt::Ref;

enum class PlayState : int32_t
{
    Paused = 0,
    Playing = 1,
};
SCRIPT_ENUM(PlayState, "QuellinEngine.Experimental.Director", Paused, Playing);

// The frame a graph evaluates: the update count of the graph's clock, its time before and after
// the step and the time scale of the step.
struct FrameData
{
    SCRIPT_STRUCT(FrameData);
    int32_t m_UpdateId;
    double m_Time;
    double m_LastTime;
    float m_TimeScale;

    int32_t get_updateId() const { return m_UpdateId; }
    double get_time() const { return m_Time; }
    double get_lastTime() const { return m_LastTime; }
    double get_deltaTime() const { return m_Time - m_LastTime; }
    float get_timeScale() const { return m_TimeScale; }
};

struct Playable
{
    SCRIPT_STRUCT(Playable);
    void* m_Ptr;
    int32_t m_Version;

    bool IsValid() const;
    void Destroy();

    int32_t get_inputCount() const;
    int32_t get_outputCount() const;
    PlayState get_state() const;
    void set_state(PlayState value);
    double get_time() const;
    void set_time(double value);
    double get_duration() const;
    void set_duration(double value);

    Playable GetInput(int32_t inputPort) const;
    Playable GetOutput(int32_t outputPort) const;
    // The handle of every input, in index order (the empty place for an empty input).
    Ref<scriptrt::Array<Playable>> CollectInputs() const;
    void SetInputWeight(int32_t inputIndex, float weight);
    // 0 for an index outside the inputs.
    float GetInputWeight(int32_t inputIndex) const;
    // Raises IndexOutOfRangeException unless 0 <= index < the input count; acceptAny lets -1
    // (the next free input) pass.
    void ValidateInputIndex(int32_t index) { ValidateInputIndex(index, false); }
    void ValidateInputIndex(int32_t index, bool acceptAny);

    static bool Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort);
    static void Disconnect(Playable target, int32_t inputPort);

    // Equal when the hash codes are equal: the record address's low 32 bits XOR the version.
    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const;

    static bool INTERNAL_CALL_IsValidInternal(Playable& self);
    static PlayState INTERNAL_CALL_GetPlayStateInternal(Playable& self);
    static void INTERNAL_CALL_SetPlayStateInternal(Playable& self, PlayState state);
    static double INTERNAL_CALL_GetTimeInternal(Playable& self);
    static void INTERNAL_CALL_SetTimeInternal(Playable& self, double time);
    static double INTERNAL_CALL_GetDurationInternal(Playable& self);
    static void INTERNAL_CALL_SetDurationInternal(Playable& self, double duration);
    static int32_t INTERNAL_CALL_GetInputCountInternal(Playable& self);
    static int32_t INTERNAL_CALL_GetOutputCountInternal(Playable& self);
    static void INTERNAL_CALL_GetInputInternal(Playable& self, int32_t index, Playable& result);
    static void INTERNAL_CALL_GetOutputInternal(Playable& self, int32_t index, Playable& result);
    static void INTERNAL_CALL_SetInputWeightFromIndexInternal(Playable& self, int32_t index, float weight);
    static float INTERNAL_CALL_GetInputWeightInternal(Playable& self, int32_t index);
};

// The graph operations on handles passed by value, and the internal calls that connect,
// disconnect, destroy and cast.
class Playables : public System::Object
{
    SCRIPT_CLASS(Playables, System::Object);

public:
    static bool IsValid(Playable playable) { return playable.IsValid(); }
    static int32_t GetInputCount(Playable playable) { return playable.get_inputCount(); }
    static int32_t GetOutputCount(Playable playable) { return playable.get_outputCount(); }
    static PlayState GetPlayState(Playable playable) { return playable.get_state(); }
    static void SetPlayState(Playable playable, PlayState state) { playable.set_state(state); }
    static double GetTime(Playable playable) { return playable.get_time(); }
    static void SetTime(Playable playable, double time) { playable.set_time(time); }
    static double GetDuration(Playable playable) { return playable.get_duration(); }
    static void SetDuration(Playable playable, double duration) { playable.set_duration(duration); }
    static Playable GetInput(Playable playable, int32_t index) { return playable.GetInput(index); }
    static Playable GetOutput(Playable playable, int32_t index) { return playable.GetOutput(index); }
    static float GetInputWeight(Playable playable, int32_t index) { return playable.GetInputWeight(index); }
    static void SetInputWeight(Playable playable, int32_t index, float weight)
    {
        playable.SetInputWeight(index, weight);
    }
    static bool CheckInputBounds(Playable, int32_t) { return true; }
    static bool Equals(Playable playable, Ref<System::Object> other) { return playable.Equals(other); }
    // A new object of the type bound to the playable; null for a destroyed one, InvalidCastException
    // for a type the playable is not.
    static Ref<System::Object> CastTo(Playable playable, Ref<System::Type> type);

    static Ref<System::Object> CastToInternal(Ref<System::Type> type, void* node, int32_t version);
    static void INTERNAL_CALL_InternalDestroy(Playable& playable);
    static bool INTERNAL_CALL_ConnectInternal(Playable& source, Playable& target, int32_t sourceOutputPort,
                                              int32_t targetInputPort);
    static void INTERNAL_CALL_DisconnectInternal(Playable& target, int32_t inputPort);
};
} // namespace QuellinEngine::Experimental::Director
