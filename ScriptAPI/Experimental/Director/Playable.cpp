#include "ScriptAPI/Experimental/Director/Playable.h"

#include "scriptrt/Box.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

#include <string>

namespace QuellinEngine::Experimental::Director
{
namespace
{
[[noreturn]] void ThrowIndex(const std::string& message)
{
    scriptrt::Throw(System::IndexOutOfRangeException::New(System::String::FromUTF8(message)));
}
} // namespace

bool Playable::IsValid() const
{
    Playable copy = *this;
    return INTERNAL_CALL_IsValidInternal(copy);
}

void Playable::Destroy()
{
    Playables::INTERNAL_CALL_InternalDestroy(*this);
}

int32_t Playable::get_inputCount() const
{
    Playable copy = *this;
    return INTERNAL_CALL_GetInputCountInternal(copy);
}
int32_t Playable::get_outputCount() const
{
    Playable copy = *this;
    return INTERNAL_CALL_GetOutputCountInternal(copy);
}
PlayState Playable::get_state() const
{
    Playable copy = *this;
    return INTERNAL_CALL_GetPlayStateInternal(copy);
}
void Playable::set_state(PlayState value)
{
    Playable copy = *this;
    INTERNAL_CALL_SetPlayStateInternal(copy, value);
}
double Playable::get_time() const
{
    Playable copy = *this;
    return INTERNAL_CALL_GetTimeInternal(copy);
}
void Playable::set_time(double value)
{
    Playable copy = *this;
    INTERNAL_CALL_SetTimeInternal(copy, value);
}
double Playable::get_duration() const
{
    Playable copy = *this;
    return INTERNAL_CALL_GetDurationInternal(copy);
}
void Playable::set_duration(double value)
{
    Playable copy = *this;
    INTERNAL_CALL_SetDurationInternal(copy, value);
}

Playable Playable::GetInput(int32_t inputPort) const
{
    Playable copy = *this;
    Playable result{};
    INTERNAL_CALL_GetInputInternal(copy, inputPort, result);
    return result;
}

Playable Playable::GetOutput(int32_t outputPort) const
{
    Playable copy = *this;
    Playable result{};
    INTERNAL_CALL_GetOutputInternal(copy, outputPort, result);
    return result;
}

Ref<scriptrt::Array<Playable>> Playable::CollectInputs() const
{
    const int32_t count = get_inputCount();
    Ref<scriptrt::Array<Playable>> inputs = scriptrt::Array<Playable>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*inputs)[i] = GetInput(i);
    return inputs;
}

void Playable::SetInputWeight(int32_t inputIndex, float weight)
{
    ValidateInputIndex(inputIndex);
    Playable copy = *this;
    INTERNAL_CALL_SetInputWeightFromIndexInternal(copy, inputIndex, weight);
}

float Playable::GetInputWeight(int32_t inputIndex) const
{
    Playable copy = *this;
    return INTERNAL_CALL_GetInputWeightInternal(copy, inputIndex);
}

void Playable::ValidateInputIndex(int32_t index, bool acceptAny)
{
    if (index == -1 && acceptAny)
        return;
    if (index < 0)
        ThrowIndex("Index must be greater than 0");
    const int32_t count = CollectInputs()->get_Length();
    if (index < count)
        return;
    ThrowIndex("inputIndex " + std::to_string(index) + " is greater than the number of available inputs (" +
               std::to_string(count) + ").");
}

bool Playable::Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    return Playables::INTERNAL_CALL_ConnectInternal(source, target, sourceOutputPort, targetInputPort);
}

void Playable::Disconnect(Playable target, int32_t inputPort)
{
    target.ValidateInputIndex(inputPort);
    Playables::INTERNAL_CALL_DisconnectInternal(target, inputPort);
}

int32_t Playable::GetHashCode() const
{
    return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_Ptr))) ^ m_Version;
}

bool Playable::Equals(Ref<System::Object> other) const
{
    System::Object* o = other.object();
    if (o == nullptr)
        return false;
    if (o->GetClassInfo() == Class())
        return scriptrt::Unbox<Playable>(other).GetHashCode() == GetHashCode();
    return o->GetHashCode() == GetHashCode();
}

bool Playable::INTERNAL_CALL_IsValidInternal(Playable& self)
{
    return SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_IsValidInternal(QuellinEngine."
                        "Experimental.Director.Playable&)",
                        bool(Playable*))(&self);
}
PlayState Playable::INTERNAL_CALL_GetPlayStateInternal(Playable& self)
{
    return SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetPlayStateInternal("
                        "QuellinEngine.Experimental.Director.Playable&)",
                        PlayState(Playable*))(&self);
}
void Playable::INTERNAL_CALL_SetPlayStateInternal(Playable& self, PlayState state)
{
    SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_SetPlayStateInternal(QuellinEngine."
                 "Experimental.Director.Playable&,QuellinEngine.Experimental.Director.PlayState)",
                 void(Playable*, PlayState))
    (&self, state);
}
double Playable::INTERNAL_CALL_GetTimeInternal(Playable& self)
{
    return SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetTimeInternal(QuellinEngine."
                        "Experimental.Director.Playable&)",
                        double(Playable*))(&self);
}
void Playable::INTERNAL_CALL_SetTimeInternal(Playable& self, double time)
{
    SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_SetTimeInternal(QuellinEngine."
                 "Experimental.Director.Playable&,System.Double)",
                 void(Playable*, double))
    (&self, time);
}
double Playable::INTERNAL_CALL_GetDurationInternal(Playable& self)
{
    return SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetDurationInternal("
                        "QuellinEngine.Experimental.Director.Playable&)",
                        double(Playable*))(&self);
}
void Playable::INTERNAL_CALL_SetDurationInternal(Playable& self, double duration)
{
    SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_SetDurationInternal(QuellinEngine."
                 "Experimental.Director.Playable&,System.Double)",
                 void(Playable*, double))
    (&self, duration);
}
int32_t Playable::INTERNAL_CALL_GetInputCountInternal(Playable& self)
{
    return SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputCountInternal("
                        "QuellinEngine.Experimental.Director.Playable&)",
                        int32_t(Playable*))(&self);
}
int32_t Playable::INTERNAL_CALL_GetOutputCountInternal(Playable& self)
{
    return SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetOutputCountInternal("
                        "QuellinEngine.Experimental.Director.Playable&)",
                        int32_t(Playable*))(&self);
}
void Playable::INTERNAL_CALL_GetInputInternal(Playable& self, int32_t index, Playable& result)
{
    SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputInternal(QuellinEngine."
                 "Experimental.Director.Playable&,System.Int32,QuellinEngine.Experimental.Director.Playable&)",
                 void(Playable*, int32_t, Playable*))
    (&self, index, &result);
}
void Playable::INTERNAL_CALL_GetOutputInternal(Playable& self, int32_t index, Playable& result)
{
    SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetOutputInternal(QuellinEngine."
                 "Experimental.Director.Playable&,System.Int32,QuellinEngine.Experimental.Director.Playable&)",
                 void(Playable*, int32_t, Playable*))
    (&self, index, &result);
}
void Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal(Playable& self, int32_t index, float weight)
{
    SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal("
                 "QuellinEngine.Experimental.Director.Playable&,System.Int32,System.Single)",
                 void(Playable*, int32_t, float))
    (&self, index, weight);
}
float Playable::INTERNAL_CALL_GetInputWeightInternal(Playable& self, int32_t index)
{
    return SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputWeightInternal("
                        "QuellinEngine.Experimental.Director.Playable&,System.Int32)",
                        float(Playable*, int32_t))(&self, index);
}

Ref<System::Object> Playables::CastTo(Playable playable, Ref<System::Type> type)
{
    return CastToInternal(type, playable.m_Ptr, playable.m_Version);
}

Ref<System::Object> Playables::CastToInternal(Ref<System::Type> type, void* node, int32_t version)
{
    return Ref<System::Object>(
        SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playables::CastToInternal(System.Type,System.IntPtr,System."
                     "Int32)",
                     System::Object * (System::Type*, void*, int32_t))(type.get(), node, version));
}

void Playables::INTERNAL_CALL_InternalDestroy(Playable& playable)
{
    SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playables::INTERNAL_CALL_InternalDestroy(QuellinEngine."
                 "Experimental.Director.Playable&)",
                 void(Playable*))
    (&playable);
}

bool Playables::INTERNAL_CALL_ConnectInternal(Playable& source, Playable& target, int32_t sourceOutputPort,
                                              int32_t targetInputPort)
{
    return SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playables::INTERNAL_CALL_ConnectInternal(QuellinEngine."
                        "Experimental.Director.Playable&,QuellinEngine.Experimental.Director.Playable&,System.Int32,"
                        "System.Int32)",
                        bool(Playable*, Playable*, int32_t, int32_t))(&source, &target, sourceOutputPort,
                                                                      targetInputPort);
}

void Playables::INTERNAL_CALL_DisconnectInternal(Playable& target, int32_t inputPort)
{
    SCRIPT_ICALL("QuellinEngine.Experimental.Director.Playables::INTERNAL_CALL_DisconnectInternal(QuellinEngine."
                 "Experimental.Director.Playable&,System.Int32)",
                 void(Playable*, int32_t))
    (&target, inputPort);
}
} // namespace QuellinEngine::Experimental::Director

using QuellinEngine::Experimental::Director::Playable;
using QuellinEngine::Experimental::Director::Playables;

SCRIPT_REFLECT(QuellinEngine::Experimental::Director::FrameData, "QuellinEngine.Experimental.Director",
               SCRIPT_FIELD(m_UpdateId), SCRIPT_FIELD(m_Time), SCRIPT_FIELD(m_LastTime), SCRIPT_FIELD(m_TimeScale),
               SCRIPT_PROPERTY(updateId), SCRIPT_PROPERTY(time), SCRIPT_PROPERTY(lastTime), SCRIPT_PROPERTY(deltaTime),
               SCRIPT_PROPERTY(timeScale));
static_assert(sizeof(QuellinEngine::Experimental::Director::FrameData) == 32, "the native frame data's layout");

SCRIPT_REFLECT(Playable, "QuellinEngine.Experimental.Director", SCRIPT_FIELD(m_Ptr), SCRIPT_FIELD(m_Version),
               SCRIPT_METHOD(IsValid), SCRIPT_METHOD(Destroy), SCRIPT_PROPERTY(inputCount),
               SCRIPT_PROPERTY(outputCount), SCRIPT_PROPERTY(state), SCRIPT_PROPERTY(time), SCRIPT_PROPERTY(duration),
               SCRIPT_METHOD(GetInput), SCRIPT_METHOD(GetOutput), SCRIPT_METHOD(CollectInputs),
               SCRIPT_METHOD(SetInputWeight), SCRIPT_METHOD(GetInputWeight),
               SCRIPT_METHOD_SIG(ValidateInputIndex, void(int32_t)),
               SCRIPT_METHOD_SIG(ValidateInputIndex, void(int32_t, bool)), SCRIPT_METHOD(Connect),
               SCRIPT_METHOD(Disconnect), SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetHashCode),
               SCRIPT_METHOD(INTERNAL_CALL_IsValidInternal), SCRIPT_METHOD(INTERNAL_CALL_GetPlayStateInternal),
               SCRIPT_METHOD(INTERNAL_CALL_SetPlayStateInternal), SCRIPT_METHOD(INTERNAL_CALL_GetTimeInternal),
               SCRIPT_METHOD(INTERNAL_CALL_SetTimeInternal), SCRIPT_METHOD(INTERNAL_CALL_GetDurationInternal),
               SCRIPT_METHOD(INTERNAL_CALL_SetDurationInternal), SCRIPT_METHOD(INTERNAL_CALL_GetInputCountInternal),
               SCRIPT_METHOD(INTERNAL_CALL_GetOutputCountInternal), SCRIPT_METHOD(INTERNAL_CALL_GetInputInternal),
               SCRIPT_METHOD(INTERNAL_CALL_GetOutputInternal),
               SCRIPT_METHOD(INTERNAL_CALL_SetInputWeightFromIndexInternal),
               SCRIPT_METHOD(INTERNAL_CALL_GetInputWeightInternal));
static_assert(sizeof(Playable) == 16 && offsetof(Playable, m_Version) == 8, "the native handle's layout");

SCRIPT_REFLECT(Playables, "QuellinEngine.Experimental.Director", SCRIPT_METHOD(IsValid), SCRIPT_METHOD(GetInputCount),
               SCRIPT_METHOD(GetOutputCount), SCRIPT_METHOD(GetPlayState), SCRIPT_METHOD(SetPlayState),
               SCRIPT_METHOD(GetTime), SCRIPT_METHOD(SetTime), SCRIPT_METHOD(GetDuration), SCRIPT_METHOD(SetDuration),
               SCRIPT_METHOD(GetInput), SCRIPT_METHOD(GetOutput), SCRIPT_METHOD(GetInputWeight),
               SCRIPT_METHOD(SetInputWeight), SCRIPT_METHOD(CheckInputBounds), SCRIPT_METHOD(Equals),
               SCRIPT_METHOD(CastTo), SCRIPT_METHOD(CastToInternal), SCRIPT_METHOD(INTERNAL_CALL_InternalDestroy),
               SCRIPT_METHOD(INTERNAL_CALL_ConnectInternal), SCRIPT_METHOD(INTERNAL_CALL_DisconnectInternal));
