#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"

#include "Kits/SystemShell/Foundation/WWWConnectionDelegate.h"

#include <cstdio>
#include <string>

plat::SeamRecorder& ShellFakeRecorder()
{
    static plat::SeamRecorder s_Recorder;
    return s_Recorder;
}

void ShellGfxInitedCallback()
{
    ShellFakeRecorder().record("ShellGfxInitedCallback");
}

void ShellFramerateChangeCallback(int32_t framesPerSecond)
{
    ShellFakeRecorder().record("ShellFramerateChangeCallback", std::to_string(framesPerSecond));
}

bool ShellInitMainDisplayRendering(uint32_t flags)
{
    ShellFakeRecorder().record("ShellInitMainDisplayRendering", std::to_string(flags));
    return ShellFakeRecorder().answer("ShellInitMainDisplayRendering", plat::Value::numberWithInt(0)).intValue() != 0;
}

void ShellPresentMainDisplaySurface()
{
    ShellFakeRecorder().record("ShellPresentMainDisplaySurface");
}

void ShellEndFrame()
{
    ShellFakeRecorder().record("ShellEndFrame");
}

void ShellPresentCallback()
{
    ShellFakeRecorder().record("ShellPresentCallback");
}

namespace
{
ShellFakeMetal s_FakeMetal;
} // namespace

void SetShellFakeMetal(const ShellFakeMetal& metal)
{
    s_FakeMetal = metal;
}

mtl::Device* GetRenderingSurfaceObject()
{
    ShellFakeRecorder().record("GetRenderingSurfaceObject");
    return s_FakeMetal.device;
}

mtl::Bundle* ShellGetMetalBundle()
{
    ShellFakeRecorder().record("ShellGetMetalBundle");
    return s_FakeMetal.bundle;
}

mtl::CommandQueue* ShellGetMainDisplaySurface()
{
    ShellFakeRecorder().record("ShellGetMainDisplaySurface");
    return s_FakeMetal.commandQueue;
}

RenderSurfaceBase* GetMainDisplaySurfaceA()
{
    ShellFakeRecorder().record("GetMainDisplaySurfaceA");
    return s_FakeMetal.color;
}

void ReleaseDisplayEngineSurfaces()
{
    ShellFakeRecorder().record("ReleaseDisplayEngineSurfaces");
}

RenderSurfaceBase* GetMainDisplaySurfaceB()
{
    ShellFakeRecorder().record("GetMainDisplaySurfaceB");
    return s_FakeMetal.depth;
}

int32_t QuellinSelectedRenderingAPI()
{
    ShellFakeRecorder().record("QuellinSelectedRenderingAPI");
    return ShellFakeRecorder().answer("QuellinSelectedRenderingAPI", plat::Value::numberWithInt(0)).intValue();
}

int32_t ShellGetRenderingValue()
{
    ShellFakeRecorder().record("ShellGetRenderingValue");
    return ShellFakeRecorder().answer("ShellGetRenderingValue", plat::Value::numberWithInt(0)).intValue();
}

bool ShellNoGraphicsDeviceRequested()
{
    ShellFakeRecorder().record("ShellNoGraphicsDeviceRequested");
    return ShellFakeRecorder().answer("ShellNoGraphicsDeviceRequested", plat::Value::numberWithBool(false)).boolValue();
}

int32_t DisplayManagerDisplayCount()
{
    ShellFakeRecorder().record("DisplayManagerDisplayCount");
    return ShellFakeRecorder().answer("DisplayManagerDisplayCount", plat::Value::numberWithInt(1)).intValue();
}

bool DisplayManagerIsDisplayAvailable(const void* screenHandle)
{
    ShellFakeRecorder().record("DisplayManagerIsDisplayAvailable", screenHandle != nullptr ? "handle" : "null");
    return ShellFakeRecorder()
        .answer("DisplayManagerIsDisplayAvailable", plat::Value::numberWithBool(screenHandle != nullptr))
        .boolValue();
}

void ShellBeginFrame()
{
    ShellFakeRecorder().record("ShellBeginFrame");
}

plat::GLContext* GetMainDisplayEAGLContext()
{
    ShellFakeRecorder().record("GetMainDisplayEAGLContext");
    return nullptr;
}

void ShellDisplaySystemSize(const void* screenHandle, int32_t* width, int32_t* height)
{
    ShellFakeRecorder().record("ShellDisplaySystemSize", screenHandle != nullptr ? "handle" : "null");
    const plat::Value size = ShellFakeRecorder().answer("ShellDisplaySystemSize", plat::Value());
    const bool given = size.arrayValue().size() == 2;
    if (width != nullptr)
        *width = given ? size.arrayValue()[0].intValue() : 0;
    if (height != nullptr)
        *height = given ? size.arrayValue()[1].intValue() : 0;
}

void ShellDisplayRenderingSize(const void* screenHandle, int32_t* width, int32_t* height)
{
    ShellFakeRecorder().record("ShellDisplayRenderingSize", screenHandle != nullptr ? "handle" : "null");
    const plat::Value size = ShellFakeRecorder().answer("ShellDisplayRenderingSize", plat::Value());
    const bool given = size.arrayValue().size() == 2;
    if (width != nullptr)
        *width = given ? size.arrayValue()[0].intValue() : 0;
    if (height != nullptr)
        *height = given ? size.arrayValue()[1].intValue() : 0;
}

void ShellQuitApplication()
{
    ShellFakeRecorder().record("ShellQuitApplication");
}

void ShellUnloadEngine()
{
    ShellFakeRecorder().record("ShellUnloadEngine");
}

void ShellAttemptRotationToDeviceOrientation()
{
    ShellFakeRecorder().record("ShellAttemptRotationToDeviceOrientation");
}

bool ShellIsIdleTimerEnabled()
{
    ShellFakeRecorder().record("ShellIsIdleTimerEnabled");
    return ShellFakeRecorder().answer("ShellIsIdleTimerEnabled", plat::Value::numberWithBool(true)).boolValue();
}

void ShellSetIdleTimerEnabled(bool enabled)
{
    plat::SeamRecorder& recorder = ShellFakeRecorder();
    recorder.record("ShellSetIdleTimerEnabled", plat::SeamRecorder::boolText(enabled));
    // The application keeps the setting: the next query answers it.
    recorder.setAnswer("ShellIsIdleTimerEnabled", plat::Value::numberWithBool(enabled));
}

float ShellGetScreenDensity()
{
    ShellFakeRecorder().record("ShellGetScreenDensity");
    return static_cast<float>(
        ShellFakeRecorder().answer("ShellGetScreenDensity", plat::Value::numberWithDouble(0.0)).doubleValue());
}

void ShellUpdateJoysticks()
{
    ShellFakeRecorder().record("ShellUpdateJoysticks");
}

int32_t ShellGetJoystickCount()
{
    ShellFakeRecorder().record("ShellGetJoystickCount");
    return ShellFakeRecorder().answer("ShellGetJoystickCount", plat::Value::numberWithInt(0)).intValue();
}

void ShellGetJoystickName(int32_t index, char* buffer, int32_t bufferSize)
{
    plat::SeamRecorder& recorder = ShellFakeRecorder();
    recorder.record("ShellGetJoystickName", std::to_string(index) + ", " + std::to_string(bufferSize));
    if (buffer == nullptr || bufferSize <= 0)
        return;
    const plat::Value names = recorder.answer("ShellGetJoystickName", plat::Value::array({}));
    std::string name = "unknown";
    if (index >= 0 && static_cast<size_t>(index) < names.count())
        name = names.arrayValue()[static_cast<size_t>(index)].stringValue();
    std::snprintf(buffer, static_cast<size_t>(bufferSize), "%s", name.c_str());
}

// The keyboard: calls are recorded; queries answer what the test set ("ShellKeyboardIsActive"
// and the like as numbers, "ShellKeyboardGetText" as a string, "ShellKeyboardGetArea" as an array
// of four numbers), else false, "" and zero.
void ShellKeyboardSetParams(int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                            const char* text, const char* placeholder)
{
    ShellFakeRecorder().record("ShellKeyboardSetParams",
                               std::to_string(keyboardType) + ", " + std::to_string(autocorrection) + ", " +
                                   std::to_string(multiline) + ", " + std::to_string(secure) + ", " +
                                   std::to_string(alert) + ", " + (text != nullptr ? text : "(null)") + ", " +
                                   (placeholder != nullptr ? placeholder : "(null)"));
}

void ShellKeyboardShow()
{
    ShellFakeRecorder().record("ShellKeyboardShow");
}

void ShellKeyboardHide()
{
    ShellFakeRecorder().record("ShellKeyboardHide");
}

void ShellKeyboardSetText(const char* text)
{
    ShellFakeRecorder().record("ShellKeyboardSetText", text != nullptr ? text : "(null)");
}

const char* ShellKeyboardGetText()
{
    static std::string s_Text;
    ShellFakeRecorder().record("ShellKeyboardGetText");
    s_Text = ShellFakeRecorder().answer("ShellKeyboardGetText", plat::Value::string("")).stringValue();
    return s_Text.c_str();
}

namespace
{
bool KeyboardFlag(const char* name)
{
    ShellFakeRecorder().record(name);
    return ShellFakeRecorder().answer(name, plat::Value::numberWithBool(false)).boolValue();
}
} // namespace

bool ShellKeyboardIsActive()
{
    return KeyboardFlag("ShellKeyboardIsActive");
}

bool ShellKeyboardIsDone()
{
    return KeyboardFlag("ShellKeyboardIsDone");
}

bool ShellKeyboardWasCanceled()
{
    return KeyboardFlag("ShellKeyboardWasCanceled");
}

void ShellKeyboardSetInputHidden(bool hidden)
{
    ShellFakeRecorder().record("ShellKeyboardSetInputHidden", hidden ? "true" : "false");
}

bool ShellKeyboardIsInputHidden()
{
    return KeyboardFlag("ShellKeyboardIsInputHidden");
}

void ShellKeyboardGetArea(float* x, float* y, float* width, float* height)
{
    ShellFakeRecorder().record("ShellKeyboardGetArea");
    const plat::Value area = ShellFakeRecorder().answer("ShellKeyboardGetArea", plat::Value::array({}));
    float* out[4] = {x, y, width, height};
    for (size_t i = 0; i < 4; ++i)
        if (out[i] != nullptr)
            *out[i] = i < area.count() ? static_cast<float>(area.arrayValue()[i].doubleValue()) : 0.0f;
}

// Web requests run for real over the platform kit's connections (tests point them at a
// loopback server); creation, cancel and destroy are recorded.
ShellWWWHeaderDictionary* NewMutableDictionary(int32_t capacity)
{
    return plat::QuellinWWWConnectionDelegate::newHeaderDictionary(capacity);
}

void SetObjCRequestHeader(ShellWWWHeaderDictionary* headers, const char* name, const char* value)
{
    plat::QuellinWWWConnectionDelegate::setHeader(headers, name, value);
}

ShellWWWDelegate* ShellWWWCreateDelegate(void* udata, const ShellWWWCallbacks* callbacks, const char* method,
                                         ShellWWWHeaderDictionary* headers, const char* url)
{
    ShellFakeRecorder().record("ShellWWWCreateDelegate", std::string(method ? method : "") + " " + (url ? url : ""));
    return plat::QuellinWWWConnectionDelegate::create(udata, callbacks, method, headers, url);
}

void ShellWWWCreateRequest(ShellWWWDelegate* delegate, const void* body, uint64_t length, bool synchronous)
{
    plat::QuellinWWWConnectionDelegate::from(delegate)->createRequest(body, length, synchronous);
}

bool ShellWWWIsFinished(ShellWWWDelegate* delegate)
{
    return plat::QuellinWWWConnectionDelegate::from(delegate)->isFinished();
}

void ShellWWWWaitForCompletion(ShellWWWDelegate* delegate)
{
    plat::QuellinWWWConnectionDelegate::from(delegate)->waitForCompletion();
}

void ShellWWWCancel(ShellWWWDelegate* delegate)
{
    ShellFakeRecorder().record("ShellWWWCancel");
    plat::QuellinWWWConnectionDelegate::from(delegate)->cancel();
}

void ShellWWWDestroy(ShellWWWDelegate* delegate)
{
    ShellFakeRecorder().record("ShellWWWDestroy");
    plat::QuellinWWWConnectionDelegate::destroy(delegate);
}

void ShellOpenURL(const char* url)
{
    ShellFakeRecorder().record("ShellOpenURL", url != nullptr ? url : "");
}

void ShellPlayFullScreenVideo(const char* path, uint32_t argb, int32_t controls, int32_t scaling, bool cancelOnTouch,
                              int32_t kind)
{
    char colour[16];
    std::snprintf(colour, sizeof(colour), "%08X", static_cast<unsigned>(argb));
    ShellFakeRecorder().record("ShellPlayFullScreenVideo",
                               plat::SeamRecorder::quote(path) + ", " + colour + ", " + std::to_string(controls) +
                                   ", " + std::to_string(scaling) + ", " + plat::SeamRecorder::boolText(cancelOnTouch) +
                                   ", " + std::to_string(kind));
}

void ShellStopFullScreenVideo(int32_t kind)
{
    ShellFakeRecorder().record("ShellStopFullScreenVideo", std::to_string(kind));
}

void ShellUnmountAssetCatalog()
{
    ShellFakeRecorder().record("ShellUnmountAssetCatalog");
}

void ShellEndOrientationNotifications()
{
    ShellFakeRecorder().record("ShellEndOrientationNotifications");
}

bool SupportsGyroscope()
{
    ShellFakeRecorder().record("SupportsGyroscope");
    return ShellFakeRecorder().answer("SupportsGyroscope", plat::Value::numberWithBool(false)).boolValue();
}

bool ShellMultipleTouchEnabled()
{
    ShellFakeRecorder().record("ShellMultipleTouchEnabled");
    return ShellFakeRecorder().answer("ShellMultipleTouchEnabled", plat::Value::numberWithBool(true)).boolValue();
}
