#include "ScriptAPI/Helpers/FloatLimits.h"

#include <atomic>
#include <bit>

#include "scriptrt/Reflect.h"

namespace QuellinEngine::Helpers
{
FloatLimits::Statics& FloatLimits::S()
{
    // Each float is published behind a full barrier, then the flag, so a reader that sees the
    // flag also sees both limits.
    static Statics& statics = []() -> Statics& {
        static Statics s{};
        std::atomic_thread_fence(std::memory_order_seq_cst);
        s.minNormal = std::bit_cast<float>(0x00800000u);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        s.minDenormal = std::bit_cast<float>(0x00000001u);
        s.flushToZero = true;
        return s;
    }();
    return statics;
}
} // namespace QuellinEngine::Helpers

SCRIPT_REFLECT(QuellinEngine::Helpers::FloatLimits, "QuellinEngine.Helpers", SCRIPT_STATIC_FIELD(minNormal),
               SCRIPT_STATIC_FIELD(minDenormal), SCRIPT_STATIC_FIELD(flushToZero));
