// The web page overlay: its two views over the key window, the error page a failed load shows
// (every load fails: there is no page engine), Close taking the views away and resuming the player.
#include "Classes/WebViewController.h"

#include "Classes/Tests/WindowShellFixture.h"
#include "Kits/SystemShell/UIKit/View.h"

namespace
{
class WebViewControllerTest : public WindowShellFixture
{
protected:
    // A key window, as launch leaves it.
    std::shared_ptr<plat::Window> makeKeyWindow()
    {
        const std::shared_ptr<plat::Screen>& screen = plat::Screen::mainScreen();
        auto window = std::make_shared<plat::Window>(screen->bounds(), screen);
        controller->setWindow(window);
        window->makeKeyAndVisible();
        EngineFakeRecorder().clearCalls();
        return window;
    }
};

TEST_F(WebViewControllerTest, InitLaysOutAWhitePageAndACloseButtonBelowIt)
{
    WebViewController page;
    EXPECT_EQ(page.webView()->frame(), (plat::Rect{0, 16, 320, 432}));
    EXPECT_EQ(page.webView()->backgroundColor(), plat::Color::white());
    EXPECT_TRUE(page.webView()->scalesPageToFit());
    EXPECT_EQ(page.webView()->delegate(), &page);
    EXPECT_EQ(page.closeButton()->frame(), (plat::Rect{0, 448, 320, 32}));
    EXPECT_EQ(page.closeButton()->buttonType(), plat::Button::kTypeSystem);
    EXPECT_EQ(page.closeButton()->title(plat::Button::kStateNormal), "Close");
    EXPECT_EQ(page.closeButton()->backgroundColor(), plat::Color::clear());
}

TEST_F(WebViewControllerTest, AShownPageFailsToTheErrorPageAndCloseResumesThePlayer)
{
    std::shared_ptr<plat::Window> window = makeKeyWindow();
    struct Case
    {
        const char* url;
        const char* reason;
    };
    // Shown twice: the controller can be shown again with another address.
    const Case cases[] = {{"https://example.com/help", "This player has no engine to show web pages."},
                          {"not a url", "bad URL"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        ShowWebPage(c.url);
        std::shared_ptr<WebViewController> page = GetShownWebViewController();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(EngineFakeRecorder().trace(), "QuellinPause(1)\n");
        const auto& views = window->subviews();
        ASSERT_GE(views.size(), 2u);
        EXPECT_EQ(views[views.size() - 2], page->webView());
        EXPECT_EQ(views.back(), page->closeButton());
        EXPECT_FALSE(plat::Application::shared().isStatusBarHidden());
        EXPECT_TRUE(page->webView()->isShowingHTML());
        EXPECT_EQ(page->webView()->html(),
                  std::string("<html><center><font size=+5 color='red'>An error occurred:<br>") + c.reason +
                      "</font></center></html>");

        EngineFakeRecorder().clearCalls();
        page->closeButton()->sendActionsForControlEvents(plat::Button::kEventTouchUpInside);
        EXPECT_EQ(page->webView()->superview(), nullptr);
        EXPECT_EQ(page->closeButton()->superview(), nullptr);
        EXPECT_TRUE(plat::Application::shared().isStatusBarHidden());
        EXPECT_EQ(EngineFakeRecorder().trace(), "QuellinPause(0)\n");
        EngineFakeRecorder().clearCalls();
    }
}

TEST_F(WebViewControllerTest, WithoutAKeyWindowNothingIsShownAndThePlayerRunsOn)
{
    ShowWebPage("https://example.com/help");
    EXPECT_EQ(EngineFakeRecorder().trace(), "");
    EXPECT_TRUE(plat::Application::shared().isStatusBarHidden());
}

TEST_F(WebViewControllerTest, AControllerThatGoesTakesItsViewsAlong)
{
    std::shared_ptr<plat::Window> window = makeKeyWindow();
    const size_t before = window->subviews().size();
    {
        WebViewController page;
        page.load("https://example.com/help");
        EXPECT_EQ(window->subviews().size(), before + 2);
    }
    EXPECT_EQ(window->subviews().size(), before);
}

TEST(WebView, LoadsTellTheDelegateAndKeepWhatWasAsked)
{
    struct Recorder : plat::WebViewDelegate
    {
        std::string trace;
        void webViewDidStartLoad(plat::WebView&) override { trace += "start\n"; }
        void webViewDidFinishLoad(plat::WebView&) override { trace += "finish\n"; }
        void webViewDidFailLoadWithError(plat::WebView&, int64_t code, const std::string& text) override
        {
            trace += "fail " + std::to_string(code) + " " + text + "\n";
        }
    } recorder;
    plat::WebView view(plat::Rect{0, 0, 10, 10});
    view.loadRequest("https://example.com"); // no delegate: kept, nobody told
    EXPECT_EQ(view.requestURL(), "https://example.com");
    view.setDelegate(&recorder);
    view.loadRequest("https://example.com/a");
    view.loadRequest("");
    view.loadHTMLString("<p>hi</p>", "https://example.com/");
    EXPECT_EQ(recorder.trace, "start\nfail -1008 This player has no engine to show web pages.\n"
                              "start\nfail -1000 bad URL\nstart\nfinish\n");
    EXPECT_EQ(view.html(), "<p>hi</p>");
    EXPECT_EQ(view.requestURL(), "https://example.com/");
}
} // namespace
