#pragma once
// QuellinEngine.Display: the displays the game can render to. The platform layer rebuilds the
// list whenever screens connect or disconnect (RecreateDisplayList, called by name), and the player
// loop then fires displaysUpdated once (FireDisplaysUpdated).
//
//     Ref<Display> main = Display::S().mainDisplay;            // always displays[0]
//     int32_t w = main->get_systemWidth();                     // makes the display's surface if needed
//     Display::S().displaysUpdated = DisplaysUpdatedCallback::New(...);
//
// Until the first rebuild the list holds one placeholder display (handle zero).
#include <cstdint>

#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;

// Display.DisplaysUpdatedCallback: nothing in, nothing out.
SCRIPT_DELEGATE(DisplaysUpdatedCallback, "QuellinEngine", void());

class Display : public System::Object
{
    SCRIPT_CLASS(Display, System::Object);

public:
    using DisplaysUpdatedCallback = QuellinEngine::DisplaysUpdatedCallback;

    struct Statics
    {
        Ref<scriptrt::Array<Ref<Display>>> displays;
        Ref<Display> mainDisplay;
        Ref<DisplaysUpdatedCallback> displaysUpdated;
    };
    // The static fields; the first use sets up the placeholder list.
    static Statics& S();

    intptr_t nativeHandle;

    void ctor() { nativeHandle = 0; }
    void ctor(intptr_t handle) { nativeHandle = handle; }

    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    int32_t get_systemWidth();
    int32_t get_systemHeight();

    static void GetRenderingExtImpl(intptr_t handle, int32_t& width, int32_t& height);
    static void GetSystemExtImpl(intptr_t handle, int32_t& width, int32_t& height);
    // (rx, ry, display index); always (0, 0, 0) here.
    static Vector3 RelativeMouseAt(Vector3 position);
    static int32_t RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry);

    static void RecreateDisplayList(Ref<scriptrt::Array<intptr_t>> handles);
    static void FireDisplaysUpdated();
};
} // namespace QuellinEngine
