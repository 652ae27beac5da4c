#include "Runtime/CloudServices/CloudClock.h"

#include <atomic>
#include <ctime>

namespace QuellinEngine::CloudWebService
{
namespace
{
std::atomic<CloudTimeFunction*> s_TimeFunction{nullptr};
}

uint32_t GetCloudServiceTime()
{
    CloudTimeFunction* function = s_TimeFunction.load(std::memory_order_acquire);
    if (function != nullptr)
        return function();
    return static_cast<uint32_t>(std::time(nullptr));
}

void SetCloudServiceTimeFunction(CloudTimeFunction* function)
{
    s_TimeFunction.store(function, std::memory_order_release);
}
} // namespace QuellinEngine::CloudWebService
