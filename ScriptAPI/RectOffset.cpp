#include "ScriptAPI/RectOffset.h"

#include "ScriptAPI/BaseFinalizer.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void RectOffset::ctor()
{
    Init();
}

void RectOffset::ctor(Ref<System::Object> sourceStyle, void* source)
{
    scriptrt::RunBaseConstructors<RectOffset>(this);
    m_SourceStyle = sourceStyle;
    m_Ptr = source;
}

void RectOffset::ctor(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    scriptrt::RunBaseConstructors<RectOffset>(this);
    Init();
    set_left(left);
    set_right(right);
    set_top(top);
    set_bottom(bottom);
}

void RectOffset::Finalize()
{
    BaseFinalizer base{this};
    if (m_SourceStyle.object() == nullptr)
        Cleanup();
}

void RectOffset::Init()
{
    SCRIPT_ICALL("QuellinEngine.RectOffset::Init()", void(RectOffset*))(this);
}

void RectOffset::Cleanup()
{
    SCRIPT_ICALL("QuellinEngine.RectOffset::Cleanup()", void(RectOffset*))(this);
}

int32_t RectOffset::get_left()
{
    return SCRIPT_ICALL("QuellinEngine.RectOffset::get_left()", int32_t(RectOffset*))(this);
}

void RectOffset::set_left(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.RectOffset::set_left(System.Int32)", void(RectOffset*, int32_t))(this, value);
}

int32_t RectOffset::get_right()
{
    return SCRIPT_ICALL("QuellinEngine.RectOffset::get_right()", int32_t(RectOffset*))(this);
}

void RectOffset::set_right(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.RectOffset::set_right(System.Int32)", void(RectOffset*, int32_t))(this, value);
}

int32_t RectOffset::get_top()
{
    return SCRIPT_ICALL("QuellinEngine.RectOffset::get_top()", int32_t(RectOffset*))(this);
}

void RectOffset::set_top(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.RectOffset::set_top(System.Int32)", void(RectOffset*, int32_t))(this, value);
}

int32_t RectOffset::get_bottom()
{
    return SCRIPT_ICALL("QuellinEngine.RectOffset::get_bottom()", int32_t(RectOffset*))(this);
}

void RectOffset::set_bottom(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.RectOffset::set_bottom(System.Int32)", void(RectOffset*, int32_t))(this, value);
}

int32_t RectOffset::get_horizontal()
{
    return SCRIPT_ICALL("QuellinEngine.RectOffset::get_horizontal()", int32_t(RectOffset*))(this);
}

int32_t RectOffset::get_vertical()
{
    return SCRIPT_ICALL("QuellinEngine.RectOffset::get_vertical()", int32_t(RectOffset*))(this);
}

Rect RectOffset::Add(Rect rect)
{
    Rect result{};
    INTERNAL_CALL_Add(Ref<RectOffset>(this), rect, result);
    return result;
}

Rect RectOffset::Remove(Rect rect)
{
    Rect result{};
    INTERNAL_CALL_Remove(Ref<RectOffset>(this), rect, result);
    return result;
}

void RectOffset::INTERNAL_CALL_Add(Ref<RectOffset> self, Rect& rect, Rect& result)
{
    SCRIPT_ICALL("QuellinEngine.RectOffset::INTERNAL_CALL_Add(QuellinEngine.RectOffset,QuellinEngine.Rect&,"
                 "QuellinEngine.Rect&)",
                 void(RectOffset*, Rect*, Rect*))
    (self.get(), &rect, &result);
}

void RectOffset::INTERNAL_CALL_Remove(Ref<RectOffset> self, Rect& rect, Rect& result)
{
    SCRIPT_ICALL("QuellinEngine.RectOffset::INTERNAL_CALL_Remove(QuellinEngine.RectOffset,QuellinEngine.Rect&,"
                 "QuellinEngine.Rect&)",
                 void(RectOffset*, Rect*, Rect*))
    (self.get(), &rect, &result);
}

Ref<System::String> RectOffset::ToString()
{
    return System::String::Format("RectOffset (l:{0} r:{1} t:{2} b:{3})"_s, get_left(), get_right(), get_top(),
                                  get_bottom());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::RectOffset, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Ptr),
               SCRIPT_PRIVATE_FIELD(m_SourceStyle), SCRIPT_CTOR(), SCRIPT_METHOD(Init), SCRIPT_METHOD(Cleanup),
               SCRIPT_PROPERTY(left), SCRIPT_PROPERTY(right), SCRIPT_PROPERTY(top), SCRIPT_PROPERTY(bottom),
               SCRIPT_PROPERTY(horizontal), SCRIPT_PROPERTY(vertical), SCRIPT_METHOD(Add), SCRIPT_METHOD(Remove),
               SCRIPT_METHOD(ToString), SCRIPT_METHOD(INTERNAL_CALL_Add), SCRIPT_METHOD(INTERNAL_CALL_Remove),
               SCRIPT_FINALIZER());
