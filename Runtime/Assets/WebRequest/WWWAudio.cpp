#include "Runtime/Assets/WebRequest/WWWAudio.h"

#include "Runtime/Assets/WebRequest/WWW.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

void* WWWAudio::operator new(size_t size)
{
    return LabeledNew(size, kMemAudio, alignof(WWWAudio), __FILE__, __LINE__);
}

void WWWAudio::operator delete(void* memory)
{
    LabeledDelete(memory, kMemAudio);
}

WWWAudio::WWWAudio(WWW* www) : m_WWW(www)
{
    m_WWW->Retain();
}

WWWAudio::~WWWAudio()
{
    m_WWW->SetAudioClip(nullptr);
    m_WWW->Release();
}

bool WWWAudio::IsDone()
{
    return m_WWW->IsDone();
}

const uint8_t* WWWAudio::GetPartialData()
{
    return m_WWW->GetPartialData();
}

uint64_t WWWAudio::GetPartialSize()
{
    return m_WWW->GetPartialSize();
}

float WWWAudio::GetProgress()
{
    return m_WWW->GetProgress();
}

uint64_t WWWAudio::GetExpectedLength()
{
    return m_WWW->GetExpectedLength();
}

void WWWAudio::LockPartialData()
{
    m_WWW->LockPartialData();
}

void WWWAudio::UnlockPartialData()
{
    m_WWW->UnlockPartialData();
}
