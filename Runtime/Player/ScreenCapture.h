#pragma once
// ScreenCapture: PNG captures of the presented main display. A request names a file; the next
// present reads the back buffer (the device calls the installed hook just before it presents)
// and a writer thread encodes it as an RGB PNG. One write is in flight at a time: a capture
// taken while the previous file is still being written waits for it, and shut-down waits too.
//
//     RequestScreenCapture("/tmp/shots/frame-000001.png", 1);   // QuellinRequestScreenCapture
//     ...                                                       // the frame is presented
//     WaitForScreenshotWriter();                                // the file is complete
//
// A super-size n of 2 or more renders display 0 n x n times, each camera's projection moved by a
// sub-pixel offset, textures sharpened (mip bias -(1 + log2 n), anisotropy 16), and weaves the
// samples into an image n times the back buffer's size each way; cameras, textures and the sRGB
// setting are put back afterwards. A tile that cannot be read fails the whole capture ("Failed
// to capture screen shot") and nothing is written. Requests and captures: main thread.

#include <cstdint>
#include <string>

class GfxDevice;

void RequestScreenCapture(const std::string& path, int32_t superSize);
bool IsScreenCaptureRequested();
// Takes the pending request, if any, from the device's back buffer (the present hook).
void CaptureScreenshotIfRequested(GfxDevice& device);
// Blocks until the write in flight, if any, is finished.
void WaitForScreenshotWriter();
// Forgets a pending request and waits for the write in flight (engine shut-down).
void ShutdownScreenCapture();
