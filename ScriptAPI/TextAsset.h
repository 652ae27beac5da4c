#pragma once
// QuellinEngine.TextAsset: a text or data file of the build. Its contents are read natively on
// every access.
//
//     Ref<TextAsset> orders = Resources::Load<TextAsset>("docs/orders"_s);
//     Ref<String> text = orders->get_text();                        // UTF-8, up to the first zero byte
//     Ref<scriptrt::Array<uint8_t>> raw = orders->get_bytes();     // every byte, a new array each time
#include <cstdint>

#include "ScriptAPI/Object.h"
#include "scriptrt/Array.h"

namespace QuellinEngine
{
class TextAsset : public Object
{
    SCRIPT_CLASS(TextAsset, Object);

public:
    Ref<System::String> get_text();
    Ref<scriptrt::Array<uint8_t>> get_bytes();
};
} // namespace QuellinEngine
