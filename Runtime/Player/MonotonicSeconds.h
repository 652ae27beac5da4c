#pragma once
// GetMonotonicSeconds: seconds since its first call, from the process clock (plat::Clock, real
// or virtual with "-clock virtual" / "-headless"). The time manager reads it once per frame.
//
//     double t0 = GetMonotonicSeconds();        // 0 on the first call
//     ...
//     double elapsed = GetMonotonicSeconds() - t0;
//
//     plat::Clock clock(plat::Clock::Kind::Virtual);    // a test drives time exactly
//     SetMonotonicClock(&clock);
//
// Any thread; the base is taken, unlocked, by the first call (on the main thread at start-up).

namespace plat
{
class Clock;
}

double GetMonotonicSeconds();

// The clock read from now on (the caller keeps it alive; null: the process clock). The next
// GetMonotonicSeconds answers 0 again.
void SetMonotonicClock(plat::Clock* clock);
