#include "ScriptAPI/TextAsset.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
Ref<System::String> TextAsset::get_text()
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.TextAsset::get_text()", System::String * (TextAsset*))(this));
}

Ref<scriptrt::Array<uint8_t>> TextAsset::get_bytes()
{
    return Ref<scriptrt::Array<uint8_t>>(
        SCRIPT_ICALL("QuellinEngine.TextAsset::get_bytes()", scriptrt::Array<uint8_t> * (TextAsset*))(this));
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::TextAsset, "QuellinEngine", SCRIPT_PROPERTY(text), SCRIPT_PROPERTY(bytes));
