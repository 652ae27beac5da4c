#include "Runtime/Audio/ScriptAudioBuffers.h"

#include <algorithm>
#include <cstring>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioScriptingHooks.h"

namespace
{
ScriptAudioBuffers::Array MakeArray(uint32_t length)
{
    ScriptAudioBuffers::Array array;
    const AudioScriptingHooks* hooks = GetAudioScriptingHooks();
    if (hooks == nullptr || hooks->newFloatArray == nullptr || hooks->freeFloatArray == nullptr)
        return array;
    array.pin = hooks->newFloatArray(length, &array.data);
    if (array.pin == 0 || array.data == nullptr)
        return ScriptAudioBuffers::Array();
    array.length = length;
    return array;
}

void FreeArray(ScriptAudioBuffers::Array& array)
{
    const AudioScriptingHooks* hooks = GetAudioScriptingHooks();
    if (array.pin != 0 && hooks != nullptr && hooks->freeFloatArray != nullptr)
        hooks->freeFloatArray(array.pin);
    array = ScriptAudioBuffers::Array();
}
} // namespace

ScriptAudioBuffers::~ScriptAudioBuffers()
{
    Release();
}

void ScriptAudioBuffers::Allocate(audiokit::System* system)
{
    if (system == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_FilterMutex);
    unsigned length = 0;
    int buffers = 0;
    AUDIO_KIT_CALL(system->getDSPBufferSize(&length, &buffers));
    int outputs = 0, inputs = 0;
    AUDIO_KIT_CALL(system->getSoftwareFormat(nullptr, nullptr, &outputs, &inputs, nullptr, nullptr));
    FreeArray(m_Array);
    const uint32_t n = length * static_cast<uint32_t>(std::max(std::max(outputs, inputs), 0));
    if (n == 0)
        return;
    m_Array = MakeArray(n);
    if (m_Array.pin != 0)
        ++m_ArraysMade;
}

void ScriptAudioBuffers::Release()
{
    std::lock_guard<std::recursive_mutex> guard(m_FilterMutex);
    FreeArray(m_Array);
}

ScriptAudioBuffers::Array ScriptAudioBuffers::GetFilterReadArray(uint32_t n)
{
    if (m_Array.pin != 0 && m_Array.length == n)
        return m_Array;
    Array made = MakeArray(n);
    if (made.pin == 0)
        return made;
    ++m_ArraysMade;
    if (m_Array.pin != 0)
        std::memcpy(made.data, m_Array.data, sizeof(float) * std::min(n, m_Array.length));
    FreeArray(m_Array);
    m_Array = made;
    return m_Array;
}
