// The Director's test program runs with the engine's job queue, so that prepare traversals and
// time updates really run on worker threads.
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

namespace
{
class DirectorTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Thread::SetMainThreadID();
        CreateJobQueue("Quellin Job System", "Worker Thread", 2);
    }
    void TearDown() override { DestroyJobQueue(); }
};

const auto* const g_Environment = ::testing::AddGlobalTestEnvironment(new DirectorTestEnvironment);
} // namespace
