#pragma once
// SoundUserDataGeneric: the record the sound layer attaches to kit sounds and channels as their
// user data, and the sound layer's main-thread check.
//
//     SoundUserDataGeneric data = SoundUserDataGeneric::Make<SoundChannelInstance>(this);
//     channel->setUserData(&data);
//     if (SoundChannelInstance* c = SoundUserDataGeneric::Get<SoundChannelInstance>(userData)) ...
//
// The tag is the standard CRC-32 of a text naming the owner type, so a record of another type
// (a sound's, where a channel's is expected) is told apart and ignored.

#include <cstdint>

struct SoundUserDataGeneric
{
    uint32_t tag = 0;
    void* owner = nullptr;
    const char* text = nullptr;

    template<class T>
    static SoundUserDataGeneric Make(T* owner)
    {
        return SoundUserDataGeneric{TagOf<T>(), owner, T::kUserDataText};
    }
    // The owner when the record carries T's tag, else null.
    template<class T>
    static T* Get(const void* userData)
    {
        const SoundUserDataGeneric* data = static_cast<const SoundUserDataGeneric*>(userData);
        if (data == nullptr || data->tag != TagOf<T>())
            return nullptr;
        return static_cast<T*>(data->owner);
    }
    template<class T>
    static uint32_t TagOf()
    {
        static const uint32_t tag = Crc32(T::kUserDataText);
        return tag;
    }
    // The standard CRC-32 (reflected, polynomial 0xEDB88320) of a C string.
    static uint32_t Crc32(const char* text);
};

// Every operation of the sound layer begins with this: on another thread than the main one it
// logs "Function <signature> may only be called from main thread!" and stops the program.
void SoundCheckMainThread(const char* signature);
