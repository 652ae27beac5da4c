#include "ScriptAPI/CustomWaitCondition.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::CustomWaitCondition, "QuellinEngine", SCRIPT_IMPLEMENTS(System::Collections::IEnumerator),
               SCRIPT_PROPERTY(keepWaiting), SCRIPT_PROPERTY(Current), SCRIPT_METHOD(MoveNext), SCRIPT_METHOD(Reset));
