#include "Kits/SystemShell/UIKit/Screen.h"

#include <algorithm>

#include "Kits/SystemShell/Foundation/NotificationCenter.h"

namespace plat
{
namespace
{
std::shared_ptr<Screen>& MainSlot()
{
    static std::shared_ptr<Screen> s_Main = std::make_shared<Screen>(Size{375, 667}, 2.0);
    return s_Main;
}

std::vector<std::shared_ptr<Screen>>& Externals()
{
    static std::vector<std::shared_ptr<Screen>> s_Externals;
    return s_Externals;
}
} // namespace

const std::shared_ptr<Screen>& Screen::mainScreen()
{
    return MainSlot();
}

std::vector<std::shared_ptr<Screen>> Screen::screens()
{
    std::vector<std::shared_ptr<Screen>> all{MainSlot()};
    all.insert(all.end(), Externals().begin(), Externals().end());
    return all;
}

void Screen::configureMain(Size points, double scale)
{
    *MainSlot() = Screen(points, scale);
}

std::shared_ptr<Screen> Screen::connectExternal(Size points, double scale)
{
    auto screen = std::make_shared<Screen>(points, scale);
    Externals().push_back(screen);
    NotificationCenter::defaultCenter().post(kScreenDidConnectNotification, screen.get());
    return screen;
}

void Screen::disconnect(const std::shared_ptr<Screen>& screen)
{
    std::vector<std::shared_ptr<Screen>>& list = Externals();
    const auto found = std::find(list.begin(), list.end(), screen);
    if (found == list.end())
        return;
    // Kept alive through the post: observers compare it by identity.
    const std::shared_ptr<Screen> keep = *found;
    list.erase(found);
    NotificationCenter::defaultCenter().post(kScreenDidDisconnectNotification, keep.get());
}

void Screen::reset()
{
    Externals().clear();
    configureMain({375, 667}, 2.0);
}
} // namespace plat
