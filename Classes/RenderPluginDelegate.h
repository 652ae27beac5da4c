#pragma once
// RenderPluginDelegate and RenderPluginArrayDelegate: the shell-side receiver of a native render
// plug-in. The application controller's delegate (none unless a subclass attaches one) hears
// when the main display's surface is ready, before and after it is made again, after each frame
// is resolved, and at each change of the application's life cycle.
//
//     class MyRenderer : public RenderPluginDelegate
//     {
//     public:
//         MyRenderer() : RenderPluginDelegate(kOnFrameResolved) {}
//         void onFrameResolved() override { ... }
//     };
//     auto array = std::make_shared<RenderPluginArrayDelegate>();
//     array->setDelegateArray({std::make_shared<MyRenderer>()});
//
// Optional messages reach a delegate only when it says it implements them (implements()).
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "Kits/SystemShell/Foundation/NotificationCenter.h"

struct QuellinDisplaySurfaceBase;
struct RenderingSurfaceParams;

class RenderPluginDelegate : public std::enable_shared_from_this<RenderPluginDelegate>
{
public:
    enum Method : uint32_t
    {
        kOnBeforeMainDisplaySurfaceRecreate = 1u << 0,
        kOnAfterMainDisplaySurfaceRecreate = 1u << 1,
        kOnFrameResolved = 1u << 2,
        kDidFinishLaunching = 1u << 3,
        kDidBecomeActive = 1u << 4,
        kWillResignActive = 1u << 5,
        kDidEnterBackground = 1u << 6,
        kWillEnterForeground = 1u << 7,
        kWillTerminate = 1u << 8,
    };

    explicit RenderPluginDelegate(uint32_t implemented = 0) : m_Implemented(implemented) {}
    virtual ~RenderPluginDelegate();

    bool implements(Method method) const { return (m_Implemented & method) != 0; }

    // Always sent (no check): stores the record and registers for the life-cycle notifications
    // this delegate implements.
    virtual void mainDisplayInited(QuellinDisplaySurfaceBase* surface);
    QuellinDisplaySurfaceBase* mainDisplaySurface() const { return m_MainDisplaySurface; }

    virtual void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) {}
    virtual void onAfterMainDisplaySurfaceRecreate() {}
    virtual void onFrameResolved() {}
    virtual void didFinishLaunching(const plat::Notification&) {}
    virtual void didBecomeActive(const plat::Notification&) {}
    virtual void willResignActive(const plat::Notification&) {}
    virtual void didEnterBackground(const plat::Notification&) {}
    virtual void willEnterForeground(const plat::Notification&) {}
    virtual void willTerminate(const plat::Notification&) {}

protected:
    uint32_t m_Implemented;

private:
    QuellinDisplaySurfaceBase* m_MainDisplaySurface = nullptr;
};

// Forwards every event to each element of its array that implements it, in array order. It
// does not implement didFinishLaunching.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    RenderPluginArrayDelegate();

    const std::vector<std::shared_ptr<RenderPluginDelegate>>& delegateArray() const { return m_Delegates; }
    void setDelegateArray(std::vector<std::shared_ptr<RenderPluginDelegate>> delegates)
    {
        m_Delegates = std::move(delegates);
    }

    void mainDisplayInited(QuellinDisplaySurfaceBase* surface) override;
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void onAfterMainDisplaySurfaceRecreate() override;
    void onFrameResolved() override;
    void didBecomeActive(const plat::Notification& note) override;
    void willResignActive(const plat::Notification& note) override;
    void didEnterBackground(const plat::Notification& note) override;
    void willEnterForeground(const plat::Notification& note) override;
    void willTerminate(const plat::Notification& note) override;

private:
    std::vector<std::shared_ptr<RenderPluginDelegate>> m_Delegates;
};

// Registers the delegate for each life-cycle notification it implements (no sender filter).
void AddApplicationLifecycleObserver(const std::shared_ptr<RenderPluginDelegate>& delegate);
