#include "ScriptAPI/Display.h"

#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Display::Statics& Display::S()
{
    static Statics statics;
    if (statics.displays.object() == nullptr)
    {
        Ref<scriptrt::Array<Ref<Display>>> list = scriptrt::Array<Ref<Display>>::New(1);
        Ref<Display> placeholder = Display::New();
        (*list)[0] = placeholder;
        statics.displays = list;
        statics.mainDisplay = placeholder;
    }
    return statics;
}

void Display::GetRenderingExtImpl(intptr_t handle, int32_t& width, int32_t& height)
{
    SCRIPT_ICALL("QuellinEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)",
                 void(intptr_t, int32_t*, int32_t*))
    (handle, &width, &height);
}

void Display::GetSystemExtImpl(intptr_t handle, int32_t& width, int32_t& height)
{
    SCRIPT_ICALL("QuellinEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)",
                 void(intptr_t, int32_t*, int32_t*))
    (handle, &width, &height);
}

int32_t Display::get_renderingWidth()
{
    int32_t w = 0, h = 0;
    GetRenderingExtImpl(nativeHandle, w, h);
    return w;
}

int32_t Display::get_renderingHeight()
{
    int32_t w = 0, h = 0;
    GetRenderingExtImpl(nativeHandle, w, h);
    return h;
}

int32_t Display::get_systemWidth()
{
    int32_t w = 0, h = 0;
    GetSystemExtImpl(nativeHandle, w, h);
    return w;
}

int32_t Display::get_systemHeight()
{
    int32_t w = 0, h = 0;
    GetSystemExtImpl(nativeHandle, w, h);
    return h;
}

int32_t Display::RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry)
{
    return SCRIPT_ICALL(
        "QuellinEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)",
        int32_t(int32_t, int32_t, int32_t*, int32_t*))(x, y, &rx, &ry);
}

Vector3 Display::RelativeMouseAt(Vector3 position)
{
    int32_t rx = 0, ry = 0;
    const int32_t z = RelativeMouseAtImpl(int32_t(position.x), int32_t(position.y), rx, ry);
    return Vector3{float(rx), float(ry), float(z)};
}

void Display::RecreateDisplayList(Ref<scriptrt::Array<intptr_t>> handles)
{
    if (handles.object() == nullptr)
        scriptrt::Throw(System::NullReferenceException::New());
    const int32_t count = handles->get_Length();
    Ref<scriptrt::Array<Ref<Display>>> list = scriptrt::Array<Ref<Display>>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*list)[i] = Display::New((*handles)[i]);
    Statics& statics = S();
    statics.displays = list;
    // An empty list fails here, as reading element 0 of an empty array does.
    statics.mainDisplay = (*list)[0];
}

void Display::FireDisplaysUpdated()
{
    Ref<DisplaysUpdatedCallback> handler = S().displaysUpdated;
    if (handler.object() != nullptr)
        handler->Invoke();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Display, "QuellinEngine", SCRIPT_FIELD(nativeHandle), SCRIPT_STATIC_FIELD(displays),
               SCRIPT_STATIC_FIELD(mainDisplay), SCRIPT_STATIC_FIELD(displaysUpdated), SCRIPT_CTOR(),
               SCRIPT_PROPERTY(renderingWidth), SCRIPT_PROPERTY(renderingHeight), SCRIPT_PROPERTY(systemWidth),
               SCRIPT_PROPERTY(systemHeight), SCRIPT_METHOD(GetRenderingExtImpl), SCRIPT_METHOD(GetSystemExtImpl),
               SCRIPT_METHOD(RelativeMouseAt), SCRIPT_METHOD(RelativeMouseAtImpl), SCRIPT_METHOD(RecreateDisplayList),
               SCRIPT_METHOD(FireDisplaysUpdated));
