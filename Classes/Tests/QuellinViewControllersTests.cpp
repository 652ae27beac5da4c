#include "Classes/QuellinViewControllers.h"

#include <cmath>

#include "Classes/QuellinView.h"
#include "Classes/Tests/WindowShellFixture.h"
#include "Kits/SystemShell/UIKit/View.h"

using plat::AffineTransform;
using plat::Value;

namespace
{
class QuellinViewControllers : public WindowShellFixture
{
protected:
    // The game view and the UI as launch makes them, the engine answering `wanted` / automatic.
    void createUI(int32_t wanted, bool automatic = false)
    {
        EngineFakeRecorder().setAnswer("QuellinWantedOrientation", Value::numberWithInt(wanted));
        EngineFakeRecorder().setAnswer("QuellinAutoRotationWanted", Value::numberWithBool(automatic));
        const std::shared_ptr<plat::Screen>& screen = plat::Screen::mainScreen();
        controller->setWindow(std::make_shared<plat::Window>(screen->bounds(), screen));
        controller->createQuellinView();
        controller->createUI();
        EngineFakeRecorder().clearCalls();
        keyboard.clear();
    }
};

class Observer : public ViewEventObserver
{
public:
    explicit Observer(uint32_t methods) : ViewEventObserver(methods) {}
    void viewDidAppear(const plat::Notification&) override { ++appeared; }
    void viewWillAppear(const plat::Notification&) override { ++willAppear; }
    int appeared = 0;
    int willAppear = 0;
};
} // namespace

TEST(OrientationArithmetic, AfterTransformFollowsTheRotationAndKeepsUnknownValues)
{
    struct Case
    {
        int32_t orientation;
        double radians;
        int32_t expected;
        bool unhandled;
    };
    const Case cases[] = {
        {1, M_PI / 2, 3, false},  {2, M_PI / 2, 4, false},  {3, M_PI / 2, 2, false}, {4, M_PI / 2, 1, false},
        {1, -M_PI / 2, 4, false}, {3, -M_PI / 2, 1, false}, {4, M_PI, 3, false},     {1, -M_PI, 2, false},
        {2, 0, 2, false},         {7, M_PI / 2, 7, true},   {0, M_PI, 0, true},      {7, 0, 7, false},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(OrientationAfterTransform(c.orientation, AffineTransform::rotation(c.radians)), c.expected)
            << c.orientation << " by " << c.radians;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("rotation unhandled: ") != std::string::npos, c.unhandled) << printed;
    }
    // Between two orientations: portrait to landscape right is a quarter turn.
    EXPECT_EQ(OrientationAfterTransform(1, OrientationTransformBetween(1, 3)), 3);
    EXPECT_EQ(OrientationAfterTransform(3, OrientationTransformBetween(3, 3)), 3);
    EXPECT_EQ(ClampOrientation(5), 1);
    EXPECT_EQ(ClampOrientation(4), 4);
}

TEST(OrientationArithmeticDeathTest, AnAngleOtherThanQuarterTurnsIsAProgrammingError)
{
    EXPECT_DEATH(OrientationAfterTransform(1, AffineTransform::rotation(M_PI / 4)), "rotDeg == 0");
}

TEST_F(QuellinViewControllers, ALandscapeRequestInPortraitSwapsTheRootAtTheNextCheck)
{
    createUI(1);
    std::shared_ptr<plat::ViewController> portrait = controller->rootViewController();
    EXPECT_EQ(portrait->supportedInterfaceOrientations(), 2u);
    EXPECT_EQ(controller->interfaceOrientation(), 1);

    EngineFakeRecorder().setAnswer("QuellinWantedOrientation", Value::numberWithInt(3));
    controller->checkOrientationRequest();
    EXPECT_NE(controller->rootViewController(), portrait);
    EXPECT_EQ(controller->rootViewController()->supportedInterfaceOrientations(), 8u);
    EXPECT_EQ(controller->rootViewController()->view(), controller->rootView());
    EXPECT_EQ(portrait->view(), nullptr);
    EXPECT_EQ(controller->interfaceOrientation(), 3);
    EXPECT_EQ(controller->statusBarOrientation(), 3);
    EXPECT_EQ(keyboard, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(controller->quellinView()->contentOrientation(), 3);

    // The same request again: nothing happens.
    const std::shared_ptr<plat::ViewController> landscape = controller->rootViewController();
    keyboard.clear();
    controller->checkOrientationRequest();
    EXPECT_EQ(controller->rootViewController(), landscape);
    EXPECT_TRUE(keyboard.empty());

    // Back to portrait reuses the controller made first.
    EngineFakeRecorder().setAnswer("QuellinWantedOrientation", Value::numberWithInt(1));
    controller->checkOrientationRequest();
    EXPECT_EQ(controller->rootViewController(), portrait);
}

TEST_F(QuellinViewControllers, FixedAndAutomaticRotationReplaceEachOther)
{
    createUI(1, true);
    const std::shared_ptr<plat::ViewController> automatic = controller->rootViewController();
    EXPECT_EQ(automatic->supportedInterfaceOrientations(), 2u | 4u | 8u | 16u);
    const uint64_t attempts = plat::ViewController::attemptRotationCount();

    // A fixed request while the automatic controller is the root: the fixed one replaces it even
    // when the orientation is already the current one.
    EngineFakeRecorder().setAnswer("QuellinAutoRotationWanted", Value::numberWithBool(false));
    controller->checkOrientationRequest();
    EXPECT_NE(controller->rootViewController(), automatic);
    EXPECT_EQ(controller->rootViewController()->supportedInterfaceOrientations(), 2u);

    // Back to automatic: the same automatic controller, and the system is asked to rotate.
    EngineFakeRecorder().setAnswer("QuellinAutoRotationWanted", Value::numberWithBool(true));
    controller->checkOrientationRequest();
    EXPECT_EQ(controller->rootViewController(), automatic);
    EXPECT_EQ(plat::ViewController::attemptRotationCount(), attempts + 1);
    // Already automatic: nothing more.
    controller->checkOrientationRequest();
    EXPECT_EQ(plat::ViewController::attemptRotationCount(), attempts + 1);
}

TEST_F(QuellinViewControllers, ASizeTransitionTowardsAnUnsupportedOrientationChangesNothing)
{
    createUI(1, true);
    // Only portrait is allowed (mask bit 0).
    EngineFakeRecorder().setAnswer("QuellinOrientationAllowed", Value::numberWithInt(1));
    auto* root = static_cast<QuellinViewControllerBase*>(controller->rootViewController().get());
    ASSERT_TRUE(root->usesSizeTransitions());
    const int before = root->baseRotationCalls();
    plat::TransitionCoordinator quarter(AffineTransform::rotation(M_PI / 2));
    root->viewWillTransitionToSize({667, 375}, &quarter);
    EXPECT_EQ(controller->interfaceOrientation(), 1);
    EXPECT_TRUE(keyboard.empty());
    EXPECT_EQ(root->baseRotationCalls(), before + 1); // the system's own handler still ran

    // Allowed: the interface follows, the keyboard hears both ends, the view its new orientation.
    EngineFakeRecorder().setAnswer("QuellinOrientationAllowed", Value::numberWithInt(15));
    root->viewWillTransitionToSize({667, 375}, &quarter);
    EXPECT_EQ(controller->interfaceOrientation(), 3);
    EXPECT_EQ(keyboard, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(controller->quellinView()->contentOrientation(), 3);
}

TEST_F(QuellinViewControllers, StatusBarKeysAreReadOnce)
{
    struct Case
    {
        Value::Dictionary info;
        bool hidden;
        int32_t style;
    };
    const Case cases[] = {
        {{}, true, 0},
        {{{"UIStatusBarHidden", Value::numberWithBool(false)}}, false, 0},
        {{{"UIStatusBarStyle", Value::string("UIStatusBarStyleBlackOpaque")}}, true, 1},
        {{{"UIStatusBarStyle", Value::string("UIStatusBarStyleBlackTranslucent")}}, true, 1},
        {{{"UIStatusBarStyle", Value::string("UIStatusBarStyleDefault")}}, true, 0},
    };
    for (const Case& c : cases)
    {
        QuellinViewControllerBase::ResetStatusBarCaches();
        writeInfo(c.info);
        QuellinPortraitOnlyViewController portrait;
        EXPECT_EQ(portrait.prefersStatusBarHidden(), c.hidden);
        EXPECT_EQ(portrait.preferredStatusBarStyle(), c.style);
    }
    // Computed once: a changed Info.plist is not read again.
    QuellinViewControllerBase::ResetStatusBarCaches();
    writeInfo({{"UIStatusBarHidden", Value::numberWithBool(false)}});
    EXPECT_FALSE(QuellinPortraitOnlyViewController().prefersStatusBarHidden());
    writeInfo({{"UIStatusBarHidden", Value::numberWithBool(true)}});
    EXPECT_FALSE(QuellinPortraitOnlyViewController().prefersStatusBarHidden());
}

TEST_F(QuellinViewControllers, ViewEventObserversHearOnlyWhatTheyImplement)
{
    createUI(1);
    Observer observer(ViewEventObserver::kViewDidAppear);
    const size_t before = plat::NotificationCenter::defaultCenter().observerCount();
    AddViewEventObserver(&observer);
    EXPECT_EQ(plat::NotificationCenter::defaultCenter().observerCount(), before + 1);
    auto* root = static_cast<QuellinViewControllerBase*>(controller->rootViewController().get());
    root->viewWillAppear(false);
    root->viewDidAppear(false);
    EXPECT_EQ(observer.appeared, 1);
    EXPECT_EQ(observer.willAppear, 0);
    RemoveViewEventObserver(&observer);
    EXPECT_EQ(plat::NotificationCenter::defaultCenter().observerCount(), before);
    root->viewDidAppear(false);
    EXPECT_EQ(observer.appeared, 1);
}

TEST_F(QuellinViewControllers, AFixedControllerTellsItsOrientationBeforeAppearing)
{
    createUI(1);
    QuellinLandscapeLeftOnlyViewController left;
    left.viewWillAppear(false);
    EXPECT_EQ(controller->interfaceOrientation(), 4);
    EXPECT_EQ(controller->quellinView()->contentOrientation(), 4);
}
