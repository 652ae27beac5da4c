#include "Classes/QuellinView.h"

#include "Classes/DisplayManager.h"
#include "Classes/QuellinAppController.h"
#include "Classes/QuellinViewControllers.h"
#include "Classes/RenderPluginDelegate.h"
#include "Kits/SystemShell/UIKit/Screen.h"

namespace
{
const char* s_LayerClass = nullptr;

void Forward(int32_t phase, const std::vector<QuellinTouchRecord>& touches, const std::vector<QuellinTouchRecord>& all)
{
    QuellinForwardTouches(phase, touches.data(), int32_t(touches.size()), all.data(), int32_t(all.size()));
}

// Clamps an orientation read from the interface or the engine: above 4 is portrait.
int32_t Clamp(int32_t orientation)
{
    return ClampOrientation(orientation);
}
} // namespace

const char* QuellinRenderingView::layerClass()
{
    return s_LayerClass;
}

void QuellinRenderingView::InitializeForAPI(int32_t api)
{
    // Metal's layer class would be looked up in QuartzCore by name: there is none here, and the
    // Metal API is never selected on this system, but the name is what the lookup asks for.
    s_LayerClass = api == 2 || api == 3 ? "CAEAGLLayer" : (api == 4 ? "CAMetalLayer" : nullptr);
}

QuellinView::QuellinView(plat::Rect frame, double scale) : QuellinRenderingView(frame)
{
    initImpl(frame, scale);
}

std::shared_ptr<QuellinView> QuellinView::initFromMainScreen()
{
    const std::shared_ptr<plat::Screen>& screen = plat::Screen::mainScreen();
    return std::make_shared<QuellinView>(screen->bounds(), ScreenScale(*screen));
}

void QuellinView::initImpl(plat::Rect frame, double scale)
{
    setMultipleTouchEnabled(true);
    setExclusiveTouch(true);
    setContentScaleFactor(scale);
    setIsAccessibilityElement(true);
    setAccessibilityTraits(kAllowsDirectInteraction);
    onUpdateSurfaceSize(frame.size());
}

void QuellinView::onUpdateSurfaceSize(plat::Size size)
{
    m_SurfaceSize = size;
    const double s = contentScaleFactor();
    m_CurOrientation = QuellinNoteScreenChange(int32_t(uint32_t(size.width * s)), int32_t(uint32_t(size.height * s)),
                                               contentOrientation());
}

void QuellinView::layoutSubviews()
{
    const plat::Size bounds = this->bounds().size();
    if (m_SurfaceSize.width != bounds.width || m_SurfaceSize.height != bounds.height)
        m_RecreateView = true;
    onUpdateSurfaceSize(bounds);
    for (const std::shared_ptr<plat::View>& child : std::vector<std::shared_ptr<plat::View>>(subviews()))
        if (child->answersUpdateViewLayout())
            child->onQuellinUpdateViewLayout();
    QuellinRenderingView::layoutSubviews();
}

void QuellinView::willRotateToOrientation(int32_t to, int32_t from)
{
    to = Clamp(to);
    from = Clamp(from);
    if (from == 0)
        m_CurOrientation = to;
    else
        m_CurOrientation = OrientationAfterTransform(m_CurOrientation, OrientationTransformBetween(from, to));
}

void QuellinView::didRotate()
{
    if (!m_RecreateView)
        return;
    recreateGLESSurface();
    QuellinAppController* controller = QuellinAppController::current();
    if (GetShellFlags().started && !QuellinIsApplicationPaused() && controller != nullptr)
        ShellFrameStep();
}

void QuellinView::recreateGLESSurfaceIfNeeded()
{
    int32_t width = 0, height = 0;
    QuellinQueryTargetResolution(&width, &height);
    const int32_t antiAliasing = GetQualityAntiAliasing();
    const bool linear = IsLinearColorSpace();
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    const QuellinDisplaySurfaceBase* surface = main != nullptr ? main->surface() : nullptr;
    // A size the engine does not give (0 or less) is the drawable's, as the recreation makes it.
    const bool unchanged = surface != nullptr && !m_RecreateView &&
                           surface->targetWidth == (width > 0 ? uint32_t(width) : surface->systemWidth) &&
                           surface->targetHeight == (height > 0 ? uint32_t(height) : surface->systemHeight) &&
                           surface->noDepthStencil == int32_t(GetNoDepthStencilSetting()) &&
                           (!GetGLESSurfaceCaps().msaaSupported || surface->sampleCount == antiAliasing) &&
                           surface->srgb == int32_t(linear);
    if (!unchanged)
        recreateGLESSurface();
}

void QuellinView::recreateGLESSurface()
{
    QuellinAppController* controller = QuellinAppController::current();
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (controller != nullptr && controller->graphicsReady() && main != nullptr)
    {
        int32_t width = 0, height = 0;
        QuellinQueryTargetResolution(&width, &height);
        RenderingSurfaceParams params = {GetQualityAntiAliasing(),
                                         width,
                                         height,
                                         int32_t(IsLinearColorSpace()),
                                         int32_t(GetNoDepthStencilSetting()),
                                         0};
        RenderPluginDelegate* delegate = controller->renderDelegate();
        if (delegate != nullptr && delegate->implements(RenderPluginDelegate::kOnBeforeMainDisplaySurfaceRecreate))
            delegate->onBeforeMainDisplaySurfaceRecreate(&params);
        main->recreateSurface(params);
        if (const QuellinDisplaySurfaceBase* surface = main->surface())
            QuellinSurfaceReplaced(surface->engineColorBuffer, surface->engineDepthBuffer);
        if (delegate != nullptr && delegate->implements(RenderPluginDelegate::kOnAfterMainDisplaySurfaceRecreate))
            delegate->onAfterMainDisplaySurfaceRecreate();
        ShellFlags& flags = GetShellFlags();
        if (flags.started)
        {
            // The frame draws into the new surface but is not shown.
            flags.presentSuppressed = true;
            if (!QuellinIsApplicationPaused())
                ShellFrameStep();
            flags.presentSuppressed = false;
        }
    }
    m_RecreateView = false;
}

void QuellinView::touchesBegan(const std::vector<QuellinTouchRecord>& touches,
                               const std::vector<QuellinTouchRecord>& all)
{
    ForwardTouchesBegan(touches, all);
}

void QuellinView::touchesMoved(const std::vector<QuellinTouchRecord>& touches,
                               const std::vector<QuellinTouchRecord>& all)
{
    ForwardTouchesMoved(touches, all);
}

void QuellinView::touchesEnded(const std::vector<QuellinTouchRecord>& touches,
                               const std::vector<QuellinTouchRecord>& all)
{
    ForwardTouchesEnded(touches, all);
}

void QuellinView::touchesCancelled(const std::vector<QuellinTouchRecord>& touches,
                                   const std::vector<QuellinTouchRecord>& all)
{
    ForwardTouchesCancelled(touches, all);
}

void ForwardTouchesBegan(const std::vector<QuellinTouchRecord>& touches, const std::vector<QuellinTouchRecord>& all)
{
    Forward(0, touches, all);
}

void ForwardTouchesMoved(const std::vector<QuellinTouchRecord>& touches, const std::vector<QuellinTouchRecord>& all)
{
    Forward(1, touches, all);
}

void ForwardTouchesEnded(const std::vector<QuellinTouchRecord>& touches, const std::vector<QuellinTouchRecord>& all)
{
    Forward(3, touches, all);
}

void ForwardTouchesCancelled(const std::vector<QuellinTouchRecord>& touches, const std::vector<QuellinTouchRecord>& all)
{
    Forward(4, touches, all);
}
