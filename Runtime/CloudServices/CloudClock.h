#pragma once
// The one clock of the cloud services: Unix seconds for the archive's flush timer, the
// uploader's waits and the expiry of archived blocks. The wall clock unless a function is
// installed (tests step time with their own).
//
//     SetCloudServiceTimeFunction(&SteppedSeconds);   // null goes back to the wall clock
//     uint32_t now = GetCloudServiceTime();

#include <cstdint>

namespace QuellinEngine::CloudWebService
{
typedef uint32_t CloudTimeFunction();

uint32_t GetCloudServiceTime();
void SetCloudServiceTimeFunction(CloudTimeFunction* function);
} // namespace QuellinEngine::CloudWebService
