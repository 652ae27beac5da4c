#pragma once
// UnloadUnusedAssetsOperation: the queued unused-asset unload. On the preload thread it closes the
// serialized files that no longer hold loaded objects; the preload thread then waits (no parallel
// execution) until the main thread has run the collection pass (GarbageCollectSharedAssets.h), so
// no load can run into the middle of it. Scripts' Resources.UnloadUnusedAssets and single-mode
// scene loads queue one.
//
//     UnloadUnusedAssetsOperation* unload = Resources::UnloadUnusedAssets(1);   // follow scripts
//     ... // frames pass
//     if (unload->IsDone()) ...                                                // progress 1.0
//     unload->Release();

#include <cstdint>

#include "Runtime/Assets/Loading/AsyncOperation.h"

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    // Mode 1 also keeps what script code can still reach.
    explicit UnloadUnusedAssetsOperation(uint8_t mode) : m_Mode(mode) {}

    void Perform() override;
    void IntegrateMainThread() override;
    bool GetAllowParallelExecution() override { return false; }

    uint8_t GetMode() const { return m_Mode; }

private:
    uint8_t m_Mode;
};

namespace Resources
{
// Creates the operation and queues it; the caller holds the returned reference.
UnloadUnusedAssetsOperation* UnloadUnusedAssets(int32_t mode);
} // namespace Resources
