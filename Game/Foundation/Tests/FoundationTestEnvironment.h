#pragma once
// Shared set-up of the foundation's tests: the engine start-up with the script runtime, the
// engine's classes and a scripting manager that loaded the engine's script API and the game's
// image. Helpers: the text of the managed exception a call raises, and a scene change as a
// single-mode load makes it (everything not kept through loads is destroyed).
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace FoundationTest
{
// "Namespace.Class: message" of the managed exception `f` raises, "" when it raises none.
std::string RaisedBy(const std::function<void()>& f);
// The class of the managed exception `f` raises ("Namespace.Class"), "" when none.
std::string RaisedClass(const std::function<void()>& f);
// Destroys every scene object that is not kept through scene loads, as a single-mode load does.
void ReplaceScene();

// A fixture that runs frames: a time manager on a virtual clock, a delayed-call manager and the
// world playing; Frame runs one player loop. Scene objects are destroyed after each test.
class FrameWorld : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    void Frame(double seconds = 0.02) { world.Frame(seconds); }

    VirtualFrameWorld world;
};
} // namespace FoundationTest
