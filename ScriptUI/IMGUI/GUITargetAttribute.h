#pragma once
// QuellinEngine.GUITargetAttribute: on an OnGUI method, the displays it draws on (bit d: display d);
// without it OnGUI draws on display 0.
//
//     SCRIPT_METHOD(OnGUI, SCRIPT_ATTR(QuellinEngine::GUITargetAttribute, 0, 1))   // displays 0 and 1
#include <cstdint>

#include "scriptrt/Corlib.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace System
{
class Type;
}

namespace QuellinEngine
{
class GUITargetAttribute : public System::Attribute
{
    SCRIPT_CLASS(GUITargetAttribute, System::Attribute);

public:
    // Every display.
    void ctor() { displayMask = -1; }
    void ctor(int32_t displayIndex) { displayMask = 1 << displayIndex; }
    void ctor(int32_t displayIndex, int32_t displayIndex1) { displayMask = (1 << displayIndex) | (1 << displayIndex1); }

    // The mask of the first GUITargetAttribute on the named instance method of the type (public or
    // not); -1 when the method or the attribute is missing.
    static int32_t GetGUITargetAttrValue(scriptrt::Ref<System::Type> klass, scriptrt::Ref<System::String> methodName);

    int32_t displayMask;
};
} // namespace QuellinEngine
