#pragma once
// plat::WebView and plat::Button: the views a web page overlay is made of.
//
//     auto page = std::make_shared<plat::WebView>(plat::Rect{0, 16, 320, 432});
//     page->setDelegate(&controller);
//     page->loadRequest("https://example.com/help");     // the delegate hears start, then the failure
//     auto close = std::make_shared<plat::Button>(plat::Button::kTypeSystem, plat::Rect{0, 448, 320, 32});
//     close->setTitle("Close", plat::Button::kStateNormal);
//     close->addTarget([] { ... }, plat::Button::kEventTouchUpInside);
//
// This player has no engine that lays out or draws web pages: the web view keeps what it was
// asked to show (the request's URL, or an HTML text) and draws nothing. A request therefore
// starts and fails at once, telling its delegate why; an HTML text counts as loaded. Main thread
// only.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Kits/SystemShell/UIKit/View.h"

namespace plat
{
struct Color
{
    double red = 0, green = 0, blue = 0, alpha = 0;
    static Color white() { return {1, 1, 1, 1}; }
    static Color clear() { return {}; }
    bool operator==(const Color& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
};

class WebView;

class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;
    virtual void webViewDidStartLoad(WebView& webView) {}
    virtual void webViewDidFinishLoad(WebView& webView) {}
    virtual void webViewDidFailLoadWithError(WebView& webView, int64_t code, const std::string& description) {}
};

class WebView : public View
{
public:
    // The failure of every request: nothing here can show a page.
    static constexpr int64_t kErrorNoPageEngine = -1008;
    static constexpr const char* kNoPageEngineText = "This player has no engine to show web pages.";

    explicit WebView(Rect frame) : View(frame) {}

    Color backgroundColor() const { return m_Background; }
    void setBackgroundColor(Color color) { m_Background = color; }
    bool scalesPageToFit() const { return m_ScalesPageToFit; }
    void setScalesPageToFit(bool scales) { m_ScalesPageToFit = scales; }
    // Not owned; null for none.
    WebViewDelegate* delegate() const { return m_Delegate; }
    void setDelegate(WebViewDelegate* delegate) { m_Delegate = delegate; }

    // Text that is no URL fails with -1000 "bad URL"; any other with kErrorNoPageEngine.
    void loadRequest(const std::string& url);
    void loadHTMLString(const std::string& html, const std::string& baseURL);

    // What the view holds: the last request's URL, or the HTML text it was given last.
    const std::string& requestURL() const { return m_RequestURL; }
    const std::string& html() const { return m_HTML; }
    bool isShowingHTML() const { return m_ShowingHTML; }

private:
    Color m_Background;
    bool m_ScalesPageToFit = false;
    WebViewDelegate* m_Delegate = nullptr;
    std::string m_RequestURL;
    std::string m_HTML;
    bool m_ShowingHTML = false;
};

class Button : public View
{
public:
    static constexpr int32_t kTypeSystem = 1;
    static constexpr uint32_t kStateNormal = 0;
    static constexpr uint32_t kEventTouchUpInside = 64;

    Button(int32_t type, Rect frame) : View(frame), m_Type(type) {}

    int32_t buttonType() const { return m_Type; }
    // The title of a state; a state without one shows the normal state's.
    std::string title(uint32_t state) const;
    void setTitle(std::string title, uint32_t state);
    Color backgroundColor() const { return m_Background; }
    void setBackgroundColor(Color color) { m_Background = color; }
    void addTarget(std::function<void()> action, uint32_t events);
    // Runs the actions registered for any of `events`, in the order they were added.
    void sendActionsForControlEvents(uint32_t events);

private:
    int32_t m_Type;
    std::vector<std::pair<uint32_t, std::string>> m_Titles;
    Color m_Background;
    std::vector<std::pair<uint32_t, std::function<void()>>> m_Actions;
};
} // namespace plat
