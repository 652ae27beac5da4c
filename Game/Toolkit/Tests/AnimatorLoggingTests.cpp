// The Animator scene scripts on the virtual clock: the parameter driver's seeded schedule of calls
// and its root lines, the same in two runs, on an Animator that has no controller yet (its calls
// are then silent no-ops).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Toolkit/AnimatorLogging.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using QuellinEngine::GameObject;
using scriptrt::Ref;

std::vector<std::string> DriverLines(int32_t seed)
{
    VirtualFrameWorld world;
    world.Start(true);
    Ref<GameObject> rig = GameObject::New("Rig"_s);
    rig->AddComponent<QuellinEngine::Animator>();
    Ref<Game::AnimatorParameterDriver> driver = rig->AddComponent<Game::AnimatorParameterDriver>();
    driver->seed = seed;
    driver->interval = 10;
    driver->positionInterval = 30;
    driver->floatName = "Speed"_s;
    driver->floatMax = 2.0f;
    driver->triggerName = "Jump"_s;
    rig->get_transform()->set_position(QuellinEngine::Vector3(1, 2, 3));
    LogRecorder log;
    for (int i = 0; i < 60; ++i)
        world.Frame();
    std::vector<std::string> lines;
    for (const LogRecorder::Line& line : log.lines)
        if (line.message.rfind("AnimatorParameterDriver: ", 0) == 0)
            lines.push_back(line.message);
    ReplaceSceneAsSingleLoad();
    world.Stop();
    return lines;
}
} // namespace

TEST(AnimatorParameterDriver, SeededScheduleOfCallsAndRootLinesRepeats)
{
    const std::vector<std::string> first = DriverLines(7);
    ASSERT_EQ(first, DriverLines(7)) << "two runs of one seed";
    EXPECT_NE(first, DriverLines(8)) << "another seed, another schedule";
    size_t calls = 0, roots = 0;
    for (const std::string& line : first)
    {
        calls +=
            line.find(" SetFloat Speed ") != std::string::npos || line.find(" SetTrigger Jump") != std::string::npos;
        roots += line.find(" root 1.000 2.000 3.000") != std::string::npos;
    }
    EXPECT_EQ(calls, 6u); // every 10 frames over 60
    EXPECT_EQ(roots, 2u);
    EXPECT_EQ(first.size(), calls + roots);
}
