#include "Runtime/Animation/AvatarPlayback.h"

#include <cstring>
#include <new>

#include "Runtime/Animation/Torvik/AvatarRecords.h"
#include "Runtime/Animation/Torvik/Controller.h"
#include "Runtime/Animation/Torvik/StateMachine.h"
#include "Runtime/Core/Logging/LogAssert.h"

AvatarPlayback::AvatarPlayback(MemLabelIdentifier label) : m_Allocator(label)
{
}

AvatarPlayback::~AvatarPlayback()
{
    Clear();
}

void AvatarPlayback::FreeFrame(Frame& frame)
{
    m_Allocator.DeallocateIfSet(frame.avatarMemory);
    m_Allocator.DeallocateIfSet(frame.controllerMemory);
    frame = Frame();
}

void AvatarPlayback::Clear()
{
    for (Frame& frame : m_Frames)
        FreeFrame(frame);
    m_Frames.clear();
    m_Start = m_Stop = m_Cursor = -1;
}

void AvatarPlayback::SetCapacity(int32_t capacity)
{
    Clear();
    m_Capacity = capacity < -1 ? -1 : capacity;
    if (m_Capacity > 0)
        m_Frames.resize(size_t(m_Capacity));
}

void AvatarPlayback::RecordFrame(const torvik::AvatarMemory& avatarMemory, torvik::ControllerMemory* controllerMemory,
                                 float deltaTime)
{
    if (m_Capacity == -1)
    {
        LogWarningMessage("Could not record Animator. Frame allocation has failed.");
        return;
    }
    Frame frame;
    frame.time = m_Start == -1 ? 0.0f : m_Frames[size_t(m_Cursor)].time + deltaTime;
    // The avatar memory has no parts: its blob is the record itself.
    if (void* block = m_Allocator.Allocate(sizeof(torvik::AvatarMemory), 16))
    {
        std::memcpy(block, &avatarMemory, sizeof(torvik::AvatarMemory));
        frame.avatarMemory = static_cast<torvik::AvatarMemory*>(block);
    }
    if (controllerMemory != nullptr)
        frame.controllerMemory =
            torvik::CopyControllerMemoryContiguous(*controllerMemory, m_Allocator, frame.controllerMemorySize);
    m_Cursor = Next(m_Cursor);
    if (m_Start == -1 || m_Start == m_Cursor)
        m_Start = Next(m_Start);
    m_Stop = m_Cursor;
    if (m_Capacity == 0)
        m_Frames.push_back(frame);
    else
    {
        FreeFrame(m_Frames[size_t(m_Cursor)]);
        m_Frames[size_t(m_Cursor)] = frame;
    }
}

float AvatarPlayback::PlayFrame(float time, Frame& out)
{
    if (m_Start == -1)
        return 0.0f;
    int32_t chosen = m_Stop;
    int32_t previous = m_Start;
    for (int32_t i = m_Start;; i = Next(i))
    {
        if (m_Frames[size_t(i)].time > time)
        {
            chosen = i == m_Start ? m_Start : previous;
            break;
        }
        previous = i;
        if (i == m_Stop)
            break;
    }
    m_Cursor = chosen;
    Frame& frame = m_Frames[size_t(chosen)];
    out = frame;
    if (torvik::ControllerMemory* memory = frame.controllerMemory)
        for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
            memory->m_StateMachineMemory[i]->m_ResetPlayableGraph = true;
    return frame.time;
}

float AvatarPlayback::GetCursorTime() const
{
    return m_Cursor == -1 ? -1.0f : m_Frames[size_t(m_Cursor)].time;
}

float AvatarPlayback::GetStopTime() const
{
    return m_Cursor == -1 ? -1.0f : m_Frames[size_t(m_Stop)].time;
}
