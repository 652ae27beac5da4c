#include "ScriptUI/Layout/LayoutInterfaces.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::UI::ILayoutSource, "QuellinEngine.UI", SCRIPT_METHOD(MeasureHorizontal),
               SCRIPT_METHOD(MeasureVertical), SCRIPT_PROPERTY(minWidth), SCRIPT_PROPERTY(preferredWidth),
               SCRIPT_PROPERTY(flexibleWidth), SCRIPT_PROPERTY(minHeight), SCRIPT_PROPERTY(preferredHeight),
               SCRIPT_PROPERTY(flexibleHeight), SCRIPT_PROPERTY(priority));
SCRIPT_REFLECT(QuellinEngine::UI::ILayoutDriver, "QuellinEngine.UI", SCRIPT_METHOD(ArrangeHorizontal),
               SCRIPT_METHOD(ArrangeVertical));
SCRIPT_REFLECT(QuellinEngine::UI::ILayoutGroupDriver, "QuellinEngine.UI",
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutDriver));
SCRIPT_REFLECT(QuellinEngine::UI::ILayoutSelfDriver, "QuellinEngine.UI",
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutDriver));
SCRIPT_REFLECT(QuellinEngine::UI::ILayoutExclusion, "QuellinEngine.UI", SCRIPT_PROPERTY(excludeFromLayout));
