#include "Kits/Packages/ScriptLanguage/Dynamic.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "ScriptAPI/Object.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(ScriptLanguage::Dynamic, "ScriptLanguage", SCRIPT_METHOD(Concat), SCRIPT_METHOD(Equal),
               SCRIPT_METHOD(IsTrue));

namespace ScriptLanguage
{
namespace
{
// The value of a boxed number, widened to double; nothing for any other object (chars and
// booleans are not numbers here).
std::optional<double> NumberOf(System::Object* value)
{
    if (value == nullptr)
        return std::nullopt;
    const scriptrt::ClassInfo* k = value->GetClassInfo();
    if (k->kind != scriptrt::ClassKind::Primitive)
        return std::nullopt;
    const void* bits = static_cast<scriptrt::BoxObject*>(value)->value();
    auto read = [bits]<class T>(T) {
        T v;
        std::memcpy(&v, bits, sizeof v);
        return double(v);
    };
    switch (k->typeCode)
    {
        case scriptrt::kTypeI1: return read(int8_t());
        case scriptrt::kTypeU1: return read(uint8_t());
        case scriptrt::kTypeI2: return read(int16_t());
        case scriptrt::kTypeU2: return read(uint16_t());
        case scriptrt::kTypeI4: return read(int32_t());
        case scriptrt::kTypeU4: return read(uint32_t());
        case scriptrt::kTypeI8: return read(int64_t());
        case scriptrt::kTypeU8: return read(uint64_t());
        case scriptrt::kTypeR4: return read(float());
        case scriptrt::kTypeR8: return read(double());
        default: return std::nullopt;
    }
}

QuellinEngine::Object* EngineObjectOf(System::Object* value)
{
    return value != nullptr && scriptrt::IsSubclassOf(value->GetClassInfo(), QuellinEngine::Object::Class())
               ? static_cast<QuellinEngine::Object*>(value)
               : nullptr;
}
} // namespace

Ref<System::String> Dynamic::Concat(Ref<System::String> text, Ref<System::Object> value)
{
    Ref<System::String> tail = value ? value->ToString() : nullptr;
    return System::String::Concat(text, tail);
}

bool Dynamic::Equal(Ref<System::Object> a, Ref<System::Object> b)
{
    if (!a.object() && !b.object())
        return true;
    // An engine object against null or another engine object: the engine's comparison, under
    // which a destroyed object is null.
    QuellinEngine::Object* engineA = EngineObjectOf(a.object());
    QuellinEngine::Object* engineB = EngineObjectOf(b.object());
    if ((engineA || !a.object()) && (engineB || !b.object()))
        return QuellinEngine::Object::CompareBaseObjects(Ref<QuellinEngine::Object>(engineA),
                                                         Ref<QuellinEngine::Object>(engineB));
    if (!a.object() || !b.object())
        return false;
    std::optional<double> numberA = NumberOf(a.object());
    std::optional<double> numberB = NumberOf(b.object());
    if (numberA && numberB)
        return *numberA == *numberB;
    if (scriptrt::Is<System::String>(a) && scriptrt::Is<System::String>(b))
        return System::String::Equals(scriptrt::Cast<System::String>(a), scriptrt::Cast<System::String>(b));
    return a->Equals(b);
}

bool Dynamic::IsTrue(Ref<System::Object> value)
{
    if (!value.object())
        return false;
    if (QuellinEngine::Object* engine = EngineObjectOf(value.object()))
        return QuellinEngine::Object::ScriptIsAlive(engine);
    const scriptrt::ClassInfo* k = value->GetClassInfo();
    if (k->kind == scriptrt::ClassKind::Primitive && k->typeCode == scriptrt::kTypeBoolean)
        return scriptrt::Unbox<bool>(value);
    if (std::optional<double> number = NumberOf(value.object()))
        return *number != 0.0;
    if (scriptrt::Is<System::String>(value))
        return scriptrt::Cast<System::String>(value)->get_Length() != 0;
    return true;
}
} // namespace ScriptLanguage
