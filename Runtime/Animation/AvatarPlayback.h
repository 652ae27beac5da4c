#pragma once
// AvatarPlayback: every Animator's recorder. A frame is a byte copy of the Animator's avatar
// memory and, when it has one, its controller memory at one moment, with its time since the first
// recorded frame. Frames are appended without limit (capacity 0) or kept in a ring of n slots
// (capacity n); with capacity -1 (the initial state) nothing can be recorded.
//
//     AvatarPlayback recorder(kMemAnimation);
//     recorder.SetCapacity(3);                          // the last three frames
//     recorder.RecordFrame(memory, controllerMemory, dt);
//     AvatarPlayback::Frame frame;
//     float time = recorder.PlayFrame(0.5f, frame);     // the frame shown at 0.5 s
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Torvik/Memory.h"

namespace torvik
{
struct AvatarMemory;
struct ControllerMemory;
} // namespace torvik

class AvatarPlayback
{
public:
    struct Frame
    {
        torvik::AvatarMemory* avatarMemory = nullptr;
        torvik::ControllerMemory* controllerMemory = nullptr;
        size_t controllerMemorySize = 0;
        float time = 0.0f;
    };

    explicit AvatarPlayback(MemLabelIdentifier label);
    virtual ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    // -1 no storage, 0 unlimited, n a ring of n slots. Drops what was recorded.
    void SetCapacity(int32_t capacity);
    void RecordFrame(const torvik::AvatarMemory& avatarMemory, torvik::ControllerMemory* controllerMemory,
                     float deltaTime);
    // The last frame whose time is not after `time` (the first when all are after it); its copies
    // go to `out` and a controller copy is marked to rebuild the graph state. 0 and `out` untouched
    // when nothing was recorded.
    float PlayFrame(float time, Frame& out);
    float GetCursorTime() const;
    float GetStopTime() const;

    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetStart() const { return m_Start; }
    int32_t GetStop() const { return m_Stop; }
    int32_t GetCursor() const { return m_Cursor; }
    const std::vector<Frame>& GetFrames() const { return m_Frames; }

private:
    int32_t Next(int32_t i) const { return m_Capacity > 0 ? (i + 1) % m_Capacity : i + 1; }
    void FreeFrame(Frame& frame);
    void Clear();

    std::vector<Frame> m_Frames;
    int32_t m_Capacity = -1;
    int32_t m_Start = -1;
    int32_t m_Stop = -1;
    int32_t m_Cursor = -1;
    torvik::memory::TorvikAllocator m_Allocator;
};
