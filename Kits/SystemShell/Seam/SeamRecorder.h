#pragma once
// The machinery of the recording fakes on each side of the seam between engine and shell:
// every call is recorded in order as one line of text, "Name(arguments)", and every query
// answers what the test set for it (or the fake's default).
//
//     plat::SeamRecorder& engine = EngineFakeRecorder();      // Seam/Fakes/EngineFake.h
//     engine.setAnswer("QuellinIsApplicationPaused", plat::Value::numberWithBool(true));
//     ... run shell code ...
//     EXPECT_EQ(engine.trace(), "QuellinPause(1)\nQuellinIsApplicationPaused()\n");
//
// A fake function records itself with record(name, arguments) and reads its answer with
// answer(name, fallback). Argument text: numbers as written, booleans true/false, text in
// double quotes (quote(...)), arrays in brackets. Thread-safe.

#include "Kits/SystemShell/Foundation/Value.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plat
{
class SeamRecorder
{
public:
    void record(std::string_view function, std::string_view arguments = {});

    // The calls so far, one "Name(arguments)" each.
    std::vector<std::string> calls() const;
    // The calls as text, each line ended by '\n'.
    std::string trace() const;
    // How often the function was called.
    size_t count(std::string_view function) const;

    void setAnswer(std::string_view function, Value answer);
    // The answer set for the function, else `fallback`.
    Value answer(std::string_view function, const Value& fallback) const;

    void clearCalls();
    // Calls and answers.
    void reset();

    static std::string quote(const char* text);
    static std::string boolText(bool value) { return value ? "true" : "false"; }

private:
    mutable std::mutex m_Lock;
    std::vector<std::string> m_Calls;
    std::map<std::string, Value, std::less<>> m_Answers;
};
} // namespace plat
