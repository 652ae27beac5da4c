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
    const std::string field = name != nullptr ? name : "";
    std::string message;
    if (transfer.GetAnimationAllocator() == nullptr)
        message = "Reading animation data needs an animation allocator on the transfer: '" + field +
                  "' and every later offset-pointer target of this read are left empty";
    else
        message = "Out of memory reading animation data: " + std::to_string(bytes) + " bytes for '" + field +
                  "'; it is left empty, and so is every later target that does not fit";
    LogErrorMessage(message);
}
} // namespace detail
} // namespace torvik
