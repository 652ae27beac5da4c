#pragma once
// QuellinEngine.RectOffset: the four edge offsets (left, right, top, bottom) of GUI styles. The
// native record is either the object's own (made by the constructors, freed by the finaliser) or
// one inside a GUI style's record, in which case `m_SourceStyle` keeps that style alive and the
// record is never freed from here.
//
//     Ref<RectOffset> padding = RectOffset::New(4, 4, 2, 2);
//     Rect inner = padding->Remove(outer);
//
// Calls on an offset whose native record is gone raise NullReferenceException "GetRef".
#include <cstdint>

#include "ScriptAPI/Rect.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class RectOffset : public System::Object
{
    SCRIPT_CLASS(RectOffset, System::Object);

public:
    // All zero.
    void ctor();
    // A view of a record owned by `sourceStyle`; nothing is allocated.
    void ctor(Ref<System::Object> sourceStyle, void* source);
    void ctor(int32_t left, int32_t right, int32_t top, int32_t bottom);
    // Frees an owned record, then runs the base finaliser in every case.
    void Finalize() override;

    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    // left + right, and top + bottom.
    int32_t get_horizontal();
    int32_t get_vertical();
    // (x - left, y - top, width + left + right, height + top + bottom).
    Rect Add(Rect rect);
    // (x + left, y + top, width - left - right, height - top - bottom).
    Rect Remove(Rect rect);
    Ref<System::String> ToString() override;

    static void INTERNAL_CALL_Add(Ref<RectOffset> self, Rect& rect, Rect& result);
    static void INTERNAL_CALL_Remove(Ref<RectOffset> self, Rect& rect, Rect& result);

    // The native record's address (null once cleaned up).
    void* GetNativePointer() const { return m_Ptr; }

private:
    void Init();
    void Cleanup();

    void* m_Ptr;
    Ref<System::Object> m_SourceStyle;
};
} // namespace QuellinEngine
