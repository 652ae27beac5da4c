#pragma once
// The engine's inner pieces: the worker pool, node evaluation and output encoding.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Kits/ProceduralTextures/ProcTexGraph.h"

namespace proctex
{
// A node's picture: RGBA float32, top row first.
struct Picture
{
    int32_t width = 0;
    int32_t height = 0;
    float* pixels = nullptr;

    const float* At(int32_t x, int32_t y) const { return pixels + (size_t(y) * size_t(width) + size_t(x)) * 4; }
};

// An image input's pixels as the engine keeps them (its own copy).
struct ImageValue
{
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* pixels = nullptr; // RGBA8, width * 4 bytes a row
};

// Threads that split rows of one job among themselves; the calling thread takes part. One job
// runs at a time; rows are handed out in chunks, so the split never changes a row's result.
class WorkerPool
{
public:
    ~WorkerPool();
    // Runs body(y0, y1) over [0, rows) with at most `workers` threads in all.
    void ParallelRows(int32_t rows, int32_t workers, const std::function<void(int32_t, int32_t)>& body);

private:
    void Loop();
    void Work();

    std::mutex m_JobMutex; // one job at a time
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    std::vector<std::thread> m_Threads;
    const std::function<void(int32_t, int32_t)>* m_Body = nullptr;
    int32_t m_Rows = 0;
    int32_t m_Chunk = 1;
    int32_t m_NextRow = 0;
    int32_t m_Wanted = 0; // helper threads the job asks for
    int32_t m_Joined = 0; // helper threads that took the job
    int32_t m_Active = 0; // helpers still working on it
    uint64_t m_Job = 0;
    bool m_Stop = false;
};

// Evaluates one node into `out` (already sized). params are the node's resolved parameter slots;
// refs its referenced pictures (null where left out); image the bound image input, if any.
void EvaluateNode(const Node& node, const float* params, const Picture* const refs[4], int32_t seed,
                  const ImageValue* image, Picture& out, WorkerPool& pool, int32_t workers,
                  const std::function<float*(size_t)>& scratch);

// Bytes of one level of a kit format.
size_t LevelBytes(int32_t format, int32_t width, int32_t height);
// Encodes RGBA8 pixels (width * 4 bytes a row) of one level into `out` (LevelBytes long).
void EncodeLevel(int32_t format, const uint8_t* rgba, int32_t width, int32_t height, uint8_t* out);
// The next mip level by a 2 x 2 box.
void Downsample(const uint8_t* rgba, int32_t width, int32_t height, uint8_t* out);
} // namespace proctex
