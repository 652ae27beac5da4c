#pragma once
// QuellinEngine.Helpers.FloatLimits: the smallest normal and the smallest denormal float, and
// whether the platform flushes denormals to zero. Mathf derives its Epsilon from these once.
//
//     float eps = FloatLimits::S().flushToZero ? FloatLimits::S().minNormal : FloatLimits::S().minDenormal;
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine::Helpers
{
class FloatLimits : public System::Object
{
    SCRIPT_CLASS(FloatLimits, System::Object);

public:
    struct Statics
    {
        float minNormal;
        float minDenormal;
        // Set: script arithmetic is taken to run with denormals flushed, as on the devices the
        // game was tuned on, so the epsilon floor stays a normal number. The build itself never
        // turns FTZ/DAZ on; only this constant follows that convention.
        bool flushToZero;
    };
    static Statics& S();
};
} // namespace QuellinEngine::Helpers
