#pragma once
// A shell under test without a window: the engine fake, a fresh application with a
// QuellinAppController as its delegate, a fresh main screen and display manager, and an
// application bundle of the test's own (Info.plist keys, launch images).
//
//     class MyTest : public WindowShellFixture {};
//     TEST_F(MyTest, ...) { writeInfo({{"UIStatusBarHidden", plat::Value::numberWithBool(false)}}); ... }

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/DisplayManager.h"
#include "Classes/QuellinAppController.h"
#include "Classes/QuellinViewControllers.h"
#include "Classes/SplashScreen.h"
#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/PropertyList.h"
#include "Kits/SystemShell/Seam/Fakes/EngineFake.h"
#include "Kits/SystemShell/UIKit/Device.h"
#include "Kits/SystemShell/UIKit/Screen.h"

class WindowShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EngineFakeRecorder().reset();
        plat::Application::shared().reset();
        GetShellFlags() = ShellFlags();
        plat::Screen::reset();
        DisplayManager::Destroy();
        RemoveLaunchSplash();
        HideLoadingSpinner();
        QuellinViewControllerBase::ResetStatusBarCaches();
        SetKeyboardReorientationHandler([this](bool start) { keyboard.push_back(start ? "start" : "finish"); });
        m_Bundle =
            std::filesystem::temp_directory_path() / ("quellin-window-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Bundle);
        std::filesystem::create_directories(m_Bundle);
        writeInfo({});
        controller = std::make_shared<QuellinAppController>();
        plat::Application::shared().setDelegate(controller);
    }
    void TearDown() override
    {
        RemoveLaunchSplash();
        HideLoadingSpinner();
        SetKeyboardReorientationHandler(nullptr);
        DisplayManager::Destroy();
        plat::Application::shared().reset();
        controller.reset();
        plat::Bundle::setMainBundleFolder(nullptr);
        plat::Screen::reset();
        std::filesystem::remove_all(m_Bundle);
    }

    void writeInfo(plat::Value::Dictionary entries)
    {
        std::string xml, error;
        ASSERT_TRUE(plat::PropertyList::writeXml(plat::Value::dictionary(std::move(entries)), xml, &error)) << error;
        FILE* file = std::fopen((m_Bundle / "Info.plist").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(xml.data(), 1, xml.size(), file);
        std::fclose(file);
        plat::Bundle::setMainBundleFolder(m_Bundle.c_str());
    }
    std::filesystem::path bundleFolder() const { return m_Bundle; }

    // The engine fake's calls of one function, in order.
    static std::vector<std::string> callsOf(const std::string& function)
    {
        std::vector<std::string> kept;
        for (const std::string& call : EngineFakeRecorder().calls())
            if (call.rfind(function + "(", 0) == 0)
                kept.push_back(call);
        return kept;
    }

    std::shared_ptr<QuellinAppController> controller;
    std::vector<std::string> keyboard;

private:
    std::filesystem::path m_Bundle;
};
