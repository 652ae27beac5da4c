#include "Classes/DisplayManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Classes/QuellinAppController.h"
#include "Classes/QuellinView.h"
#include "Classes/QuellinViewControllers.h"
#include "Kits/Metal/Metal.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"
#include "Kits/SystemShell/UIKit/HostWindow.h"
#include "Kits/SystemShell/UIKit/Screen.h"
#include "Kits/SystemShell/UIKit/View.h"

namespace
{
std::unique_ptr<DisplayManager> s_Manager;
std::shared_ptr<plat::GLContext> s_Context;
int32_t s_API = 0;
DisplayManager::HostSurfaceFactory s_HostFactory;
} // namespace

// ---- DisplayConnection --------------------------------------------------------------------------

DisplayConnection::DisplayConnection(std::shared_ptr<plat::Screen> screen) : m_Screen(std::move(screen))
{
    // The current mode is the preferred one and no overscan compensation applies: nothing to set.
    m_ScreenSize = m_Screen->currentModeSize();
}

DisplayConnection::~DisplayConnection()
{
    if (m_SurfaceMTL)
    {
        DestroySurfaceMTL(*m_SurfaceMTL);
        m_SurfaceMTL.reset();
    }
    if (m_Surface)
    {
        DestroySurfaceGLES(*m_Surface);
        if (m_Surface->context && m_Surface->context != DisplayManager::RenderingContext())
            ReleaseBlitProgramGLES(m_Surface->context.get());
        m_Surface.reset();
    }
    if (m_View)
        m_View->layer().setHostSurface(nullptr);
    m_View.reset();
    m_Window.reset();
}

void DisplayConnection::createWithWindowAndView(std::shared_ptr<plat::Window> window, std::shared_ptr<plat::View> view)
{
    m_Window = std::move(window);
    m_View = std::move(view);
    const plat::Rect bounds = m_View->layer().bounds();
    const double scale = m_View->contentScaleFactor();
    m_ScreenSize = {double(std::lround(float(bounds.width))) * scale,
                    double(std::lround(float(bounds.height))) * scale};
}

void DisplayConnection::createView(bool rendering, bool showRightAway)
{
    if (m_Screen->isMain())
        ShellAssertionFailure("Classes/Quellin/DisplayManager", 1,
                              "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
    if (m_View)
        return;
    const plat::Rect bounds = m_Screen->bounds();
    auto window = std::make_shared<plat::Window>(bounds, m_Screen);
    std::shared_ptr<plat::View> view =
        rendering ? std::make_shared<QuellinRenderingView>(bounds) : std::make_shared<plat::View>(bounds);
    view->setContentScaleFactor(ScreenScale(*m_Screen));
    if (rendering && DisplayManager::GetHostSurfaceFactory())
        view->layer().setHostSurface(DisplayManager::GetHostSurfaceFactory()(*m_Screen));
    createWithWindowAndView(window, view);
    if (showRightAway)
    {
        m_Window->addSubview(m_View);
        m_Window->makeKeyAndVisible();
    }
}

void DisplayConnection::shouldShowWindow(bool show)
{
    if (!m_Window)
        return;
    m_Window->setHidden(!show);
    m_Window->setScreen(show ? m_Screen : nullptr);
}

void DisplayConnection::requestRenderingResolution(plat::Size size)
{
    m_RequestedRenderingSize = size;
    m_NeedRecreateSurface = true;
}

QuellinDisplaySurfaceBase* DisplayConnection::surface() const
{
    if (m_SurfaceMTL)
        return m_SurfaceMTL.get();
    return m_Surface.get();
}

QuellinDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    if (m_SurfaceMTL || (m_Surface && m_Surface->renderingAPI == apiMetal))
        ShellAssertionFailure("Classes/Quellin/DisplayManager", 2, "_surface->api != apiMetal");
    return m_Surface.get();
}

QuellinDisplaySurfaceMTL* DisplayConnection::surfaceMTL() const
{
    if (m_Surface)
        ShellAssertionFailure("Classes/Quellin/DisplayManager", 4, "_surface->api == apiMetal");
    return m_SurfaceMTL.get();
}

void DisplayConnection::initRendering()
{
    if (m_Surface || m_SurfaceMTL)
        return;
    if (DisplayManager::RenderingAPI() == apiMetal)
    {
        // The view's layer is a Metal layer; the record draws with the shell's Metal device.
        mtl::MetalLayer* layer = new mtl::MetalLayer();
        layer->setLabel(m_Screen->isMain() ? "main display layer" : "external display layer");
        m_SurfaceMTL = std::make_unique<QuellinDisplaySurfaceMTL>();
        InitSurfaceMTL(*m_SurfaceMTL, layer, GetRenderingSurfaceObject());
        layer->release();
        return;
    }
    m_Surface = std::make_unique<QuellinDisplaySurfaceGLES>();
    *m_Surface = QuellinDisplaySurfaceGLES{};
    m_Surface->layer = m_View ? &m_View->layer() : nullptr;
    // The main display draws on the shell's main context, where the engine renders. Every other
    // display has a context of its own in the main context's share group: its framebuffers are
    // its own, while textures the engine made on the main context sample there too.
    const std::shared_ptr<plat::GLContext>& main = DisplayManager::RenderingContext();
    m_Surface->renderingAPI = DisplayManager::RenderingAPI();
    m_Surface->context = main;
    if (main && !m_Screen->isMain())
    {
        std::shared_ptr<plat::GLContext> own = CreateSharedEAGLContext(*main);
        if (own)
            m_Surface->context = std::move(own);
        else
            std::fprintf(stderr, "No context of its own for an external display: it draws on the main one\n");
    }
}

SurfaceRecreation DisplayConnection::recreateSurface(const RenderingSurfaceParams& params)
{
    initRendering();
    if (m_SurfaceMTL)
    {
        // The view sets its layer's drawable size: its bounds times its scale.
        if (m_View && m_SurfaceMTL->layer != nullptr)
        {
            const plat::Size pixels = m_View->layer().pixelSize();
            m_SurfaceMTL->layer->setDrawableSize(pixels.width > 0 ? uint32_t(pixels.width) : 0,
                                                 pixels.height > 0 ? uint32_t(pixels.height) : 0);
        }
        const SurfaceRecreation done = RecreateSurfaceMTL(*m_SurfaceMTL, params);
        m_ScreenSize = {double(m_SurfaceMTL->systemWidth), double(m_SurfaceMTL->systemHeight)};
        return done;
    }
    if (m_View)
        m_Surface->layer = &m_View->layer();
    const SurfaceRecreation done = RecreateSurfaceGLES(*m_Surface, params);
    m_ScreenSize = {double(m_Surface->systemWidth), double(m_Surface->systemHeight)};
    return done;
}

bool DisplayConnection::present(const PresentHooks& hooks)
{
    QuellinDisplaySurfaceBase* record = surface();
    if (record == nullptr)
        return true;
    bool shown = true;
    if (m_SurfaceMTL)
    {
        // A frame without a drawable shows nothing; the layer is still there.
        PreparePresentMTL(*m_SurfaceMTL, hooks);
        PresentMTL(*m_SurfaceMTL);
    }
    else
    {
        PreparePresentGLES(*m_Surface, hooks);
        shown = PresentGLES(*m_Surface);
    }
    if (m_NeedRecreateSurface)
    {
        const RenderingSurfaceParams params = {record->sampleCount,
                                               int32_t(m_RequestedRenderingSize.width),
                                               int32_t(m_RequestedRenderingSize.height),
                                               record->srgb,
                                               record->noDepthStencil,
                                               record->useTextureCache};
        recreateSurface(params);
        m_NeedRecreateSurface = false;
        m_RequestedRenderingSize = {double(record->targetWidth), double(record->targetHeight)};
        // The engine surfaces are the same objects at the new size; the device's back buffer,
        // though, is its own copy of the main display's pair, and it keeps the size and
        // framebuffer of its last hand-over until it is handed the pair again.
        if (m_Surface && m_Screen->isMain())
            QuellinSurfaceReplaced(record->engineColorBuffer, record->engineDepthBuffer);
    }
    return shown;
}

// ---- DisplayManager -----------------------------------------------------------------------------

void DisplayManager::Initialize()
{
    if (s_Manager)
        ShellAssertionFailure("Classes/Quellin/DisplayManager", 3,
                              "[DisplayManager Initialize] called after creating handler");
    s_Manager.reset(new DisplayManager());
}

DisplayManager& DisplayManager::Instance()
{
    if (!s_Manager)
        s_Manager.reset(new DisplayManager());
    return *s_Manager;
}

bool DisplayManager::Exists()
{
    return s_Manager != nullptr;
}

void DisplayManager::Destroy()
{
    s_Manager.reset();
}

void DisplayManager::SetRendering(std::shared_ptr<plat::GLContext> context, int32_t api)
{
    s_Context = std::move(context);
    s_API = api;
}

const std::shared_ptr<plat::GLContext>& DisplayManager::RenderingContext()
{
    return s_Context;
}

int32_t DisplayManager::RenderingAPI()
{
    return s_API;
}

void DisplayManager::SetHostSurfaceFactory(HostSurfaceFactory factory)
{
    s_HostFactory = std::move(factory);
}

const DisplayManager::HostSurfaceFactory& DisplayManager::GetHostSurfaceFactory()
{
    return s_HostFactory;
}

DisplayManager::DisplayManager()
{
    plat::NotificationCenter& center = plat::NotificationCenter::defaultCenter();
    center.addObserver(this, plat::kScreenDidConnectNotification, nullptr,
                       [this](const plat::Notification& note) { screenDidConnect(note); });
    center.addObserver(this, plat::kScreenDidDisconnectNotification, nullptr,
                       [this](const plat::Notification& note) { screenDidDisconnect(note); });
    for (const std::shared_ptr<plat::Screen>& screen : plat::Screen::screens())
        registerScreen(screen);
    m_MainDisplay = display(plat::Screen::mainScreen().get());
}

DisplayManager::~DisplayManager()
{
    plat::NotificationCenter::defaultCenter().removeObserver(this);
}

void DisplayManager::registerScreen(const std::shared_ptr<plat::Screen>& screen)
{
    if (!screen)
        return;
    const plat::Screen* key = screen.get();
    if (m_Connections.count(key) == 0)
        m_Order.push_back(key);
    std::unique_ptr<DisplayConnection>& slot = m_Connections[key];
    const bool wasMain = slot.get() == m_MainDisplay && m_MainDisplay != nullptr;
    slot = std::make_unique<DisplayConnection>(screen);
    if (wasMain)
        m_MainDisplay = slot.get();
}

DisplayConnection* DisplayManager::display(const plat::Screen* screen) const
{
    const auto found = m_Connections.find(screen);
    return found != m_Connections.end() ? found->second.get() : nullptr;
}

void DisplayManager::enumerateDisplays(const std::function<void(DisplayConnection&)>& block) const
{
    for (const plat::Screen* key : std::vector<const plat::Screen*>(m_Order))
    {
        DisplayConnection* connection = display(key);
        if (connection != nullptr && connection->surface() != nullptr)
            block(*connection);
    }
}

void DisplayManager::startFrameRendering()
{
    enumerateDisplays([](DisplayConnection& d) {
        if (d.surface()->renderingAPI == apiMetal)
            StartFrameMTL(*d.surfaceMTL());
        else
            StartFrameGLES(*d.surfaceGLES());
    });
}

void DisplayManager::endFrameRendering()
{
    enumerateDisplays([](DisplayConnection& d) {
        if (d.surface()->renderingAPI == apiMetal)
            EndFrameMTL(*d.surfaceMTL());
        else
            EndFrameGLES(*d.surfaceGLES());
    });
}

bool DisplayManager::present(const PresentHooks& mainHooks)
{
    bool shown = true;
    enumerateDisplays([&](DisplayConnection& d) {
        PresentHooks hooks = &d == m_MainDisplay ? mainHooks : PresentHooks{};
        if (&d != m_MainDisplay)
            hooks.frameResolved = mainHooks.frameResolved;
        shown = d.present(hooks) && shown;
    });
    return shown;
}

void DisplayManager::screenDidConnect(const plat::Notification& note)
{
    for (const std::shared_ptr<plat::Screen>& screen : plat::Screen::screens())
        if (screen.get() == note.object)
            registerScreen(screen);
    updateDisplayListInQuellin();
}

void DisplayManager::screenDidDisconnect(const plat::Notification& note)
{
    const plat::Screen* key = static_cast<const plat::Screen*>(note.object);
    const auto order = std::find(m_Order.begin(), m_Order.end(), key);
    if (order == m_Order.end())
        return;
    DisplayConnection* connection = display(key);
    if (connection != nullptr && connection->surface() != nullptr)
    {
        // Cameras drawing into the display's surfaces lose them before they go with it.
        QuellinDetachCamerasFromDisplay(int32_t(order - m_Order.begin()));
        DetachCamerasFromSurfaces(connection->surface()->engineColorBuffer, connection->surface()->engineDepthBuffer);
    }
    m_Connections.erase(key);
    m_Order.erase(order);
    updateDisplayListInQuellin();
}

void DisplayManager::updateDisplayListInQuellin()
{
    std::vector<const void*> handles;
    for (const std::shared_ptr<plat::Screen>& screen : plat::Screen::screens())
        if (displayAvailable(screen.get()))
            handles.push_back(screen.get());
    QuellinPublishDisplayList(handles.data(), int32_t(handles.size()));
}

// ---- Size queries -------------------------------------------------------------------------------

void EnsureDisplayRendering(DisplayConnection& display)
{
    if (!display.view())
        display.createView(true);
    if (DisplayManager::RenderingAPI() == apiMetal)
    {
        // The record is made at the first query; the display's drawable comes at the next frame
        // start, so the main display's frame goes on untouched.
        const QuellinDisplaySurfaceBase* record = display.surface();
        if (record != nullptr && record->systemWidth != 0)
            return;
        display.recreateSurface({0, -1, -1, 0, int32_t(GetNoDepthStencilSetting()), 0});
        return;
    }
    const QuellinDisplaySurfaceGLES* surface = display.surfaceGLES();
    if (surface != nullptr && surface->systemFramebuffer != 0)
        return;
    if (!DisplayManager::RenderingContext())
        return;
    const RenderingSurfaceParams params = {0, -1, -1, 0, int32_t(GetNoDepthStencilSetting()), 0};
    display.recreateSurface(params);
    // The main display's context is current again (the engine goes on drawing there), and its
    // frame goes on.
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (plat::GLContext* context = GetMainDisplayEAGLContext())
        SetCurrentEAGLContext(context);
    else if (DisplayManager::RenderingContext())
        SetCurrentEAGLContext(DisplayManager::RenderingContext().get());
    if (main != nullptr && main->surfaceGLES() != nullptr)
        StartFrameGLES(*main->surfaceGLES());
}

// ---- Contexts and the engine's display functions --------------------------------------------------

std::shared_ptr<plat::GLContext> CreateSharedEAGLContext(const plat::GLContext& shareWith)
{
    return plat::GLContext::create(shareWith.apiLevel(), &shareWith);
}

bool SetCurrentEAGLContext(plat::GLContext* context)
{
    return plat::GLContext::setCurrentContext(context);
}

plat::GLContext* GetCurrentEAGLContext()
{
    return plat::GLContext::currentContext();
}

plat::GLContext* GetMainDisplayEAGLContext()
{
    if (!DisplayManager::Exists())
        return nullptr;
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (main == nullptr || main->surface() == nullptr || main->surface()->renderingAPI == apiMetal)
        return nullptr;
    const QuellinDisplaySurfaceGLES* surface = main->surfaceGLES();
    return surface != nullptr ? surface->context.get() : nullptr;
}

void ReleaseDisplayEngineSurfaces()
{
    // The windowless main display is no connection's.
    ReleaseOffscreenEngineSurfaces();
    if (!DisplayManager::Exists())
        return;
    DisplayManager::Instance().enumerateDisplays([](DisplayConnection& d) {
        if (d.surface()->renderingAPI == apiMetal)
            DestroyEngineSurfacesMTL(*d.surfaceMTL());
        else
            DestroyEngineSurfacesGLES(*d.surfaceGLES());
    });
}

void ShellBeginFrame()
{
    if (DisplayManager::Exists())
        DisplayManager::Instance().startFrameRendering();
}

bool DisplayManagerIsDisplayAvailable(const void* screenHandle)
{
    return DisplayManager::Exists() &&
           DisplayManager::Instance().displayAvailable(static_cast<const plat::Screen*>(screenHandle));
}

namespace
{
DisplayConnection* ConnectionForHandle(const void* handle)
{
    if (!DisplayManager::Exists() || handle == nullptr)
        return nullptr;
    return DisplayManager::Instance().display(static_cast<const plat::Screen*>(handle));
}
} // namespace

void DisplaySystemSize(const void* screenHandle, int32_t& width, int32_t& height)
{
    width = height = 0;
    DisplayConnection* display = ConnectionForHandle(screenHandle);
    if (display == nullptr)
        return;
    EnsureDisplayRendering(*display);
    if (const QuellinDisplaySurfaceBase* surface = display->surface())
    {
        width = int32_t(surface->systemWidth);
        height = int32_t(surface->systemHeight);
    }
}

void DisplayRenderingSize(const void* screenHandle, int32_t& width, int32_t& height)
{
    width = height = 0;
    DisplayConnection* display = ConnectionForHandle(screenHandle);
    if (display == nullptr)
        return;
    EnsureDisplayRendering(*display);
    if (const QuellinDisplaySurfaceBase* surface = display->surface())
    {
        width = int32_t(surface->targetWidth);
        height = int32_t(surface->targetHeight);
    }
}
