#pragma once
// The seam, engine to shell: the plain functions the engine calls on the application shell.
// The shell (Classes/) implements them; engine-side tests link quellin_shell_fake instead,
// which records each call (Seam/Fakes/ShellFake.h). Later work adds its functions here and to
// both implementations.
//
//     ShellFramerateChangeCallback(30);      // engine: the target frame rate changed
//
// Main thread only.

#include <cstdint>

// Graphics are ready (called once the graphics device exists).
void ShellGfxInitedCallback();
// The player's target frame rate changed (frames per second; -1 = no target).
void ShellFramerateChangeCallback(int32_t framesPerSecond);
// Either graphics back end created its device: prepare the main display's rendering (flags:
// bit 0 depth buffer, bit 1 colour buffer). On OpenGL ES the main display's framebuffer is left
// bound for the device to take as its back buffer. False: no display surface.
bool ShellInitMainDisplayRendering(uint32_t flags);
// The OpenGL ES back end presents the main display (resolve, pending capture, present count).
void ShellPresentMainDisplaySurface();
// The Metal back end presented a frame: every display ends its frame (its drawable goes).
void ShellEndFrame();
// The present of either back end: the application's present callback (the displays present).
void ShellPresentCallback();
// Metal: the shell's device, the loaded framework's bundle, the main display's command queue and
// the main display's engine colour (A) and depth (B) surfaces; null before they exist.
namespace mtl
{
class Bundle;
class CommandQueue;
class Device;
} // namespace mtl
struct RenderSurfaceBase;
mtl::Device* GetRenderingSurfaceObject();
mtl::Bundle* ShellGetMetalBundle();
mtl::CommandQueue* ShellGetMainDisplaySurface();
RenderSurfaceBase* GetMainDisplaySurfaceA();
RenderSurfaceBase* GetMainDisplaySurfaceB();
// The engine shuts down: every display's engine surfaces made through the device go before the
// device does (the Metal records'; an OpenGL ES record's are its own and go with it).
void ReleaseDisplayEngineSurfaces();
// The rendering API the shell selected: 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal, 0 none yet.
int32_t QuellinSelectedRenderingAPI();
int32_t ShellGetRenderingValue();

// The shell asks for no graphics device (a headless run): the engine then creates its client
// without a real device.
bool ShellNoGraphicsDeviceRequested();
// The number of displays the shell drives (the main display counts; at least 1 on a device).
int32_t DisplayManagerDisplayCount();
// Whether the shell drives the display of a screen handle (as published to the engine).
bool DisplayManagerIsDisplayAvailable(const void* screenHandle);
// The frame-start step of every display with a surface (the device calls it as a frame begins).
void ShellBeginFrame();
// The main display record's OpenGL ES context; null before the main display has a surface.
namespace plat
{
class GLContext;
}
plat::GLContext* GetMainDisplayEAGLContext();
// A display's drawable size and rendering size in pixels, by its screen handle (as published to
// the engine). The display's view and surface are made at the first query; a handle the shell no
// longer drives answers 0 x 0.
void ShellDisplaySystemSize(const void* screenHandle, int32_t* width, int32_t* height);
void ShellDisplayRenderingSize(const void* screenHandle, int32_t* width, int32_t* height);
// After the engine shut down on a quit request: the quit path runs the application's quit
// handler (or ends the process with status 0 when none is set); the unload path removes the
// engine's views and stops the frame ticks, the process goes on.
void ShellQuitApplication();
void ShellUnloadEngine();

// ---- Screen, idle timer and game controllers ------------------------------------------------------
// The allowed interface orientations changed: ask the view controllers to turn to the device's
// orientation now, if they may.
void ShellAttemptRotationToDeviceOrientation();
// The application's idle timer (the device sleeps after a while without touches when enabled).
bool ShellIsIdleTimerEnabled();
void ShellSetIdleTimerEnabled(bool enabled);
// The screen's density in dots per inch for the device model; 0 when the model is not known.
float ShellGetScreenDensity();
// The connected game controllers: their count, and the name of controller `index` written into
// `buffer` (always terminated; "unknown" for an index without a controller).
// The controllers read and reported to the engine (the end of each input update).
void ShellUpdateJoysticks();
int32_t ShellGetJoystickCount();
void ShellGetJoystickName(int32_t index, char* buffer, int32_t bufferSize);

// ---- On-screen keyboard -----------------------------------------------------------------------------
// A keyboard request (type 0-7 and the four flags, texts in UTF-8; null text is empty): the shell's
// keyboard takes it at once and shows at ShellKeyboardShow. The set-params, set-text and get-text
// calls create the shell's keyboard; the others do nothing (or answer false, zero) without one.
void ShellKeyboardSetParams(int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                            const char* text, const char* placeholder);
void ShellKeyboardShow();
void ShellKeyboardHide();
void ShellKeyboardSetText(const char* text);
// The text (the opening text after a cancel) in UTF-8; valid until the next call.
const char* ShellKeyboardGetText();
bool ShellKeyboardIsActive();
bool ShellKeyboardIsDone();
bool ShellKeyboardWasCanceled();
void ShellKeyboardSetInputHidden(bool hidden);
bool ShellKeyboardIsInputHidden();
// The area the keyboard and its input cover, in the main display's pixels (y from the top).
void ShellKeyboardGetArea(float* x, float* y, float* width, float* height);

// ---- Web requests ----------------------------------------------------------------------------------
// One connection delegate per web request, over the platform kit's URL connections. The
// delegate reports to the engine through the callbacks given at creation, each with the
// engine's record (`udata`), from the connection's pool thread: response (status, expected
// length, header text), data, error (code, text), upload progress (bytes sent so far), complete.
// Lengths are 64-bit throughout; an expected length of 0 means none is known. A response or data
// callback that answers false stops the transfer: nothing more is received, and complete follows
// without an error of the connection's own (the engine has recorded why it stopped).
// The header dictionary is filled one pair at a time and given to the delegate, which owns it
// from then on. ShellWWWDestroy cancels and waits for the pool thread to let go of the delegate.
struct ShellWWWHeaderDictionary;
struct ShellWWWDelegate;
struct ShellWWWCallbacks
{
    bool (*response)(void* udata, int64_t status, uint64_t expectedLength, const char* headerText);
    bool (*data)(void* udata, const void* bytes, uint64_t length, uint64_t expectedLength);
    void (*error)(void* udata, int64_t code, const char* text);
    void (*uploadProgress)(void* udata, uint64_t bytesWritten);
    void (*complete)(void* udata);
};
ShellWWWHeaderDictionary* NewMutableDictionary(int32_t capacity);
void SetObjCRequestHeader(ShellWWWHeaderDictionary* headers, const char* name, const char* value);
ShellWWWDelegate* ShellWWWCreateDelegate(void* udata, const ShellWWWCallbacks* callbacks, const char* method,
                                         ShellWWWHeaderDictionary* headers, const char* url);
void ShellWWWCreateRequest(ShellWWWDelegate* delegate, const void* body, uint64_t length, bool synchronous);
bool ShellWWWIsFinished(ShellWWWDelegate* delegate);
void ShellWWWWaitForCompletion(ShellWWWDelegate* delegate);
void ShellWWWCancel(ShellWWWDelegate* delegate);
void ShellWWWDestroy(ShellWWWDelegate* delegate);
// Hands a URL to the system (the default browser or the scheme's application); text that is no
// valid URL, or a run without a window, opens nothing and logs one line.
void ShellOpenURL(const char* url);

// ---- Full-screen video --------------------------------------------------------------------------
// Plays a movie over the whole screen while the engine is paused (the shell pauses it and resumes
// it once the movie ends): a path or URL, the background colour as 0xAARRGGBB, the control style
// (recorded, not drawn), the scaling mode (1 aspect fit, 2 aspect fill), whether a tap ends it,
// and the kind (0 the movie player controller, 1 the player view controller). A playback of the
// same kind already showing is finished first.
void ShellPlayFullScreenVideo(const char* path, uint32_t argb, int32_t controls, int32_t scaling, bool cancelOnTouch,
                              int32_t kind);
// Ends the playback of that kind, if one shows.
void ShellStopFullScreenVideo(int32_t kind);

// ---- Life cycle ------------------------------------------------------------------------------------
// The shut-down's first step: the asset catalog's file-system handler ("res:") unmounted and freed.
void ShellUnmountAssetCatalog();
// The player's clean-up: the device stops generating orientation notifications.
void ShellEndOrientationNotifications();
// Whether a gyroscope reports: an attached game controller's.
bool SupportsGyroscope();
// Whether the main view takes several touches at once.
bool ShellMultipleTouchEnabled();
