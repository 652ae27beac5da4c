#pragma once
// plat::Layer, plat::View and plat::Window: the view tree of the interface.
//
//     auto window = std::make_shared<plat::Window>(screen->bounds(), screen);
//     auto view = std::make_shared<plat::View>(screen->bounds());
//     window->addSubview(view);
//     window->makeKeyAndVisible();
//     view->setBounds({0, 0, 667, 375});    // the next layout pass sees the new size
//     window->layoutIfNeeded();
//
// Geometry is in points. A view's layer has the view's bounds and content scale, so its pixel
// size is bounds x scale; a layer that shows on a host window (a window of the machine's desktop)
// carries that window's surface, else it lives off screen. A subview with the flexible width and
// height mask (18) follows its superview's bounds at each layout. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "Kits/SystemShell/UIKit/Geometry.h"

namespace plat
{
class HostSurface;
class Screen;
class ViewController;

class Layer
{
public:
    Rect bounds() const { return m_Bounds; }
    double contentsScale() const { return m_ContentsScale; }
    // Bounds x scale, each side rounded to the nearest pixel.
    Size pixelSize() const;
    bool isOpaque() const { return m_Opaque; }
    void setOpaque(bool opaque) { m_Opaque = opaque; }
    // The desktop window surface this layer shows on, or null (off screen).
    const std::shared_ptr<HostSurface>& hostSurface() const { return m_HostSurface; }
    void setHostSurface(std::shared_ptr<HostSurface> surface) { m_HostSurface = std::move(surface); }

private:
    friend class View;
    Rect m_Bounds;
    double m_ContentsScale = 1;
    bool m_Opaque = false;
    std::shared_ptr<HostSurface> m_HostSurface;
};

class View : public std::enable_shared_from_this<View>
{
public:
    static constexpr int32_t kFlexibleWidthAndHeight = 18;

    explicit View(Rect frame);
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Rect frame() const { return m_Frame; }
    void setFrame(Rect frame);
    Rect bounds() const { return m_Bounds; }
    void setBounds(Rect bounds);
    const AffineTransform& transform() const { return m_Transform; }
    void setTransform(const AffineTransform& transform) { m_Transform = transform; }
    double contentScaleFactor() const { return m_Layer.m_ContentsScale; }
    void setContentScaleFactor(double scale) { m_Layer.m_ContentsScale = scale; }
    int32_t autoresizingMask() const { return m_AutoresizingMask; }
    void setAutoresizingMask(int32_t mask) { m_AutoresizingMask = mask; }
    bool isHidden() const { return m_Hidden; }
    void setHidden(bool hidden) { m_Hidden = hidden; }
    bool isMultipleTouchEnabled() const { return m_MultipleTouch; }
    void setMultipleTouchEnabled(bool enabled) { m_MultipleTouch = enabled; }
    bool isExclusiveTouch() const { return m_ExclusiveTouch; }
    void setExclusiveTouch(bool exclusive) { m_ExclusiveTouch = exclusive; }
    bool isAccessibilityElement() const { return m_Accessible; }
    void setIsAccessibilityElement(bool accessible) { m_Accessible = accessible; }
    uint64_t accessibilityTraits() const { return m_AccessibilityTraits; }
    void setAccessibilityTraits(uint64_t traits) { m_AccessibilityTraits = traits; }

    Layer& layer() { return m_Layer; }
    const Layer& layer() const { return m_Layer; }

    View* superview() const { return m_Superview; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_Subviews; }
    // Adds (or moves) the view to the top of this view's subviews.
    void addSubview(const std::shared_ptr<View>& view);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);

    // Subviews with the flexible mask take this view's bounds as frame; subclasses add theirs.
    virtual void layoutSubviews();
    // Whether this view answers onQuellinUpdateViewLayout, which the game view sends its
    // subviews at every layout.
    virtual bool answersUpdateViewLayout() const { return false; }
    virtual void onQuellinUpdateViewLayout() {}
    // Layout of this view and then its subviews, depth first.
    void layoutIfNeeded();

private:
    Rect m_Frame;
    Rect m_Bounds;
    AffineTransform m_Transform;
    int32_t m_AutoresizingMask = 0;
    bool m_Hidden = false;
    bool m_MultipleTouch = false;
    bool m_ExclusiveTouch = false;
    bool m_Accessible = false;
    uint64_t m_AccessibilityTraits = 0;
    Layer m_Layer;
    View* m_Superview = nullptr;
    std::vector<std::shared_ptr<View>> m_Subviews;
};

class Window : public View
{
public:
    Window(Rect frame, std::shared_ptr<Screen> screen);

    const std::shared_ptr<Screen>& screen() const { return m_Screen; }
    void setScreen(std::shared_ptr<Screen> screen) { m_Screen = std::move(screen); }
    const std::shared_ptr<ViewController>& rootViewController() const { return m_Root; }
    void setRootViewController(std::shared_ptr<ViewController> controller);
    void makeKeyAndVisible();
    bool isKeyWindow() const { return m_Key; }

private:
    std::shared_ptr<Screen> m_Screen;
    std::shared_ptr<ViewController> m_Root;
    bool m_Key = false;
};
} // namespace plat
