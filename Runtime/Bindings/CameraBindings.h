#pragma once
// Native half of QuellinEngine.Camera, and the raising of the camera's static script events
// ("FireOnPreCull", "FireOnPreRender", "FireOnPostRender") that the engine start-up installs in the
// camera hooks. Without the script runtime or the script class the events are dropped. Main thread
// only.

class Camera;

void FireCameraScriptEvent(const char* methodName, Camera& camera);
