#include "ScriptAPI/ISerializationCallbackReceiver.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::ISerializationCallbackReceiver, "QuellinEngine", SCRIPT_METHOD(OnBeforeSerialize),
               SCRIPT_METHOD(OnAfterDeserialize));
