#pragma once
// plat::Screen: a display the interface can show on: the device's own (the main screen) and
// simulated external screens that connect and disconnect while the program runs.
//
//     plat::Screen::configureMain({375, 667}, 2);                   // points, scale
//     std::shared_ptr<plat::Screen> tv = plat::Screen::connectExternal({1920, 1080}, 1);
//     plat::Screen::disconnect(tv);      // posts "UIScreenDidDisconnectNotification" with it
//
// Bounds are in points; pixels = points x scale. "UIScreenDidConnectNotification" and
// "UIScreenDidDisconnectNotification" carry the screen as their object. Main thread only.

#include <memory>
#include <vector>

#include "Kits/SystemShell/UIKit/Geometry.h"

namespace plat
{
inline constexpr const char* kScreenDidConnectNotification = "UIScreenDidConnectNotification";
inline constexpr const char* kScreenDidDisconnectNotification = "UIScreenDidDisconnectNotification";

class Screen
{
public:
    Screen(Size points, double scale) : m_Bounds{0, 0, points.width, points.height}, m_Scale(scale) {}

    static const std::shared_ptr<Screen>& mainScreen();
    // The main screen first, then connected external screens in connection order.
    static std::vector<std::shared_ptr<Screen>> screens();
    // Replaces the main screen's size and scale (start-up; tests).
    static void configureMain(Size points, double scale);
    static std::shared_ptr<Screen> connectExternal(Size points, double scale);
    static void disconnect(const std::shared_ptr<Screen>& screen);
    // Tests: only a fresh 375 x 667 @2 main screen remains.
    static void reset();

    Rect bounds() const { return m_Bounds; }
    double scale() const { return m_Scale; }
    // The same as scale here: no zoomed display modes.
    double nativeScale() const { return m_Scale; }
    // The current mode's size in pixels.
    Size currentModeSize() const { return {m_Bounds.width * m_Scale, m_Bounds.height * m_Scale}; }
    bool isMain() const { return this == mainScreen().get(); }
    // A rotation swaps the screen's width and height (the device turned).
    void swapBounds() { m_Bounds = {0, 0, m_Bounds.height, m_Bounds.width}; }

private:
    Rect m_Bounds;
    double m_Scale;
};
} // namespace plat
