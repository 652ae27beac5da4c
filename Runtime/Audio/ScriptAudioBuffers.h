#pragma once
// ScriptAudioBuffers: the managed sample array script filters read and write, with the recursive
// filter mutex the mixer thread holds around each script filter block. The audio manager makes
// one on first use (AudioManager::GetScriptAudioBuffers).
//
//     ScriptAudioBuffers& buffers = GetAudioManager().GetScriptAudioBuffers();
//     std::lock_guard<std::recursive_mutex> guard(buffers.GetFilterMutex());
//     ScriptAudioBuffers::Array array = buffers.GetFilterReadArray(length * channels);
//     std::memcpy(array.data, in, sizeof(float) * array.length);   // then the script call
//
// The arrays are made through the script hooks (AudioScriptingHooks); without them, or while
// audio is disabled, there is no array and GetFilterReadArray answers an empty one.

#include <cstdint>
#include <mutex>

namespace audiokit
{
class System;
}

class ScriptAudioBuffers
{
public:
    struct Array
    {
        uint32_t pin = 0;      // the managed array's pin, 0 for none
        float* data = nullptr; // its first element
        uint32_t length = 0;   // floats
    };

    ScriptAudioBuffers() = default;
    ~ScriptAudioBuffers();
    ScriptAudioBuffers(const ScriptAudioBuffers&) = delete;
    ScriptAudioBuffers& operator=(const ScriptAudioBuffers&) = delete;

    // A fresh filter array of the kit's DSP buffer length x max(output, input channels) floats,
    // for the current script domain; nothing without a system.
    void Allocate(audiokit::System* system);
    // Drops the array (the script domain it lived in is going).
    void Release();
    // The cached array when it holds n floats; else a new one of n floats that starts with the
    // cached values (as many as both hold) and is cached from then on, so steady blocks reuse it.
    // Call with the filter mutex held.
    Array GetFilterReadArray(uint32_t n);
    const Array& GetCachedArray() const { return m_Array; }
    std::recursive_mutex& GetFilterMutex() { return m_FilterMutex; }
    // Arrays made so far (tests count allocations on the mixer thread).
    uint32_t GetArraysMade() const { return m_ArraysMade; }

private:
    Array m_Array;
    uint32_t m_ArraysMade = 0;
    std::recursive_mutex m_FilterMutex;
};
