// Application.Quit's native side: both quit flags of the input manager, or a logged error without one.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Player/ApplicationPlayerBindings.h"
#include "Runtime/Player/InputManager.h"
#include "Tests/Support/LogRecorder.h"

TEST(ApplicationPlayerBindings, QuitSetsBothQuitFlags)
{
    auto quit = &ApplicationRequestQuit;
    {
        LogRecorder log;
        quit(); // no input manager yet
        EXPECT_EQ(1u, log.Count(kLogTypeError, "Application.Quit"));
    }
    auto* input =
        static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kInputManager, input);
    EXPECT_FALSE(input->IsQuitRequested());
    EXPECT_FALSE(input->IsQuitNow());
    quit();
    EXPECT_TRUE(input->IsQuitRequested());
    EXPECT_TRUE(input->IsQuitNow());
    Object::Destroy(input);
}
