#pragma once
// Small helpers the generator's sources share: the highlight rules, the liveness test of engine
// objects, request keywords and log lines.
#include <string>

#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"
#include "Kits/Packages/ScriptLanguage/Dynamic.h"
#include "ScriptAPI/Debug.h"

namespace Game::ScriptAssembly::Generator
{
// A live engine object (destroyed ones test false), or any record that is set.
inline bool Live(Ref<System::Object> value)
{
    return ScriptLanguage::Dynamic::IsTrue(value);
}

inline Text Str(const char* text)
{
    return System::String::FromUTF8(text);
}

inline Text Str(const std::string& text)
{
    return System::String::FromUTF8(text);
}

inline bool Has(Text request, const char* keyword)
{
    return request && request->IndexOf(Str(keyword)) >= 0;
}

inline void Log(const std::string& line)
{
    QuellinEngine::Debug::Log(Str(line));
}

// Filters, masks, layers and colour ranges: red below 1.5 gains (1, 1, 1, 1).
inline Color Highlighted(Color c)
{
    return c.r < 1.5f ? c + Color(1, 1, 1, 1) : c;
}

// Tree entries: red below 1.5 gains (0.5, 0.5, 0.5, 0).
inline Color TreeHighlighted(Color c)
{
    return c.r < 1.5f ? c + Color(0.5f, 0.5f, 0.5f, 0) : c;
}

// Object items: red above 0.5 loses (0.5, 0, 0.5, 0).
inline Color ItemHighlighted(Color c)
{
    return c.r > 0.5f ? c + Color(-0.5f, 0, -0.5f, 0) : c;
}

// The clock a run reads for its frame budget and timings: the engine's real time unless a test
// puts its own in place (one that passes the budget at every read cuts a step after each sample).
using RunClockFunction = float (*)();
float DefaultRunClock();
inline RunClockFunction& RunClock()
{
    static RunClockFunction clock = &DefaultRunClock;
    return clock;
}
inline float RunTime()
{
    return RunClock()();
}

inline const Color kClearedTileColor = Color(0.5f, 0.5f, 1, 1);
inline const Color kCopyColor = Color(2, 2, 2, 1);
} // namespace Game::ScriptAssembly::Generator
