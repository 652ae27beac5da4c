#pragma once
// QuellinRenderingView and QuellinView: the views the engine draws into. A rendering view's layer
// kind is chosen once for the selected rendering API. QuellinView is the game's view on the main
// screen: it reports its size in pixels and its content orientation to the engine's screen state,
// keeps the main display's surface in step with its bounds, the engine's requested rendering size
// and the quality settings, follows interface rotations and forwards touches.
//
//     QuellinRenderingView::InitializeForAPI(apiOpenGLES3);
//     std::shared_ptr<QuellinView> view = QuellinView::initFromMainScreen();
//     view->recreateGLESSurfaceIfNeeded();     // every display-link tick, before the frame
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/UIKit/View.h"

class QuellinRenderingView : public plat::View
{
public:
    using plat::View::View;

    // "CAEAGLLayer" for OpenGL ES, "CAMetalLayer" for Metal, null before InitializeForAPI or for
    // any other API value.
    static const char* layerClass();
    static void InitializeForAPI(int32_t api);
};

class QuellinView : public QuellinRenderingView
{
public:
    // UIAccessibilityTraitAllowsDirectInteraction.
    static constexpr uint64_t kAllowsDirectInteraction = 1ull << 13;

    explicit QuellinView(plat::Rect frame, double scale = 1.0);
    // The main screen's bounds at its scale.
    static std::shared_ptr<QuellinView> initFromMainScreen();

    void onUpdateSurfaceSize(plat::Size size);
    void layoutSubviews() override;
    void willRotateToOrientation(int32_t to, int32_t from);
    void didRotate();
    void recreateGLESSurfaceIfNeeded();
    void recreateGLESSurface();
    int32_t contentOrientation() const { return m_CurOrientation; }

    void touchesBegan(const std::vector<QuellinTouchRecord>& touches, const std::vector<QuellinTouchRecord>& all);
    void touchesMoved(const std::vector<QuellinTouchRecord>& touches, const std::vector<QuellinTouchRecord>& all);
    void touchesEnded(const std::vector<QuellinTouchRecord>& touches, const std::vector<QuellinTouchRecord>& all);
    void touchesCancelled(const std::vector<QuellinTouchRecord>& touches, const std::vector<QuellinTouchRecord>& all);

    plat::Size surfaceSize() const { return m_SurfaceSize; }
    bool recreateViewPending() const { return m_RecreateView; }

private:
    void initImpl(plat::Rect frame, double scale);

    plat::Size m_SurfaceSize;
    int32_t m_CurOrientation = 0;
    bool m_RecreateView = false;
};

// The touch-processing hand-overs of each phase: the changed touches and the complete set.
void ForwardTouchesBegan(const std::vector<QuellinTouchRecord>& touches, const std::vector<QuellinTouchRecord>& all);
void ForwardTouchesMoved(const std::vector<QuellinTouchRecord>& touches, const std::vector<QuellinTouchRecord>& all);
void ForwardTouchesEnded(const std::vector<QuellinTouchRecord>& touches, const std::vector<QuellinTouchRecord>& all);
void ForwardTouchesCancelled(const std::vector<QuellinTouchRecord>& touches,
                             const std::vector<QuellinTouchRecord>& all);
