#include "Kits/SystemShell/UIKit/WebView.h"

#include "Kits/SystemShell/Foundation/WWWConnectionDelegate.h"

namespace plat
{
void WebView::loadRequest(const std::string& url)
{
    m_RequestURL = url;
    m_HTML.clear();
    m_ShowingHTML = false;
    if (m_Delegate == nullptr)
        return;
    m_Delegate->webViewDidStartLoad(*this);
    if (!IsOpenableURL(url.c_str()))
        m_Delegate->webViewDidFailLoadWithError(*this, -1000, "bad URL");
    else
        m_Delegate->webViewDidFailLoadWithError(*this, kErrorNoPageEngine, kNoPageEngineText);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    m_RequestURL = baseURL;
    m_HTML = html;
    m_ShowingHTML = true;
    if (m_Delegate == nullptr)
        return;
    m_Delegate->webViewDidStartLoad(*this);
    m_Delegate->webViewDidFinishLoad(*this);
}

std::string Button::title(uint32_t state) const
{
    const std::string* normal = nullptr;
    for (const auto& [titleState, text] : m_Titles)
    {
        if (titleState == state)
            return text;
        if (titleState == kStateNormal)
            normal = &text;
    }
    return normal != nullptr ? *normal : std::string();
}

void Button::setTitle(std::string title, uint32_t state)
{
    for (auto& [titleState, text] : m_Titles)
        if (titleState == state)
        {
            text = std::move(title);
            return;
        }
    m_Titles.emplace_back(state, std::move(title));
}

void Button::addTarget(std::function<void()> action, uint32_t events)
{
    if (action)
        m_Actions.emplace_back(events, std::move(action));
}

void Button::sendActionsForControlEvents(uint32_t events)
{
    // A copy: an action may add others, or let go of the button.
    std::vector<std::pair<uint32_t, std::function<void()>>> actions = m_Actions;
    for (const auto& [mask, action] : actions)
        if ((mask & events) != 0)
            action();
}
} // namespace plat
