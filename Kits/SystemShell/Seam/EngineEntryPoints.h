#pragma once
// The seam, shell to engine: the native entry points, the only way the application shell
// reaches the engine. The engine (Runtime/Player) implements them; shell-side tests link
// quellin_engine_fake instead, which records each call (Seam/Fakes/EngineFake.h). Later work
// adds its entry points here and to both implementations.
//
//     QuellinStartProcess(argc, argv);           // program entry
//     QuellinLaunchEngine(bundlePath);           // launch finished
//     QuellinRunFrame();                         // each display-link tick
//
// Every entry point runs on the main thread.

#include <cstdint>

namespace plat
{
class Value;
}
namespace mtl
{
class CommandBuffer;
class Texture;
} // namespace mtl
struct RenderSurfaceBase;

// Life cycle, in the order the shell calls them.
void QuellinStartProcess(int argc, const char* const* argv);
void QuellinLaunchEngine(const char* bundlePath);
// Fills up to `maximumCount` candidate rendering APIs in order of preference; the count.
int32_t QuellinSelectRenderingAPIs(int32_t maximumCount, int32_t* outAPIs);
void QuellinStartGraphics(bool forceDirect);
void QuellinStartFirstScene();
void QuellinApplyFocus(bool focused);
void QuellinFeedInput();
void QuellinRunFrame();
// Asks for a PNG of the next presented frame at `path` (super-size 1; larger sizes log one
// warning and capture at size 1).
void QuellinRequestScreenCapture(const char* path, int32_t superSize);
// Writes a frame the shell read itself (RGBA, bottom row first) as an RGB PNG at `path`, through
// the same writer as the captures above; false when the picture is empty.
bool QuellinWriteScreenCapture(const char* path, int32_t width, int32_t height, const uint8_t* rgba);
void QuellinQueuePauseMessage();
void QuellinQueueResumeMessage();
// 1 pauses, 0 resumes.
void QuellinPause(int32_t paused);
bool QuellinIsApplicationPaused();
void QuellinUpdateKeyboard();
void QuellinShutdownEngine();
// The status the run ends with after the engine's own quit: 0, or what a script asked for.
int32_t QuellinQuitStatus();

// ---- Views, surfaces and displays ---------------------------------------------------------------
// The view's new size in pixels and content orientation; the orientation the engine settled on.
int32_t QuellinNoteScreenChange(int32_t width, int32_t height, int32_t orientation);
// The requested rendering size, each part the current screen size when not positive.
void QuellinQueryTargetResolution(int32_t* outWidth, int32_t* outHeight);
// Orientation 1-4 allowed for automatic rotation; the wanted orientation; automatic rotation.
bool QuellinOrientationAllowed(int32_t orientation);
int32_t QuellinWantedOrientation();
bool QuellinAutoRotationWanted();
// The graphics device finishes all submitted work.
void QuellinFlushGraphics();
// The main display's engine surfaces were made or remade: the pair becomes the engine's back
// buffer (drawn through the framebuffer the shell registered for it) and the screen takes the
// colour surface's size. Null surfaces (no device yet) change nothing.
void QuellinSurfaceReplaced(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The quality level's anti-aliasing (0..4), the linear colour space, and the player setting
// "disableDepthAndStencilBuffers".
int32_t GetQualityAntiAliasing();
bool IsLinearColorSpace();
bool GetNoDepthStencilSetting();
// One touch as the views see it: phase 0 began, 1 moved, 3 ended, 4 cancelled; position in
// pixels of the view, origin top left.
struct QuellinTouchRecord
{
    uint64_t identifier;
    int32_t phase;
    float x, y;
    double timestamp;
    int32_t tapCount;
    // The location of the touch's previous event (a new touch: its location).
    float previousX = 0.0f, previousY = 0.0f;
    // The view the touch is on (null: the game's view) and that view's bounds in the units of x
    // and y (0: the engine's screen size, so x and y are screen pixels).
    const void* view = nullptr;
    float viewWidth = 0.0f, viewHeight = 0.0f;
    // 0 direct, 1 indirect, 2 stylus; force and radii as the device measures them (0: none).
    int32_t type = 0;
    float force = 0.0f, maximumPossibleForce = 0.0f;
    float majorRadius = 0.0f, majorRadiusTolerance = 0.0f;
};
// Touches on `view`: mode 0 ignored, 1 measured in the main view, any other in the view itself.
void QuellinSetViewTouchProcessing(const void* view, int32_t mode);
// The touches that changed (all of one phase) and the event's complete touch set.
void QuellinForwardTouches(int32_t phase, const QuellinTouchRecord* changed, int32_t changedCount,
                           const QuellinTouchRecord* all, int32_t allCount);
// The handles of the displays that exist, the main display first; the script API's display list
// is rebuilt and its displays-updated event fires at the next frame.
void QuellinPublishDisplayList(const void* const* handles, int32_t count);
// Cameras rendering to display `displayIndex` (by their target display) go back to the main one.
void QuellinDetachCamerasFromDisplay(int32_t displayIndex);

// The size of an engine surface the shell makes over a display buffer: width, height, depth,
// samples and mip levels (a display's are (w, h, 1, samples, 1)).
struct QuellinSurfaceDescriptor
{
    int32_t width = 0, height = 0, depth = 1, samples = 1, levels = 1;
};

// ---- Engine surfaces over a display's OpenGL ES buffers ---------------------------------------------
// The engine's 2-D surface over the shell's GL `texture` or `renderbuffer` (of the GL internal
// `format`) of the descriptor's size and sample count, made (`existing` null) or updated in place,
// so that the engine's pointer to it stays valid; neither object makes a placeholder. The shell
// keeps the GL objects: destroying the surface (DestroyDisplayRenderSurface) leaves them. Runs
// with the display's context current; without an OpenGL ES device nothing is made.
RenderSurfaceBase* CreateRenderSurfaceGLES(RenderSurfaceBase* existing, bool color, uint32_t texture,
                                           uint32_t renderbuffer, uint32_t format,
                                           const QuellinSurfaceDescriptor& descriptor);
// The framebuffer the shell made (in the current context) for the pair: the device draws the
// pair through it instead of making one. The shell deletes it; the device only forgets it.
void QuellinRegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
// Binds the current context's `framebuffer` for drawing (target 0) or reading (1) through the
// device, which then knows what is bound; no GL call when it is bound already.
void QuellinFramebufferBind(uint32_t target, uint32_t framebuffer);

// ---- Engine surfaces over a display's Metal textures ------------------------------------------------
// A 2-D engine surface over `texture` (colour or depth) of the descriptor's size and its sample
// count clamped to 1..4, made (`existing` null) or updated in place: it keeps its texture
// identifier (a new one from the device when it had none), which then names `texture`.
RenderSurfaceBase* CreateRenderSurfaceMTL(RenderSurfaceBase* existing, bool color, mtl::Texture* texture,
                                          const QuellinSurfaceDescriptor& descriptor);
// The colour form with the texture a multisampled one resolves into (null: none), and the depth
// form with its stencil texture.
RenderSurfaceBase* SetColorSurfaceMTL(RenderSurfaceBase* surface, mtl::Texture* texture, mtl::Texture* resolveTexture,
                                      const QuellinSurfaceDescriptor& descriptor);
RenderSurfaceBase* SetDepthSurfaceMTL(RenderSurfaceBase* surface, mtl::Texture* depthTexture,
                                      mtl::Texture* stencilTexture, const QuellinSurfaceDescriptor& descriptor);
// Both APIs, on the running device: a surface of the descriptor's size without storage of its
// own (2-D, one sample); an existing one lets go of its texture identifier and is set up again
// in place.
RenderSurfaceBase* CreatePlaceholderRenderSurface(RenderSurfaceBase* existing, bool color,
                                                  const QuellinSurfaceDescriptor& descriptor);
// Releases the surface's texture identifier and frees it (null: nothing).
void DestroyDisplayRenderSurface(RenderSurfaceBase* surface);
// Every camera whose target colour buffer is `color` or whose target depth buffer is `depth`
// loses its target texture.
void DetachCamerasFromSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Binds the colour surface (null: none) and the depth surface as the render target on the real
// device at once, past any threaded client.
void SetRenderTargetDirect(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Draws the source surface's colour (its resolve texture when it has one) scaled over the system
// colour surface. False when the device cannot (no pipeline, no textures).
bool BlitToSystemBufferMTL(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth);
// The Metal device's current command buffer, which presents the frame's drawables (null: none).
mtl::CommandBuffer* GetMetalCurrentCommandBuffer();

// ---- Sensors, location and game controllers ----------------------------------------------------------
// One accelerometer sample in g (any thread; the engine keeps the frame's samples).
void QuellinAccelerationSample(float x, float y, float z, double timestamp);
// The motion readings of the frame, each replacing the last.
void QuellinSetGyroRotationRate(float x, float y, float z);
void QuellinSetGyroRotationRateUnbiased(float x, float y, float z);
void QuellinSetUserAcceleration(float x, float y, float z);
void QuellinSetGravity(float x, float y, float z);
void QuellinSetAttitude(float x, float y, float z, float w);
// A location fix (seconds since 1970, degrees, metres) and a compass reading (degrees, microtesla).
void QuellinStoreLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                          float verticalAccuracy);
void QuellinStoreHeading(float magneticHeading, float trueHeading, float x, float y, float z, double timestamp);
// Joystick axis `axis` (0-27) of joystick `joystick` (1-11); out of range: ignored.
void QuellinStoreJoystickAxis(int32_t joystick, int32_t axis, float value);
// A key (0-569) held or released; out of range: ignored.
void QuellinStoreKeyState(int32_t keyCode, bool down);
// 0 for a missing or empty name and for one the key names do not hold.
int32_t QuellinKeyCodeForName(const char* name);

// Player settings the shell reads (main thread, after QuellinLaunchEngine).
// "iosAppInBackgroundBehavior": 0 suspend, 1 exit, 2 or more keep running without focus.
int32_t ShellAppInBackgroundBehavior();
// The target frame rate for the display link: below 1 gives 30, above 60 gives 60.
int32_t ShellTargetFrameRate();
// "accelerometerFrequency": samples per second, 0 for none (60 before the settings load).
int32_t ShellAccelerometerFrequency();

// ---- Notifications --------------------------------------------------------------------------------
// What the application's delegate received, kept for the script API's notification services: a
// local notification that fired (its property-list form), a remote notification's dictionary,
// the device token of the remote registration (a copy is kept), and the registration's failure
// (the error's text).
void QuellinReceiveLocalNotification(const plat::Value& notification);
void QuellinReceiveRemoteNotification(const plat::Value& userInfo);
void QuellinSetDeviceToken(const uint8_t* bytes, int32_t length);
void QuellinSetRemoteRegistrationError(const char* text);
