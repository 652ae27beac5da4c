#pragma once
// Asset-bundle load operations. AssetBundleLoadFromAsyncOperation turns an opened bundle
// archive into a loaded, registered AssetBundle on the main thread; the stream operation
// receives the archive as downloaded pieces, has the stream converter write it into a disk-cache
// folder or a memory folder ("mem:/") and opens the result.
//
//     AssetBundleLoadFromStreamAsyncOperation* load = new AssetBundleLoadFromStreamAsyncOperation("ships.bundle");
//     load->SetExpectedCrc(crc);                         // 0: no check
//     for (each piece) if (!load->FeedData(piece, size)) break;   // refused once failed
//     if (load->FinishData()) ...                          // converted, checked, archive open
//     GetPreloadManager().AddToQueue(load);              // integration: mount, open, register
//     ... load->IsDone(); load->GetBundleInstanceID(); load->GetResult();
//     load->Release();
//
// Results: 0 fine, 1 cancelled, 2 crc, 3 cache, 4 not a bundle, 5 no serialized data,
// 6 incompatible, 7 already loaded, 8 read, 9 decompress. The first failure's code and text
// stay; codes 2 and up are logged as errors when the operation is integrated.
//
// With a cache name the bundle is written into a temporary cache folder instead and, once
// converted and its checksum verified, moved into the cache. A bundle cached before under the
// same name stays in place until the new one has been moved in: a download that fails at any
// step leaves it loadable.

#include <atomic>
#include <cstdint>

#include "Runtime/Assets/Loading/AsyncOperation.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageConverter.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Threads/Mutex.h"

class ArchiveStorageReader;

class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
public:
    explicit AssetBundleLoadFromAsyncOperation(const char* name);

    bool IsDone() override;
    bool GetAllowSceneActivation() override { return true; }
    void SetAllowSceneActivation(bool) override {}
    void SetFinalTiming(float, float, float, float) override {}
    void Perform() override {}
    bool IntegrateTimeSliced(int32_t) override { return true; }
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return false; }
    bool GetAllowParallelExecution() override { return true; }
    EngineString GetDebugName() override { return EngineString(); }

    // Keeps the first failure: later calls change nothing.
    void SetResult(int32_t code, const char* text = nullptr);
    int32_t GetResult() const { return m_Result.load(std::memory_order_acquire); }
    EngineString GetErrorText();
    void SetExpectedCrc(uint32_t crc) { m_ExpectedCrc = crc; }
    uint32_t GetExpectedCrc() const { return m_ExpectedCrc; }
    void SetCompatibilityChecks(bool on) { m_CompatibilityChecks = on; }
    bool GetCompatibilityChecks() const { return m_CompatibilityChecks; }
    int32_t GetBundleInstanceID() const { return m_Bundle.load(std::memory_order_acquire); }
    const EngineString& GetName() const { return m_Name; }

    // Opens the archive at path: 0 fine, 1 not a readable archive (or streamed-compressed),
    // -1 it does not open or its checksum differs. On 0 the reader is the operation's.
    int OpenArchive(const char* path, uint64_t offset);
    // Mounts, opens and registers; true on success. Main thread.
    bool IntegrateBundle();
    // Writes the error text of codes 2 and up to the log.
    void LogResult();

protected:
    ~AssetBundleLoadFromAsyncOperation() override;

    bool VerifyCrc(ArchiveStorageReader& reader);
    bool CheckTypeCompatibility(const char* path, EngineString& outText);
    bool CreateBundleObject(const char* path);
    void CloseFiles(const dynamic_array<EngineString>& paths);

    EngineString m_DataPath;
    bool m_Cached = false;
    ArchiveStorageReader* m_Reader = nullptr;
    std::atomic<int32_t> m_Bundle{0};
    uint32_t m_ExpectedCrc = 0;
    std::atomic<int32_t> m_Result{0};
    EngineString m_ErrorText;
    Mutex m_Mutex;
    EngineString m_Name;
    bool m_CompatibilityChecks = true;
};

class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation,
                                                public IArchiveStorageConverterListener
{
public:
    explicit AssetBundleLoadFromStreamAsyncOperation(const char* name);

    float GetProgress() override;
    void SetPriority(int32_t priority) override;

    // True puts the converter on a worker thread; set before the first FeedData.
    void SetThreadedConversion(bool threaded) { m_ThreadedConversion = threaded; }
    // The disk-cache folder name to store the bundle under; empty: not cached.
    void SetCacheName(const char* name) { m_CacheName = name ? name : ""; }
    const EngineString& GetCacheName() const { return m_CacheName; }
    // Opens the bundle cached under the name instead of downloading it; false when the cache
    // has no readable bundle there.
    bool OpenCached(const char* cacheName);
    bool FeedData(const void* data, uint64_t size);
    bool FinishData();
    uint64_t GetProgressBytes();
    const EngineString& GetDataPath() const { return m_DataPath; }

    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;
    bool OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;

protected:
    ~AssetBundleLoadFromStreamAsyncOperation() override;

private:
    bool PrepareMemoryOutput(ArchiveStorageReader& reader);
    bool PrepareCacheOutput(ArchiveStorageConverter& converter);
    bool FinishConversion();
    bool CommitToCache();
    void DestroyConverter();

    ArchiveStorageConverter* m_Converter = nullptr;
    std::atomic<float> m_ConversionProgress{0.0f};
    FileAccessor m_LockFile;
    EngineString m_CacheName;
    bool m_ThreadedConversion = false;
};
