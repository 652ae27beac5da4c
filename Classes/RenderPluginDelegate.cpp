#include "Classes/RenderPluginDelegate.h"

#include <utility>

namespace
{
template<typename Call>
void ForEach(const std::vector<std::shared_ptr<RenderPluginDelegate>>& delegates, RenderPluginDelegate::Method method,
             Call call)
{
    // A copy: a delegate may change the array while it is told.
    for (const std::shared_ptr<RenderPluginDelegate>& d : std::vector<std::shared_ptr<RenderPluginDelegate>>(delegates))
        if (d && d->implements(method))
            call(*d);
}
} // namespace

RenderPluginDelegate::~RenderPluginDelegate()
{
    plat::NotificationCenter::defaultCenter().removeObserver(this);
}

void RenderPluginDelegate::mainDisplayInited(QuellinDisplaySurfaceBase* surface)
{
    m_MainDisplaySurface = surface;
    AddApplicationLifecycleObserver(shared_from_this());
}

void AddApplicationLifecycleObserver(const std::shared_ptr<RenderPluginDelegate>& delegate)
{
    if (!delegate)
        return;
    plat::NotificationCenter& center = plat::NotificationCenter::defaultCenter();
    using Handler = void (RenderPluginDelegate::*)(const plat::Notification&);
    const std::pair<RenderPluginDelegate::Method, std::pair<const char*, Handler>> pairs[] = {
        {RenderPluginDelegate::kDidFinishLaunching,
         {plat::kApplicationDidFinishLaunchingNotification, &RenderPluginDelegate::didFinishLaunching}},
        {RenderPluginDelegate::kDidBecomeActive,
         {plat::kApplicationDidBecomeActiveNotification, &RenderPluginDelegate::didBecomeActive}},
        {RenderPluginDelegate::kWillResignActive,
         {plat::kApplicationWillResignActiveNotification, &RenderPluginDelegate::willResignActive}},
        {RenderPluginDelegate::kDidEnterBackground,
         {plat::kApplicationDidEnterBackgroundNotification, &RenderPluginDelegate::didEnterBackground}},
        {RenderPluginDelegate::kWillEnterForeground,
         {plat::kApplicationWillEnterForegroundNotification, &RenderPluginDelegate::willEnterForeground}},
        {RenderPluginDelegate::kWillTerminate,
         {plat::kApplicationWillTerminateNotification, &RenderPluginDelegate::willTerminate}},
    };
    RenderPluginDelegate* raw = delegate.get();
    for (const auto& pair : pairs)
    {
        if (!delegate->implements(pair.first))
            continue;
        const Handler handler = pair.second.second;
        // The delegate lives as long as the application controller; the centre holds no reference.
        center.addObserver(raw, pair.second.first, nullptr,
                           [raw, handler](const plat::Notification& note) { (raw->*handler)(note); });
    }
}

RenderPluginArrayDelegate::RenderPluginArrayDelegate()
    : RenderPluginDelegate(kOnBeforeMainDisplaySurfaceRecreate | kOnAfterMainDisplaySurfaceRecreate | kOnFrameResolved |
                           kDidBecomeActive | kWillResignActive | kDidEnterBackground | kWillEnterForeground |
                           kWillTerminate)
{
}

void RenderPluginArrayDelegate::mainDisplayInited(QuellinDisplaySurfaceBase* surface)
{
    RenderPluginDelegate::mainDisplayInited(surface);
    for (const std::shared_ptr<RenderPluginDelegate>& d :
         std::vector<std::shared_ptr<RenderPluginDelegate>>(m_Delegates))
        if (d)
            d->mainDisplayInited(surface);
}

void RenderPluginArrayDelegate::onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    ForEach(m_Delegates, kOnBeforeMainDisplaySurfaceRecreate,
            [params](RenderPluginDelegate& d) { d.onBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::onAfterMainDisplaySurfaceRecreate()
{
    ForEach(m_Delegates, kOnAfterMainDisplaySurfaceRecreate,
            [](RenderPluginDelegate& d) { d.onAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::onFrameResolved()
{
    ForEach(m_Delegates, kOnFrameResolved, [](RenderPluginDelegate& d) { d.onFrameResolved(); });
}

void RenderPluginArrayDelegate::didBecomeActive(const plat::Notification& note)
{
    ForEach(m_Delegates, kDidBecomeActive, [&note](RenderPluginDelegate& d) { d.didBecomeActive(note); });
}

void RenderPluginArrayDelegate::willResignActive(const plat::Notification& note)
{
    ForEach(m_Delegates, kWillResignActive, [&note](RenderPluginDelegate& d) { d.willResignActive(note); });
}

void RenderPluginArrayDelegate::didEnterBackground(const plat::Notification& note)
{
    ForEach(m_Delegates, kDidEnterBackground, [&note](RenderPluginDelegate& d) { d.didEnterBackground(note); });
}

void RenderPluginArrayDelegate::willEnterForeground(const plat::Notification& note)
{
    ForEach(m_Delegates, kWillEnterForeground, [&note](RenderPluginDelegate& d) { d.willEnterForeground(note); });
}

void RenderPluginArrayDelegate::willTerminate(const plat::Notification& note)
{
    ForEach(m_Delegates, kWillTerminate, [&note](RenderPluginDelegate& d) { d.willTerminate(note); });
}
