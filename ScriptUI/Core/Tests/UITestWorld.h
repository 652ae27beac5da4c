#pragma once
// The UI library tests' engine: scripting with the engine's, the UI library's and the tests'
// images, a frame world for behaviour callbacks, and helpers that make UI objects.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace UITests
{
using scriptrt::Ref;

// A game object with a RectTransform under `parent` (none: a root), sized `w` × `h`.
Ref<QuellinEngine::RectTransform> MakeRect(const char* name, Ref<QuellinEngine::Transform> parent = nullptr,
                                           float w = 100, float h = 100);
// Destroys every object of the scene at once.
void ClearScene();

class UIWorldTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    void Frame() { world.Run(0.02, 0.02); }

    VirtualFrameWorld world;
};
} // namespace UITests
