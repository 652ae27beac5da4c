#pragma once
// WebViewController: a web page laid over the application's key window with a Close button below
// it; Close takes both away and lets the player run again. ShowWebPage is the way in: it pauses
// the player and shows the page.
//
//     ShowWebPage("https://example.com/help");      // the player pauses; Close resumes it
//
// The player has no engine to draw web pages (plat::WebView keeps what it was asked to show), so
// every page load fails and the controller shows its error page with the reason instead.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Kits/SystemShell/UIKit/ViewController.h"
#include "Kits/SystemShell/UIKit/WebView.h"

class WebViewController : public plat::ViewController, public plat::WebViewDelegate
{
public:
    // The web view (0, 16, 320, 432), white, pages scaled to fit; the Close button (0, 448, 320, 32).
    WebViewController();
    ~WebViewController() override;

    // Adds the web view and then the button to the key window, shows the status bar and loads
    // the URL. Again with another URL while shown: that page instead.
    void load(const std::string& url);
    // The Close button's action: both views leave the window, the status bar hides and the
    // player runs again.
    void action();

    void webViewDidStartLoad(plat::WebView&) override {}
    void webViewDidFinishLoad(plat::WebView&) override {}
    // Shows the error page with the description.
    void webViewDidFailLoadWithError(plat::WebView& webView, int64_t code, const std::string& description) override;

    const std::shared_ptr<plat::WebView>& webView() const { return m_WebView; }
    const std::shared_ptr<plat::Button>& closeButton() const { return m_CloseButton; }

    // The page shown for a failed load: the description in place of "%@".
    static std::string ErrorPage(const std::string& description);

private:
    std::shared_ptr<plat::WebView> m_WebView;
    std::shared_ptr<plat::Button> m_CloseButton;
};

// Pauses the player and shows `url` in the one WebViewController of the application (made on
// first use) over the key window. Without a key window it logs one line and shows nothing.
void ShowWebPage(const char* url);
// The controller ShowWebPage made; null before.
std::shared_ptr<WebViewController> GetShownWebViewController();
