#include "Kits/SystemShell/Seam/Fakes/EngineFake.h"
#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"

#include <gtest/gtest.h>

using plat::Value;

TEST(SeamFakes, EngineCallsAreTracedInOrder)
{
    plat::SeamRecorder& engine = EngineFakeRecorder();
    engine.reset();
    const char* argv[] = {"quellin-player", "-batchmode"};
    QuellinStartProcess(2, argv);
    QuellinLaunchEngine("/app/bundle");
    QuellinStartGraphics(false);
    QuellinRunFrame();
    QuellinRunFrame();
    QuellinPause(1);
    EXPECT_EQ(engine.trace(), "QuellinStartProcess(2, [\"quellin-player\", \"-batchmode\"])\n"
                              "QuellinLaunchEngine(\"/app/bundle\")\n"
                              "QuellinStartGraphics(false)\n"
                              "QuellinRunFrame()\n"
                              "QuellinRunFrame()\n"
                              "QuellinPause(1)\n");
    EXPECT_EQ(engine.count("QuellinRunFrame"), 2u);
    EXPECT_EQ(engine.count("QuellinRun"), 0u);
}

TEST(SeamFakes, QueriesAnswerWhatTheTestSet)
{
    plat::SeamRecorder& engine = EngineFakeRecorder();
    engine.reset();
    int32_t apis[3] = {};
    EXPECT_EQ(QuellinSelectRenderingAPIs(3, apis), 1); // default: OpenGL ES 2 only
    EXPECT_EQ(apis[0], 2);
    EXPECT_FALSE(QuellinIsApplicationPaused());

    engine.setAnswer("QuellinSelectRenderingAPIs",
                     Value::array({Value::numberWithInt(4), Value::numberWithInt(3), Value::numberWithInt(2)}));
    engine.setAnswer("QuellinIsApplicationPaused", Value::numberWithBool(true));
    EXPECT_EQ(QuellinSelectRenderingAPIs(2, apis), 2); // never past the caller's room
    EXPECT_EQ(apis[0], 4);
    EXPECT_EQ(apis[1], 3);
    EXPECT_TRUE(QuellinIsApplicationPaused());

    plat::SeamRecorder& shell = ShellFakeRecorder();
    shell.reset();
    EXPECT_EQ(QuellinSelectedRenderingAPI(), 0);
    shell.setAnswer("QuellinSelectedRenderingAPI", Value::numberWithInt(3));
    EXPECT_EQ(QuellinSelectedRenderingAPI(), 3);
    ShellFramerateChangeCallback(30);
    EXPECT_EQ(shell.trace(),
              "QuellinSelectedRenderingAPI()\nQuellinSelectedRenderingAPI()\nShellFramerateChangeCallback(30)\n");
}
