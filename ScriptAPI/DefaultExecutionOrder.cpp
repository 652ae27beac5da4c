#include "ScriptAPI/DefaultExecutionOrder.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::DefaultExecutionOrder, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Order),
               SCRIPT_PROPERTY(order));
