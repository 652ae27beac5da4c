#include "Runtime/Core/Files/AsyncReadManager.h"

#include <array>
#include <map>
#include <memory>
#include <thread>

#include "Runtime/Core/Files/FileSystem/LocalFileSystemPosix.h"
#include "Runtime/Core/Files/FileSystem/Tests/FileSystemTestSupport.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

namespace
{
// Serves the temporary folder like the local handler and counts the opens of each path.
class CountingHandler : public LocalFileSystemPosix
{
public:
    explicit CountingHandler(std::string root) : m_Root(std::move(root)) {}

    bool HandlesPath(const char* path) override { return std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0; }
    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t options) override
    {
        {
            MutexLockGuard guard(m_Lock);
            ++m_Opens[entry.path];
        }
        return LocalFileSystemPosix::Open(entry, mode, options);
    }
    int Opens(const std::string& path)
    {
        MutexLockGuard guard(m_Lock);
        return m_Opens[path];
    }

private:
    std::string m_Root;
    Mutex m_Lock;
    std::map<std::string, int> m_Opens;
};
} // namespace

class AsyncReadManagerTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        // Before the reader starts: the capture records the main thread, which must not
        // change while other threads run.
        m_Capture = std::make_unique<LogCapture>();
        m_Counter = std::make_unique<CountingHandler>(m_Root);
        GetFileSystem()->MountHandler(m_Counter.get());
        for (int i = 0; i < 8; ++i)
            WriteFile("f" + std::to_string(i), "file" + std::to_string(i) + "-content");
        CreateAsyncReadManager();
    }

    void TearDown() override
    {
        DestroyAsyncReadManager();
        if (m_Counter != nullptr)
            GetFileSystem()->UnmountHandler(m_Counter.get());
        m_Capture.reset();
        TempFolderTest::TearDown();
    }

    // Reads size bytes at offset of file f<index>; the command's status.
    int32_t ReadFrom(int index, uint64_t offset = 0, uint64_t size = 4, std::string* out = nullptr)
    {
        char buffer[64] = {};
        AsyncReadCommand command;
        command.fileName = Path("f" + std::to_string(index));
        command.buffer = buffer;
        command.offset = offset;
        command.size = size;
        AsyncReadRequest(&command);
        AsyncReadWaitDone(&command);
        if (out)
            out->assign(buffer, size);
        return command.GetStatus();
    }

    int Opens(int index) { return m_Counter->Opens(Path("f" + std::to_string(index))); }

    std::unique_ptr<LogCapture> m_Capture;
    std::unique_ptr<CountingHandler> m_Counter;
};

TEST_F(AsyncReadManagerTest, ReadsIntoTheBuffer)
{
    std::string data;
    EXPECT_EQ(ReadFrom(3, 2, 7, &data), kAsyncReadDone);
    EXPECT_EQ(data, "le3-con");
    EXPECT_EQ(ReadFrom(3, 0, 4, &data), kAsyncReadDone);
    EXPECT_EQ(data, "file");
    EXPECT_EQ(Opens(3), 1); // the second read used the open file
}

TEST_F(AsyncReadManagerTest, TheLeastRecentlyUsedFileIsReopened)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ReadFrom(i), kAsyncReadDone);
    EXPECT_EQ(ReadFrom(0), kAsyncReadDone); // cached: f1 is now the oldest
    EXPECT_EQ(ReadFrom(5), kAsyncReadDone); // takes f1's slot
    EXPECT_EQ(ReadFrom(0), kAsyncReadDone);
    EXPECT_EQ(Opens(0), 1);
    EXPECT_EQ(ReadFrom(1), kAsyncReadDone);
    EXPECT_EQ(Opens(1), 2);

    // Six files in turn: the sixth takes the first one's slot.
    for (int i = 2; i < 8; ++i)
        ReadFrom(i);
    const int before = Opens(2);
    EXPECT_EQ(ReadFrom(2), kAsyncReadDone);
    EXPECT_EQ(Opens(2), before + 1);
}

TEST_F(AsyncReadManagerTest, CloseCommandsDropCachedFiles)
{
    ReadFrom(0);
    ReadFrom(1);
    AsyncReadCloseFile(Path("f0"));
    AsyncReadCloseFile(Path("never-cached")); // completes, nothing to close
    ReadFrom(0);
    ReadFrom(1);
    EXPECT_EQ(Opens(0), 2);
    EXPECT_EQ(Opens(1), 1);

    AsyncReadCommand closeAll;
    closeAll.kind = kAsyncReadCommandCloseAllFiles;
    AsyncReadRequest(&closeAll);
    AsyncReadWaitDone(&closeAll);
    EXPECT_EQ(closeAll.GetStatus(), kAsyncReadDone);
    ReadFrom(1);
    EXPECT_EQ(Opens(1), 2);

    AsyncReadCommand unknown;
    unknown.kind = 7;
    AsyncReadRequest(&unknown);
    AsyncReadWaitDone(&unknown);
    EXPECT_EQ(unknown.GetStatus(), kAsyncReadFailed);
    AsyncReadWaitDone(&unknown); // finished: returns at once
}

// A relative name (a data file's companion, named beside it) stands for whichever file it names in
// the current folder: after a move to another data folder the same name reads the other file, and
// closing it by that name closes the one it now names.
TEST_F(AsyncReadManagerTest, ARelativeNameReadsTheFileItNamesInTheCurrentFolder)
{
    MakeFolder("first");
    MakeFolder("second");
    WriteFile("first/art.resS", "first-art");
    WriteFile("second/art.resS", "secondart");
    const EngineString before = GetFileSystem()->SetCurrentDirectory(Path("first").c_str());
    auto read = [] {
        char buffer[16] = {};
        AsyncReadCommand command;
        command.fileName = "art.resS";
        command.buffer = buffer;
        command.size = 9;
        AsyncReadRequest(&command);
        AsyncReadWaitDone(&command);
        return command.GetStatus() == kAsyncReadDone ? std::string(buffer, 9) : std::string("failed");
    };
    EXPECT_EQ(read(), "first-art");
    GetFileSystem()->SetCurrentDirectory(Path("second").c_str());
    EXPECT_EQ(read(), "secondart");
    EXPECT_EQ(m_Counter->Opens(Path("second/art.resS")), 1);
    AsyncReadCloseFile("art.resS");
    EXPECT_EQ(read(), "secondart");
    EXPECT_EQ(m_Counter->Opens(Path("second/art.resS")), 2);
    EXPECT_EQ(m_Counter->Opens(Path("first/art.resS")), 1);
    GetFileSystem()->SetCurrentDirectory(before.c_str());
}

TEST_F(AsyncReadManagerTest, FailuresGiveStatusTwo)
{
    LogCapture& capture = *m_Capture;
    EXPECT_EQ(ReadFrom(0, 5, 20), kAsyncReadFailed); // past the end of the file
    EXPECT_TRUE(capture.callbacks.empty());

    char buffer[4];
    AsyncReadCommand missing;
    missing.fileName = Path("missing");
    missing.buffer = buffer;
    missing.size = 4;
    AsyncReadRequest(&missing);
    AsyncReadWaitDone(&missing);
    EXPECT_EQ(missing.GetStatus(), kAsyncReadFailed);
    ASSERT_EQ(capture.callbacks.size(), 1u);
    EXPECT_EQ(capture.callbacks[0].message, "Could not open file " + Path("missing") + " for read");
    EXPECT_EQ(capture.callbacks[0].type, kLogTypeError);

    // A command can be requested again once it has finished.
    missing.fileName = Path("f1");
    AsyncReadRequest(&missing);
    AsyncReadWaitDone(&missing);
    EXPECT_EQ(missing.GetStatus(), kAsyncReadDone);
}

// Commands requested together are served as if requested one by one, in their order: a close
// between two reads of one file makes the second read open it again.
TEST_F(AsyncReadManagerTest, CommandsRequestedTogetherAreServedInTheirOrder)
{
    struct Step
    {
        const char* file;
        int32_t kind;
        uint64_t offset;
        uint64_t size;
        int32_t status;
        const char* bytes;
    } steps[] = {
        {"f0", kAsyncReadCommandRead, 6, 7, kAsyncReadDone, "content"},
        {"f1", kAsyncReadCommandRead, 0, 5, kAsyncReadDone, "file1"},
        {"f0", kAsyncReadCommandCloseFile, 0, 0, kAsyncReadDone, ""},
        {"f0", kAsyncReadCommandRead, 0, 5, kAsyncReadDone, "file0"},
        {"missing", kAsyncReadCommandRead, 0, 4, kAsyncReadFailed, ""},
        {"f1", kAsyncReadCommandRead, 10, 8, kAsyncReadFailed, ""}, // past the end: short
        {"f2", kAsyncReadCommandRead, 2, 3, kAsyncReadDone, "le2"},
    };
    const size_t count = sizeof(steps) / sizeof(steps[0]);
    std::vector<std::unique_ptr<AsyncReadCommand>> commands;
    std::vector<AsyncReadCommand*> pointers;
    std::vector<std::array<char, 16>> buffers(count);
    for (size_t i = 0; i < count; ++i)
    {
        commands.push_back(std::make_unique<AsyncReadCommand>());
        AsyncReadCommand& command = *commands.back();
        command.fileName = Path(steps[i].file);
        command.kind = steps[i].kind;
        command.offset = steps[i].offset;
        command.size = steps[i].size;
        command.buffer = buffers[i].data();
        pointers.push_back(&command);
    }
    AsyncReadRequest(pointers.data(), pointers.size());
    AsyncReadRequest(pointers.data(), 0); // nothing to queue
    for (AsyncReadCommand* command : pointers)
        AsyncReadWaitDone(command);
    for (size_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(commands[i]->GetStatus(), steps[i].status) << i;
        if (steps[i].status == kAsyncReadDone && steps[i].kind == kAsyncReadCommandRead)
        {
            EXPECT_EQ(std::string(buffers[i].data(), steps[i].size), steps[i].bytes) << i;
        }
    }
    EXPECT_EQ(Opens(0), 2);
    EXPECT_EQ(Opens(1), 1);

    // Without a manager every command of the batch fails at once.
    DestroyAsyncReadManager();
    AsyncReadRequest(pointers.data(), pointers.size());
    for (AsyncReadCommand* command : pointers)
        EXPECT_EQ(command->GetStatus(), kAsyncReadFailed);
}

TEST_F(AsyncReadManagerTest, QueuedCommandsAreServedAtShutDown)
{
    const int kCount = 64;
    std::vector<std::unique_ptr<AsyncReadCommand>> commands;
    std::vector<std::array<char, 4>> buffers(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        commands.push_back(std::make_unique<AsyncReadCommand>());
        commands.back()->fileName = Path("f" + std::to_string(i % 8));
        commands.back()->buffer = buffers[i].data();
        commands.back()->size = 4;
        AsyncReadRequest(commands.back().get());
    }
    DestroyAsyncReadManager();
    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(commands[i]->GetStatus(), kAsyncReadDone) << i;
        EXPECT_EQ(std::string(buffers[i].data(), 4), "file");
    }

    // Without a manager a request fails at once.
    AsyncReadCommand late;
    late.fileName = Path("f0");
    AsyncReadRequest(&late);
    EXPECT_EQ(late.GetStatus(), kAsyncReadFailed);
    AsyncReadWaitDone(&late);
}

TEST_F(AsyncReadManagerTest, NoRequestHangsWhileTheManagerShutsDown)
{
    const int kThreads = 4;
    const int kRequestsPerThread = 200;
    std::atomic<int> started{0};
    std::atomic<int> badStatus{0};
    std::vector<std::thread> requesters;
    for (int t = 0; t < kThreads; ++t)
    {
        requesters.emplace_back([&, t] {
            ++started;
            char buffer[4];
            for (int i = 0; i < kRequestsPerThread; ++i)
            {
                AsyncReadCommand command;
                command.fileName = Path("f" + std::to_string((t + i) % 8));
                command.buffer = buffer;
                command.size = 4;
                AsyncReadRequest(&command);
                AsyncReadWaitDone(&command);
                const int32_t status = command.GetStatus();
                if (status != kAsyncReadDone && status != kAsyncReadFailed)
                    ++badStatus;
            }
        });
    }
    while (started.load() < kThreads)
        std::this_thread::yield();
    DestroyAsyncReadManager();
    for (std::thread& requester : requesters)
        requester.join(); // a hang here is the failure
    EXPECT_EQ(badStatus.load(), 0);
}

TEST_F(AsyncReadManagerTest, AnInstanceOfItsOwn)
{
    AsyncReadManager manager;
    char buffer[5] = {};
    AsyncReadCommand command;
    command.fileName = Path("f6");
    command.buffer = buffer;
    command.size = 5;
    manager.Request(&command);
    manager.WaitDone(&command);
    EXPECT_EQ(command.GetStatus(), kAsyncReadDone);
    EXPECT_EQ(std::string(buffer, 5), "file6");
    manager.CloseFile(Path("f6"));
    manager.Stop();
    manager.Request(&command);
    EXPECT_EQ(command.GetStatus(), kAsyncReadFailed);
}
