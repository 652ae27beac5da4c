#pragma once
// The internal calls of QuellinEngine.Input over the input manager: keys by code and by name,
// virtual axes and buttons, mouse buttons, position and scroll, the typed text and the
// input-method composition, and the camera read of QuellinEngine.SendMouseEvents. The engine
// start-up registers them with the others, before the script runtime starts. Touches come with
// the touch layer and are not registered here.
//
//     RegisterInputInternalCalls();
//
// Bad codes, names and buttons raise ArgumentException before any state is read; without an
// input manager every query answers false, 0 or the empty text and the setters do nothing.

void RegisterInputInternalCalls();
