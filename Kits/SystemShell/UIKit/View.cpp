#include "Kits/SystemShell/UIKit/View.h"

#include <algorithm>
#include <cmath>

#include "Kits/SystemShell/UIKit/Screen.h"
#include "Kits/SystemShell/UIKit/ViewController.h"

namespace plat
{
Size Layer::pixelSize() const
{
    return {std::round(m_Bounds.width * m_ContentsScale), std::round(m_Bounds.height * m_ContentsScale)};
}

View::View(Rect frame) : m_Frame(frame), m_Bounds{0, 0, frame.width, frame.height}
{
    m_Layer.m_Bounds = m_Bounds;
}

void View::setFrame(Rect frame)
{
    m_Frame = frame;
    m_Bounds = {m_Bounds.x, m_Bounds.y, frame.width, frame.height};
    m_Layer.m_Bounds = m_Bounds;
}

void View::setBounds(Rect bounds)
{
    m_Bounds = bounds;
    m_Frame = {m_Frame.x, m_Frame.y, bounds.width, bounds.height};
    m_Layer.m_Bounds = m_Bounds;
}

void View::addSubview(const std::shared_ptr<View>& view)
{
    if (!view || view.get() == this)
        return;
    if (view->m_Superview != nullptr)
        view->removeFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
}

void View::removeFromSuperview()
{
    View* parent = m_Superview;
    if (parent == nullptr)
        return;
    // The parent's entry may hold the last reference: keep this view alive to the end.
    const std::shared_ptr<View> self = shared_from_this();
    auto& list = parent->m_Subviews;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    m_Superview = nullptr;
}

void View::bringSubviewToFront(const View* view)
{
    auto found = std::find_if(m_Subviews.begin(), m_Subviews.end(),
                              [view](const std::shared_ptr<View>& v) { return v.get() == view; });
    if (found == m_Subviews.end())
        return;
    std::shared_ptr<View> keep = *found;
    m_Subviews.erase(found);
    m_Subviews.push_back(keep);
}

void View::layoutSubviews()
{
    for (const std::shared_ptr<View>& child : std::vector<std::shared_ptr<View>>(m_Subviews))
        if ((child->m_AutoresizingMask & kFlexibleWidthAndHeight) == kFlexibleWidthAndHeight)
            child->setFrame({0, 0, m_Bounds.width, m_Bounds.height});
}

void View::layoutIfNeeded()
{
    layoutSubviews();
    for (const std::shared_ptr<View>& child : std::vector<std::shared_ptr<View>>(m_Subviews))
        child->layoutIfNeeded();
}

Window::Window(Rect frame, std::shared_ptr<Screen> screen) : View(frame), m_Screen(std::move(screen))
{
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    m_Root = std::move(controller);
}

void Window::makeKeyAndVisible()
{
    m_Key = true;
    setHidden(false);
}
} // namespace plat
