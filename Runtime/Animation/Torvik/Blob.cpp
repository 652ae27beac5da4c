#include "Runtime/Animation/Torvik/Blob.h"

#include <string>

#include "Runtime/Core/Logging/LogAssert.h"

namespace torvik
{
namespace detail
{
void ReportLostTargets(TransferBase& transfer, const char* name, uint64_t bytes)
{
    if (!transfer.MarkAnimationTargetsLost())
        return;
    std::string message;
    if (transfer.GetAnimationAllocator() == nullptr)
        message = "Animation data read without an animation allocator: '";
    else
        message = "Out of memory reading animation data (" + std::to_string(bytes) + " bytes): '";
    message += name != nullptr ? name : "";
    message += "' and the animation data after it in this read are left empty";
    LogErrorMessage(message);
}
} // namespace detail
} // namespace torvik
