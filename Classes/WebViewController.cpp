#include "Classes/WebViewController.h"

#include "Classes/QuellinAppController.h"
#include "Kits/SystemShell/Foundation/Log.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/UIKit/Application.h"

namespace
{
// Kept to the end of the process and never destroyed: at exit its views may sit in a window
// that is already gone.
std::shared_ptr<WebViewController>& ShownController()
{
    static auto* s_Controller = new std::shared_ptr<WebViewController>();
    return *s_Controller;
}

// The application's key window: the window of its controller, once made key.
std::shared_ptr<plat::Window> KeyWindow()
{
    auto controller = std::dynamic_pointer_cast<QuellinAppController>(plat::Application::shared().delegate());
    if (controller == nullptr || controller->window() == nullptr || !controller->window()->isKeyWindow())
        return nullptr;
    return controller->window();
}
} // namespace

WebViewController::WebViewController()
{
    m_WebView = std::make_shared<plat::WebView>(plat::Rect{0, 16, 320, 432});
    m_WebView->setBackgroundColor(plat::Color::white());
    m_WebView->setScalesPageToFit(true);
    m_WebView->setDelegate(this);
    m_CloseButton = std::make_shared<plat::Button>(plat::Button::kTypeSystem, plat::Rect{0, 448, 320, 32});
    m_CloseButton->setTitle("Close", plat::Button::kStateNormal);
    m_CloseButton->setBackgroundColor(plat::Color::clear());
    // The button lives no longer than its controller, which takes it away in its destructor.
    m_CloseButton->addTarget([this] { action(); }, plat::Button::kEventTouchUpInside);
}

WebViewController::~WebViewController()
{
    m_WebView->setDelegate(nullptr);
    m_WebView->removeFromSuperview();
    m_CloseButton->removeFromSuperview();
}

void WebViewController::load(const std::string& url)
{
    if (std::shared_ptr<plat::Window> window = KeyWindow())
    {
        window->addSubview(m_WebView);
        window->addSubview(m_CloseButton);
    }
    plat::Application::shared().setStatusBarHidden(false);
    m_WebView->loadRequest(url);
}

void WebViewController::action()
{
    m_WebView->removeFromSuperview();
    m_CloseButton->removeFromSuperview();
    plat::Application::shared().setStatusBarHidden(true);
    QuellinPause(0);
}

std::string WebViewController::ErrorPage(const std::string& description)
{
    return "<html><center><font size=+5 color='red'>An error occurred:<br>" + description + "</font></center></html>";
}

void WebViewController::webViewDidFailLoadWithError(plat::WebView& webView, int64_t, const std::string& description)
{
    webView.loadHTMLString(ErrorPage(description), std::string());
}

void ShowWebPage(const char* url)
{
    if (KeyWindow() == nullptr)
    {
        plat::Log(plat::LogLevel::Info, "ShowWebPage: no key window to show '%s' over; nothing shown",
                  url != nullptr ? url : "");
        return;
    }
    std::shared_ptr<WebViewController>& controller = ShownController();
    if (controller == nullptr)
        controller = std::make_shared<WebViewController>();
    QuellinPause(1);
    controller->load(url != nullptr ? url : "");
}

std::shared_ptr<WebViewController> GetShownWebViewController()
{
    return ShownController();
}
