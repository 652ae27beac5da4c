#pragma once
// WWWAudio: a WWW download seen as an IWWWStream by the audio module (the clip a script asks a
// download for reads its sound through it). It holds one reference to the download; destroying
// it makes the download forget its clip and drops the reference.
//
//     WWWAudio* stream = new WWWAudio(www);   // audio memory label; www->Retain() is done here
//     void* clip = audio->CreateAudioClipFromWWW(stream, url, false, false, 0);
//
// Any thread (the kit's file hooks read through it); the download guards its own data.

#include <cstddef>

#include "Runtime/Core/Interfaces/IWWWStream.h"

class WWW;

class WWWAudio : public IWWWStream
{
public:
    explicit WWWAudio(WWW* www);
    ~WWWAudio() override;
    // Under the audio memory label (a `delete` through IWWWStream comes here too).
    static void* operator new(size_t size);
    static void operator delete(void* memory);
    WWWAudio(const WWWAudio&) = delete;
    WWWAudio& operator=(const WWWAudio&) = delete;

    bool IsDone() override;
    const uint8_t* GetPartialData() override;
    uint64_t GetPartialSize() override;
    float GetProgress() override;
    uint64_t GetExpectedLength() override;
    void LockPartialData() override;
    void UnlockPartialData() override;

    WWW* GetWWW() const { return m_WWW; }

private:
    WWW* m_WWW;
};
