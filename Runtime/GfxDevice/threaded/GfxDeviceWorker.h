#pragma once
// GfxDeviceWorker: the render-thread half of the threaded device. It owns the real device, reads
// the command stream the device client writes (GfxCommandStream.h) and calls the real device for
// each command; callers that need an answer wait on its semaphores.
//
//     GfxDeviceWorker worker(&ring, realDevice);
//     worker.StartThread();                 // "QuellinGfxDeviceWorker": runs until kGfxCmdQuit
//     ...                                   // the client writes commands into ring
//     worker.WaitForReply();                // after a synchronous command
//
// Without a thread of its own, RunCommand reads and executes one command on the calling thread
// (tests drive it that way). An identifier it does not handle is logged with the previous command
// ("Gfx command not handled: %d (Last command: %d)") and nothing of it is consumed.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

class AtomicQueue;
class GfxDevice;
class GpuProgram;
class ThreadedDisplayList;

// One GPU-program creation carried from a calling thread to the render thread: the worker
// creates the program, stores it through `result` and signals `done`.
struct GpuProgramRequest
{
    int32_t programType;
    std::vector<uint8_t> source;
    void* extra;
    GpuProgram** result;
    Semaphore done;
};

class GfxDeviceWorker
{
public:
    GfxDeviceWorker(CommandStreamBuffer* mainStream, GfxDevice* realDevice);
    // Joins the thread; the real device stays (its owner destroys it).
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Starts the render thread: it takes the device's thread ownership and runs the loop.
    void StartThread();
    bool HasThread() const { return m_ThreadStarted; }
    // True on this worker's own render thread.
    bool IsWorkerThread() const;
    // Joins a started thread (the loop must have read kGfxCmdQuit).
    void JoinThread();

    // The loop: commands of the main stream until kGfxCmdQuit.
    void Run();
    // Reads and executes exactly one command.
    void RunCommand(CommandStreamBuffer& stream);
    // Plays a display list on the calling thread (a client that does not record its calls).
    void PlayDisplayList(ThreadedDisplayList& list);
    int32_t GetPlayingDepth() const { return m_Depth; }
    virtual void ReportUnhandledCommand(uint32_t lastCommand, uint32_t command, CommandStreamBuffer& stream);
    // -1: no processor preference; 2: the engine's normal thread priority.
    virtual int32_t GetThreadAffinity() const { return -1; }
    virtual int32_t GetThreadPriority() const { return 2; }

    // Program creation on the render thread: the client queues a request, sends
    // kGfxCmdProgramRequests and waits on the request's semaphore; the worker creates every
    // queued program when it reads the command. Any thread may queue.
    static GpuProgramRequest* CreateGpuProgramRequest(int32_t programType, const void* source, uint32_t size,
                                                      void* extra, GpuProgram** result);
    static void DestroyGpuProgramRequest(GpuProgramRequest* request);
    void QueueProgramRequest(GpuProgramRequest* request);
    void ProcessProgramRequests();

    // The client's waits.
    void WaitForReply() { m_ReplySemaphore.WaitForSignal(); }
    void WaitForPresent() { m_PresentSemaphore.WaitForSignal(); }
    void WaitForFenceSignal() { m_FenceSemaphore.WaitForSignal(); }
    uint32_t GetPassedFence() const { return m_PassedFence.load(std::memory_order_acquire); }
    // The real device's statistics as of the last kGfxCmdSynchronizeStats, copied under the lock.
    void CopyStatisticsTo(GfxDeviceStats& destination);

    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    bool HasQuit() const { return m_Quit; }
    uint32_t GetLastCommand() const { return m_LastCommand; }
    // How many commands of an identifier ran, and how many presents signalled the client. Read
    // after a synchronous command, whose reply orders them.
    uint64_t GetCommandCount(uint32_t command) const;
    uint32_t GetPresentSignalCount() const { return m_PresentSignals; }
    // Starts the fence numbering elsewhere (tests of the wrap-around).
    void SetPassedFence(uint32_t fence) { m_PassedFence.store(fence, std::memory_order_release); }

private:
    static void* ThreadMain(void* worker);
    // The command whose identifier was just read.
    void RunCommandWithId(CommandStreamBuffer& stream, uint32_t id);
    // The per-draw commands, run by the loop itself; false for every other identifier.
    bool RunFrequentCommand(CommandStreamBuffer& stream, uint32_t id);
    void RunDrawBuffers(CommandStreamBuffer& stream);
    void DrawWithRealBuffers(const GfxCmdDrawBuffersBlock& block, VertexStreamSource* streams,
                             const DrawBuffersRange* ranges);
    // The commands whose caller waits for the answer: run, released, then the caller is woken.
    void RunSynchronousCommand(CommandStreamBuffer& stream, uint32_t id);
    // A command naming a wrapper whose real object the device refused: logged once per command.
    void ReportMissingObject(uint32_t command);
    int32_t RunKnownFrequentCommands(CommandStreamBuffer& stream, int32_t maxCommands);
    const void* ReadPayload(CommandStreamBuffer& stream, uint32_t size, bool byPointer);
    // Recorded payloads never travel by pointer.
    bool ByPointer(uint32_t flags) const { return (flags & 1u) != 0 && m_Depth == 0; }
    void EnterDisplayList(ThreadedDisplayList& list);

    std::vector<uint8_t> m_Scratch;
    // The identifier lists of the last compute-resources command.
    std::vector<uint32_t> m_ResourceLists;
    // The job descriptions of the last geometry-job command, their buffers the real ones.
    std::vector<GeometryJobInstruction> m_GeometryJobs;
    // The last batched mesh's vertex range and its indices, moved down to the range's start.
    std::vector<uint8_t> m_BatchVertices;
    std::vector<uint16_t> m_BatchIndices;
    std::vector<VertexStreamSource> m_Streams;
    Semaphore m_PresentSemaphore;
    Semaphore m_FenceSemaphore;
    Semaphore m_ReplySemaphore;
    Mutex m_StatsMutex;
    GfxDeviceStats m_StatsCopy;
    uint32_t m_LastCommand = 0;
    GfxDevice* m_RealDevice;
    Thread m_Thread;
    CommandStreamBuffer* m_MainStream;
    CommandStreamBuffer* m_CurrentStream;
    std::unique_ptr<CommandStreamBuffer> m_Nested[4];
    ThreadedDisplayList* m_Playing[4] = {};
    int32_t m_Depth = 0;
    std::atomic<uint32_t> m_PassedFence{0};
    bool m_Quit = false;
    bool m_ThreadStarted = false;
    uint32_t m_PresentSignals = 0;
    double m_ReaderWaitAtFrameStart = 0.0;
    uint64_t m_CommandCounts[kGfxCmdEnd - kGfxCmdFirst] = {};
    uint64_t m_MissingReported[(kGfxCmdEnd - kGfxCmdFirst + 63) / 64] = {};
    AtomicQueue* m_ProgramRequests;
};
