#include "Kits/SystemShell/Seam/Fakes/EngineFake.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "Kits/Metal/Metal.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"

using plat::SeamRecorder;
using plat::Value;

SeamRecorder& EngineFakeRecorder()
{
    static SeamRecorder s_Recorder;
    return s_Recorder;
}

void QuellinStartProcess(int argc, const char* const* argv)
{
    std::string arguments = std::to_string(argc) + ", [";
    for (int i = 0; i < argc && argv; ++i)
    {
        if (i > 0)
            arguments += ", ";
        arguments += SeamRecorder::quote(argv[i]);
    }
    arguments += "]";
    EngineFakeRecorder().record("QuellinStartProcess", arguments);
}

void QuellinLaunchEngine(const char* bundlePath)
{
    EngineFakeRecorder().record("QuellinLaunchEngine", SeamRecorder::quote(bundlePath));
}

int32_t QuellinSelectRenderingAPIs(int32_t maximumCount, int32_t* outAPIs)
{
    EngineFakeRecorder().record("QuellinSelectRenderingAPIs", std::to_string(maximumCount));
    const Value candidates =
        EngineFakeRecorder().answer("QuellinSelectRenderingAPIs", Value::array({Value::numberWithInt(2)}));
    int32_t count = 0;
    for (const Value& candidate : candidates.arrayValue())
    {
        if (count >= maximumCount || !outAPIs)
            break;
        outAPIs[count++] = candidate.intValue();
    }
    return count;
}

void QuellinStartGraphics(bool forceDirect)
{
    EngineFakeRecorder().record("QuellinStartGraphics", SeamRecorder::boolText(forceDirect));
}

void QuellinStartFirstScene()
{
    EngineFakeRecorder().record("QuellinStartFirstScene");
}

void QuellinApplyFocus(bool focused)
{
    EngineFakeRecorder().record("QuellinApplyFocus", SeamRecorder::boolText(focused));
}

void QuellinFeedInput()
{
    EngineFakeRecorder().record("QuellinFeedInput");
}

namespace
{
std::function<void()> s_Frame;
} // namespace

void SetEngineFakeFrame(std::function<void()> frame)
{
    s_Frame = std::move(frame);
}

void QuellinRunFrame()
{
    EngineFakeRecorder().record("QuellinRunFrame");
    if (s_Frame)
        s_Frame();
}

namespace
{
std::vector<uint8_t> s_LastCapture;
} // namespace

const std::vector<uint8_t>& EngineFakeLastScreenCapture()
{
    return s_LastCapture;
}

bool QuellinWriteScreenCapture(const char* path, int32_t width, int32_t height, const uint8_t* rgba)
{
    EngineFakeRecorder().record("QuellinWriteScreenCapture", std::string(path != nullptr ? path : "") + " " +
                                                                 std::to_string(width) + "x" + std::to_string(height));
    if (rgba != nullptr && width > 0 && height > 0)
        s_LastCapture.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    else
        s_LastCapture.clear();
    return true;
}

void QuellinQueuePauseMessage()
{
    EngineFakeRecorder().record("QuellinQueuePauseMessage");
}

void QuellinQueueResumeMessage()
{
    EngineFakeRecorder().record("QuellinQueueResumeMessage");
}

void QuellinRequestScreenCapture(const char* path, int32_t superSize)
{
    EngineFakeRecorder().record("QuellinRequestScreenCapture",
                                std::string(path != nullptr ? path : "") + " " + std::to_string(superSize));
}

void QuellinPause(int32_t paused)
{
    EngineFakeRecorder().record("QuellinPause", std::to_string(paused));
    // Like the engine, the fake stays paused until resumed.
    EngineFakeRecorder().setAnswer("QuellinIsApplicationPaused", Value::numberWithBool(paused != 0));
}

bool QuellinIsApplicationPaused()
{
    EngineFakeRecorder().record("QuellinIsApplicationPaused");
    return EngineFakeRecorder().answer("QuellinIsApplicationPaused", Value::numberWithBool(false)).boolValue();
}

void QuellinUpdateKeyboard()
{
    EngineFakeRecorder().record("QuellinUpdateKeyboard");
}

void QuellinShutdownEngine()
{
    EngineFakeRecorder().record("QuellinShutdownEngine");
}

int32_t QuellinQuitStatus()
{
    return EngineFakeRecorder().answer("QuellinQuitStatus", Value::numberWithInt(0)).intValue();
}

void QuellinReceiveLocalNotification(const plat::Value& notification)
{
    EngineFakeRecorder().record("QuellinReceiveLocalNotification", notification.description());
}

void QuellinReceiveRemoteNotification(const plat::Value& userInfo)
{
    EngineFakeRecorder().record("QuellinReceiveRemoteNotification", userInfo.description());
}

void QuellinSetDeviceToken(const uint8_t* bytes, int32_t length)
{
    EngineFakeRecorder().record("QuellinSetDeviceToken",
                                Value::data(bytes, bytes != nullptr && length > 0 ? size_t(length) : 0).description());
}

void QuellinSetRemoteRegistrationError(const char* text)
{
    EngineFakeRecorder().record("QuellinSetRemoteRegistrationError", SeamRecorder::quote(text));
}

int32_t ShellAppInBackgroundBehavior()
{
    EngineFakeRecorder().record("ShellAppInBackgroundBehavior");
    return EngineFakeRecorder().answer("ShellAppInBackgroundBehavior", Value::numberWithInt(0)).intValue();
}

int32_t ShellTargetFrameRate()
{
    EngineFakeRecorder().record("ShellTargetFrameRate");
    return EngineFakeRecorder().answer("ShellTargetFrameRate", Value::numberWithInt(30)).intValue();
}

int32_t ShellAccelerometerFrequency()
{
    EngineFakeRecorder().record("ShellAccelerometerFrequency");
    return EngineFakeRecorder().answer("ShellAccelerometerFrequency", Value::numberWithInt(60)).intValue();
}

// ---- Sensors, location and game controllers -----------------------------------------------------
// Each reading is recorded with its values ("%g"); the key code of a name is answered from the
// test's dictionary "QuellinKeyCodeForName" (name -> code), else 0.

namespace
{
std::string Numbers(std::initializer_list<double> values)
{
    std::string text;
    char buffer[32];
    for (double value : values)
    {
        std::snprintf(buffer, sizeof(buffer), "%g", value);
        text += (text.empty() ? "" : ", ") + std::string(buffer);
    }
    return text;
}
} // namespace

void QuellinAccelerationSample(float x, float y, float z, double timestamp)
{
    EngineFakeRecorder().record("QuellinAccelerationSample", Numbers({x, y, z, timestamp}));
}

void QuellinSetGyroRotationRate(float x, float y, float z)
{
    EngineFakeRecorder().record("QuellinSetGyroRotationRate", Numbers({x, y, z}));
}

void QuellinSetGyroRotationRateUnbiased(float x, float y, float z)
{
    EngineFakeRecorder().record("QuellinSetGyroRotationRateUnbiased", Numbers({x, y, z}));
}

void QuellinSetUserAcceleration(float x, float y, float z)
{
    EngineFakeRecorder().record("QuellinSetUserAcceleration", Numbers({x, y, z}));
}

void QuellinSetGravity(float x, float y, float z)
{
    EngineFakeRecorder().record("QuellinSetGravity", Numbers({x, y, z}));
}

void QuellinSetAttitude(float x, float y, float z, float w)
{
    EngineFakeRecorder().record("QuellinSetAttitude", Numbers({x, y, z, w}));
}

void QuellinStoreLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                          float verticalAccuracy)
{
    EngineFakeRecorder().record("QuellinStoreLocation", Numbers({timestamp, latitude, longitude, altitude,
                                                                 horizontalAccuracy, verticalAccuracy}));
}

void QuellinStoreHeading(float magneticHeading, float trueHeading, float x, float y, float z, double timestamp)
{
    EngineFakeRecorder().record("QuellinStoreHeading", Numbers({magneticHeading, trueHeading, x, y, z, timestamp}));
}

void QuellinStoreJoystickAxis(int32_t joystick, int32_t axis, float value)
{
    EngineFakeRecorder().record("QuellinStoreJoystickAxis", Numbers({double(joystick), double(axis), value}));
}

void QuellinStoreKeyState(int32_t keyCode, bool down)
{
    EngineFakeRecorder().record("QuellinStoreKeyState", std::to_string(keyCode) + (down ? ", true" : ", false"));
}

int32_t QuellinKeyCodeForName(const char* name)
{
    EngineFakeRecorder().record("QuellinKeyCodeForName", name != nullptr ? name : "(null)");
    const Value codes = EngineFakeRecorder().answer("QuellinKeyCodeForName", Value::dictionary({}));
    const Value* code = name != nullptr ? codes.objectForKey(name) : nullptr;
    return code != nullptr ? code->intValue() : 0;
}

// ---- Views, surfaces and displays ----------------------------------------------------------------

int32_t QuellinNoteScreenChange(int32_t width, int32_t height, int32_t orientation)
{
    EngineFakeRecorder().record("QuellinNoteScreenChange", std::to_string(width) + ", " + std::to_string(height) +
                                                               ", " + std::to_string(orientation));
    return EngineFakeRecorder().answer("QuellinNoteScreenChange", Value::numberWithInt(orientation)).intValue();
}

void QuellinQueryTargetResolution(int32_t* outWidth, int32_t* outHeight)
{
    EngineFakeRecorder().record("QuellinQueryTargetResolution");
    const Value size = EngineFakeRecorder().answer("QuellinQueryTargetResolution", Value());
    const bool given = size.arrayValue().size() == 2;
    if (outWidth != nullptr)
        *outWidth = given ? size.arrayValue()[0].intValue() : 0;
    if (outHeight != nullptr)
        *outHeight = given ? size.arrayValue()[1].intValue() : 0;
}

bool QuellinOrientationAllowed(int32_t orientation)
{
    EngineFakeRecorder().record("QuellinOrientationAllowed", std::to_string(orientation));
    const int32_t mask = EngineFakeRecorder().answer("QuellinOrientationAllowed", Value::numberWithInt(15)).intValue();
    return orientation >= 1 && orientation <= 4 && (mask & (1 << (orientation - 1))) != 0;
}

int32_t QuellinWantedOrientation()
{
    EngineFakeRecorder().record("QuellinWantedOrientation");
    return EngineFakeRecorder().answer("QuellinWantedOrientation", Value::numberWithInt(1)).intValue();
}

bool QuellinAutoRotationWanted()
{
    EngineFakeRecorder().record("QuellinAutoRotationWanted");
    return EngineFakeRecorder().answer("QuellinAutoRotationWanted", Value::numberWithBool(false)).boolValue();
}

void QuellinFlushGraphics()
{
    EngineFakeRecorder().record("QuellinFlushGraphics");
}

int32_t GetQualityAntiAliasing()
{
    return EngineFakeRecorder().answer("GetQualityAntiAliasing", Value::numberWithInt(0)).intValue();
}

bool IsLinearColorSpace()
{
    return EngineFakeRecorder().answer("IsLinearColorSpace", Value::numberWithBool(false)).boolValue();
}

bool GetNoDepthStencilSetting()
{
    return EngineFakeRecorder().answer("GetNoDepthStencilSetting", Value::numberWithBool(false)).boolValue();
}

namespace
{
std::string TouchList(const QuellinTouchRecord* touches, int32_t count)
{
    std::string text = "[";
    for (int32_t i = 0; i < count && touches != nullptr; ++i)
        text += (i > 0 ? ", " : "") + std::to_string(touches[i].identifier);
    return text + "]";
}
} // namespace

void QuellinSetViewTouchProcessing(const void* view, int32_t mode)
{
    (void)view;
    EngineFakeRecorder().record("QuellinSetViewTouchProcessing", std::to_string(mode));
}

void QuellinForwardTouches(int32_t phase, const QuellinTouchRecord* changed, int32_t changedCount,
                           const QuellinTouchRecord* all, int32_t allCount)
{
    EngineFakeRecorder().record("QuellinForwardTouches", std::to_string(phase) + ", " +
                                                             TouchList(changed, changedCount) + ", " +
                                                             TouchList(all, allCount));
}

void QuellinPublishDisplayList(const void* const* handles, int32_t count)
{
    (void)handles;
    EngineFakeRecorder().record("QuellinPublishDisplayList", std::to_string(count));
}

void QuellinDetachCamerasFromDisplay(int32_t displayIndex)
{
    EngineFakeRecorder().record("QuellinDetachCamerasFromDisplay", std::to_string(displayIndex));
}

// ---- Metal engine surfaces ----------------------------------------------------------------------

namespace
{
std::set<EngineFakeSurface*> s_Surfaces;
int32_t s_NextSurface = 0;
mtl::CommandBuffer* s_CommandBuffer = nullptr;

std::string TextureName(const mtl::Texture* texture)
{
    return texture != nullptr ? texture->traceName() : std::string("nil");
}

std::string DescriptorText(const QuellinSurfaceDescriptor& d)
{
    return std::to_string(d.width) + "x" + std::to_string(d.height) + "x" + std::to_string(d.depth) + " samples " +
           std::to_string(d.samples);
}

EngineFakeSurface* Fake(RenderSurfaceBase* surface)
{
    auto* fake = reinterpret_cast<EngineFakeSurface*>(surface);
    return s_Surfaces.count(fake) != 0 ? fake : nullptr;
}

RenderSurfaceBase* Handle(EngineFakeSurface* surface)
{
    return reinterpret_cast<RenderSurfaceBase*>(surface);
}

void Hold(mtl::Texture*& field, mtl::Texture* texture)
{
    mtl::Retain(texture);
    mtl::ReleaseAndClear(field);
    field = texture;
}

EngineFakeSurface* MakeOrReuse(RenderSurfaceBase* existing, bool color)
{
    EngineFakeSurface* surface = Fake(existing);
    if (surface == nullptr)
    {
        surface = new EngineFakeSurface();
        surface->serial = ++s_NextSurface;
        s_Surfaces.insert(surface);
    }
    surface->color = color;
    return surface;
}

std::string SurfaceName(RenderSurfaceBase* surface)
{
    const EngineFakeSurface* fake = Fake(surface);
    return fake != nullptr ? "surface " + std::to_string(fake->serial) : std::string("new");
}
} // namespace

const EngineFakeSurface* EngineFakeSurfaceOf(const RenderSurfaceBase* surface)
{
    return Fake(const_cast<RenderSurfaceBase*>(surface));
}

const EngineFakeSurface& EngineFakeSurfaceOrNone(const RenderSurfaceBase* surface)
{
    static const EngineFakeSurface s_None;
    const EngineFakeSurface* fake = EngineFakeSurfaceOf(surface);
    return fake != nullptr ? *fake : s_None;
}

int32_t EngineFakeLiveSurfaces()
{
    return int32_t(s_Surfaces.size());
}

void SetEngineFakeMetalCommandBuffer(mtl::CommandBuffer* buffer)
{
    s_CommandBuffer = buffer;
}

RenderSurfaceBase* CreateRenderSurfaceMTL(RenderSurfaceBase* existing, bool color, mtl::Texture* texture,
                                          const QuellinSurfaceDescriptor& descriptor)
{
    EngineFakeRecorder().record("CreateRenderSurfaceMTL", SurfaceName(existing) + ", " + (color ? "colour" : "depth") +
                                                              ", " + TextureName(texture) + ", " +
                                                              DescriptorText(descriptor));
    EngineFakeSurface* surface = MakeOrReuse(existing, color);
    surface->placeholder = false;
    Hold(surface->texture, texture);
    surface->descriptor = descriptor;
    surface->descriptor.samples = std::min(std::max(descriptor.samples, 1), 4);
    return Handle(surface);
}

RenderSurfaceBase* SetColorSurfaceMTL(RenderSurfaceBase* existing, mtl::Texture* texture, mtl::Texture* resolve,
                                      const QuellinSurfaceDescriptor& descriptor)
{
    EngineFakeRecorder().record("SetColorSurfaceMTL", SurfaceName(existing) + ", " + TextureName(texture) +
                                                          ", resolve " + TextureName(resolve));
    EngineFakeSurface* surface = Fake(CreateRenderSurfaceMTL(existing, true, texture, descriptor));
    Hold(surface->secondTexture, resolve);
    return Handle(surface);
}

RenderSurfaceBase* SetDepthSurfaceMTL(RenderSurfaceBase* existing, mtl::Texture* depth, mtl::Texture* stencil,
                                      const QuellinSurfaceDescriptor& descriptor)
{
    EngineFakeRecorder().record("SetDepthSurfaceMTL", SurfaceName(existing) + ", " + TextureName(depth) + ", stencil " +
                                                          TextureName(stencil));
    EngineFakeSurface* surface = Fake(CreateRenderSurfaceMTL(existing, false, depth, descriptor));
    Hold(surface->secondTexture, stencil);
    return Handle(surface);
}

RenderSurfaceBase* CreateRenderSurfaceGLES(RenderSurfaceBase* existing, bool color, uint32_t texture,
                                           uint32_t renderbuffer, uint32_t format,
                                           const QuellinSurfaceDescriptor& descriptor)
{
    EngineFakeRecorder().record("CreateRenderSurfaceGLES", SurfaceName(existing) + ", " + (color ? "colour" : "depth") +
                                                               ", texture " + std::to_string(texture) +
                                                               ", renderbuffer " + std::to_string(renderbuffer) + ", " +
                                                               DescriptorText(descriptor));
    EngineFakeSurface* surface = MakeOrReuse(existing, color);
    surface->placeholder = texture == 0 && renderbuffer == 0;
    surface->glTexture = texture;
    surface->glRenderbuffer = renderbuffer;
    surface->glFormat = format;
    surface->registeredFramebuffer = 0;
    surface->descriptor = descriptor;
    surface->descriptor.samples = std::max(descriptor.samples, 1);
    return Handle(surface);
}

void QuellinRegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    EngineFakeRecorder().record("QuellinRegisterFramebuffer",
                                SurfaceName(color) + ", " + SurfaceName(depth) + ", " + std::to_string(framebuffer));
    if (EngineFakeSurface* surface = Fake(color))
        surface->registeredFramebuffer = framebuffer;
}

void QuellinFramebufferBind(uint32_t target, uint32_t framebuffer)
{
    // Bound as the device would, so the shell's GL steps run as with the engine.
    using BindFramebuffer = void (*)(uint32_t, uint32_t);
    static const auto s_Bind = reinterpret_cast<BindFramebuffer>(plat::GLContext::getProcAddress("glBindFramebuffer"));
    if (s_Bind != nullptr && plat::GLContext::currentContext() != nullptr)
        s_Bind(target != 0 ? 0x8CA8 : 0x8CA9, framebuffer); // read or draw framebuffer
}

RenderSurfaceBase* CreatePlaceholderRenderSurface(RenderSurfaceBase* existing, bool color,
                                                  const QuellinSurfaceDescriptor& descriptor)
{
    EngineFakeRecorder().record("CreatePlaceholderRenderSurface", SurfaceName(existing) + ", " +
                                                                      (color ? "colour" : "depth") + ", " +
                                                                      DescriptorText(descriptor));
    EngineFakeSurface* surface = MakeOrReuse(existing, color);
    surface->placeholder = true;
    surface->glTexture = surface->glRenderbuffer = surface->glFormat = 0;
    surface->registeredFramebuffer = 0;
    mtl::ReleaseAndClear(surface->texture);
    mtl::ReleaseAndClear(surface->secondTexture);
    surface->descriptor = descriptor;
    surface->descriptor.depth = 1;
    surface->descriptor.samples = 1;
    return Handle(surface);
}

void DestroyDisplayRenderSurface(RenderSurfaceBase* handle)
{
    EngineFakeSurface* surface = Fake(handle);
    if (surface == nullptr)
        return;
    EngineFakeRecorder().record("DestroyDisplayRenderSurface", SurfaceName(handle));
    mtl::ReleaseAndClear(surface->texture);
    mtl::ReleaseAndClear(surface->secondTexture);
    s_Surfaces.erase(surface);
    delete surface;
}

// The pair handed over as the back buffer: whether there is a colour surface, and its size.
void QuellinSurfaceReplaced(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    const EngineFakeSurface* fake = Fake(color);
    const QuellinSurfaceDescriptor size = fake != nullptr ? fake->descriptor : QuellinSurfaceDescriptor{};
    EngineFakeRecorder().record("QuellinSurfaceReplaced", std::to_string(fake != nullptr ? 1 : 0) + ", " +
                                                              std::to_string(size.width) + ", " +
                                                              std::to_string(size.height));
    (void)depth;
}

void SetRenderTargetDirect(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    EngineFakeRecorder().record("SetRenderTargetDirect", SurfaceName(color) + ", " + SurfaceName(depth));
}

void DetachCamerasFromSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    EngineFakeRecorder().record("DetachCamerasFromSurfaces", SurfaceName(color) + ", " + SurfaceName(depth));
}

bool BlitToSystemBufferMTL(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth)
{
    EngineFakeRecorder().record("BlitToSystemBufferMTL", SurfaceName(source) + ", " + SurfaceName(systemColor) + ", " +
                                                             SurfaceName(systemDepth));
    return EngineFakeRecorder().answer("BlitToSystemBufferMTL", Value::numberWithBool(true)).boolValue();
}

mtl::CommandBuffer* GetMetalCurrentCommandBuffer()
{
    EngineFakeRecorder().record("GetMetalCurrentCommandBuffer");
    return s_CommandBuffer;
}
