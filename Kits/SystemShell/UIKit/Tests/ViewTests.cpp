#include "Kits/SystemShell/UIKit/View.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/UIKit/Device.h"
#include "Kits/SystemShell/UIKit/Screen.h"
#include "Kits/SystemShell/UIKit/ViewController.h"

namespace
{
class RecordingController : public plat::ViewController
{
public:
    void willRotateToInterfaceOrientation(int32_t to, double d) override
    {
        log += "will " + std::to_string(to) + " (at " + std::to_string(interfaceOrientation()) + ");";
        plat::ViewController::willRotateToInterfaceOrientation(to, d);
    }
    void didRotateFromInterfaceOrientation(int32_t from) override
    {
        log += "did from " + std::to_string(from) + " (at " + std::to_string(interfaceOrientation()) + ");";
        plat::ViewController::didRotateFromInterfaceOrientation(from);
    }
    void viewWillTransitionToSize(plat::Size size, plat::TransitionCoordinator* coordinator) override
    {
        const plat::AffineTransform& t = coordinator->targetTransform();
        const int degrees = int(std::lround(std::atan2(t.b, t.a) * 180 / M_PI));
        log += "size " + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)) + " turn " +
               std::to_string(degrees) + ";";
        plat::ViewController::viewWillTransitionToSize(size, coordinator);
    }
    std::string log;
};
} // namespace

TEST(View, FlexibleSubviewsFollowTheirSuperviewsBoundsAndTheLayerItsPixels)
{
    auto parent = std::make_shared<plat::View>(plat::Rect{0, 0, 100, 50});
    auto flexible = std::make_shared<plat::View>(plat::Rect{0, 0, 10, 10});
    auto fixed = std::make_shared<plat::View>(plat::Rect{5, 5, 10, 10});
    flexible->setAutoresizingMask(plat::View::kFlexibleWidthAndHeight);
    parent->addSubview(flexible);
    parent->addSubview(fixed);
    parent->setBounds({0, 0, 50, 100});
    parent->layoutIfNeeded();
    EXPECT_EQ(flexible->bounds().size(), (plat::Size{50, 100}));
    EXPECT_EQ(fixed->bounds().size(), (plat::Size{10, 10}));
    flexible->setContentScaleFactor(3);
    EXPECT_EQ(flexible->layer().pixelSize(), (plat::Size{150, 300}));
    parent->bringSubviewToFront(flexible.get());
    EXPECT_EQ(parent->subviews().back(), flexible);
    // Moving a view to another parent takes it out of the first.
    auto other = std::make_shared<plat::View>(plat::Rect{0, 0, 1, 1});
    other->addSubview(flexible);
    EXPECT_EQ(parent->subviews().size(), 1u);
    EXPECT_EQ(flexible->superview(), other.get());
    flexible->removeFromSuperview();
    EXPECT_TRUE(other->subviews().empty());
}

TEST(Screen, ExternalScreensConnectAndDisconnectWithTheirNotifications)
{
    plat::Screen::reset();
    std::vector<std::string> heard;
    plat::NotificationCenter& center = plat::NotificationCenter::defaultCenter();
    const plat::ObserverToken connected = center.addObserverForName(
        plat::kScreenDidConnectNotification, nullptr, [&](const plat::Notification&) { heard.push_back("connect"); });
    const plat::ObserverToken disconnected =
        center.addObserverForName(plat::kScreenDidDisconnectNotification, nullptr, [&](const plat::Notification& note) {
            // The screen is gone from the list when its observers hear it.
            heard.push_back("disconnect " + std::to_string(plat::Screen::screens().size()));
            EXPECT_NE(note.object, nullptr);
        });
    std::shared_ptr<plat::Screen> tv = plat::Screen::connectExternal({1920, 1080}, 1);
    EXPECT_EQ(plat::Screen::screens().size(), 2u);
    EXPECT_FALSE(tv->isMain());
    EXPECT_TRUE(plat::Screen::mainScreen()->isMain());
    EXPECT_EQ(tv->currentModeSize(), (plat::Size{1920, 1080}));
    plat::Screen::disconnect(tv);
    plat::Screen::disconnect(tv); // twice: nothing more
    EXPECT_EQ(heard, (std::vector<std::string>{"connect", "disconnect 1"}));
    center.removeObserver(connected);
    center.removeObserver(disconnected);
}

TEST(ViewController, RotationReachesTheHandlersOfTheSystemVersion)
{
    struct Case
    {
        const char* version;
        int32_t to;
        const char* log;
    };
    const Case cases[] = {
        {"10.0", 3, "size 667x375 turn 90;"},
        {"10.0", 2, "size 375x667 turn 180;"},
        {"7.1", 3, "will 3 (at 1);did from 1 (at 3);"},
    };
    for (const Case& c : cases)
    {
        plat::ProcessInfo::setArguments({"tests", "-ios-version", c.version});
        plat::Device::resetCaches();
        RecordingController controller;
        controller.setView(std::make_shared<plat::View>(plat::Rect{0, 0, 375, 667}));
        controller.rotateInterface(c.to);
        EXPECT_EQ(controller.log, c.log) << c.version << " to " << c.to;
        EXPECT_EQ(controller.interfaceOrientation(), c.to);
    }
    plat::ProcessInfo::setArguments({"tests"});
    plat::Device::resetCaches();
}
