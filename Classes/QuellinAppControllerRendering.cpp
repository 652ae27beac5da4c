// The controller's frame pacing and rendering hooks: the display link, the frame step, the
// rendering API choice and the callbacks of the graphics back ends.
#include "Classes/QuellinAppController.h"

#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"
#include "Kits/SystemShell/UIKit/DisplayLink.h"

namespace
{
constexpr int32_t kMaximumRenderingCandidates = 3;

// No OpenGL ES context can be made here yet (the surface layer is not built), and no Metal
// device exists on this system: every candidate fails and the engine reports it.
bool TryRenderingAPI(int32_t)
{
    return false;
}
} // namespace

bool QuellinAppController::paused() const
{
    return QuellinIsApplicationPaused();
}

void QuellinAppController::setPaused(bool paused)
{
    QuellinPause(paused ? 1 : 0);
}

void QuellinAppController::createDisplayLink()
{
    if (m_DisplayLink)
        return;
    m_DisplayLink = plat::DisplayLink::create([this](plat::DisplayLink&) { repaintDisplayLink(); });
    callbackFramerateChange(ShellTargetFrameRate());
    m_DisplayLink->addToRunLoop(plat::RunLoop::main(), plat::RunLoop::kCommonModes);
}

void QuellinAppController::destroyDisplayLink()
{
    if (!m_DisplayLink)
        return;
    m_DisplayLink->invalidate();
    m_DisplayLink.reset();
}

void QuellinAppController::repaintDisplayLink()
{
    std::shared_ptr<plat::DisplayLink> link = m_DisplayLink;
    if (!link)
        return;
    link->setPaused(true);
    if (!GetShellFlags().inactive)
        repaint();
    link->setPaused(false);
}

void QuellinAppController::repaint()
{
    // The orientation request and the surface check come with the views.
    QuellinUpdateKeyboard();
    if (QuellinIsApplicationPaused())
        return;
    frameStep();
}

void QuellinAppController::frameStep()
{
    QuellinFeedInput();
    QuellinRunFrame();
    ++m_FrameCount;
    if (m_AcceptInput && !plat::Application::shared().isIgnoringInteractionEvents())
    {
        // Input that arrived during the frame is taken now rather than a tick later.
        plat::RunLoop& loop = plat::RunLoop::main();
        loop.acceptInput(plat::RunLoop::kDefaultMode, loop.clock().now());
    }
    if (m_FrameLimit >= 0 && static_cast<int64_t>(m_FrameCount) >= m_FrameLimit)
        plat::Application::shared().terminate(0);
}

int32_t QuellinAppController::FrameIntervalForRate(int32_t framesPerSecond)
{
    if (framesPerSecond < 1)
        return 1;
    const int32_t interval = static_cast<int32_t>(60.0 / framesPerSecond);
    return interval < 1 ? 1 : interval;
}

void QuellinAppController::callbackFramerateChange(int32_t framesPerSecond)
{
    const int32_t interval = FrameIntervalForRate(framesPerSecond);
    const int processors = m_ProcessorCount ? m_ProcessorCount() : plat::ProcessInfo::activeProcessorCount();
    m_AcceptInput = interval == 1 && processors > 1;
    if (m_DisplayLink)
        m_DisplayLink->setFrameInterval(interval);
}

void QuellinAppController::callbackGfxInited()
{
    // The rendering set-up of the main display comes with the surfaces; a run without a
    // graphics device has nothing to set up.
    m_GfxReady = true;
    shouldAttachRenderDelegate();
}

void QuellinAppController::callbackPresent()
{
    const ShellFlags& flags = GetShellFlags();
    if (flags.presentSuppressed || flags.inactive)
        return;
    ++m_PresentCount;
}

void QuellinAppController::selectRenderingAPI()
{
    if (m_RenderingAPI >= 0)
        ShellAssertionFailure("Classes/QuellinAppController+Rendering", 106,
                              "[QuellinAppController selectRenderingApi] called twice");
    m_RenderingAPI = 0;
    // A run without a graphics device takes no API, untried.
    if (ShellNoGraphicsDeviceRequested())
        return;
    int32_t candidates[kMaximumRenderingCandidates] = {};
    const int32_t count = QuellinSelectRenderingAPIs(kMaximumRenderingCandidates, candidates);
    for (int32_t i = 0; i < count && i < kMaximumRenderingCandidates; ++i)
    {
        if (TryRenderingAPI(candidates[i]))
        {
            m_RenderingAPI = candidates[i];
            return;
        }
    }
}

int32_t QuellinAppController::renderingAPI() const
{
    if (m_RenderingAPI < 0)
        ShellAssertionFailure("Classes/QuellinAppController+Rendering", 112,
                              "[QuellinAppController renderingAPI] called before [QuellinAppController "
                              "selectRenderingApi]");
    return m_RenderingAPI;
}
