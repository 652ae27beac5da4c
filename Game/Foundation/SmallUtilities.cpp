#include "Game/Foundation/SmallUtilities.h"

#include "Game/Foundation/GameTexts.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Failures.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Vector3;

float RandomUtility::Random01()
{
    return QuellinEngine::Random::Range(0.0f, 1.0f);
}

Vector3 RandomUtility::RandomPointInCircleXZ(float radius)
{
    const QuellinEngine::Vector2 p = QuellinEngine::Random::get_insideUnitCircle();
    return {p.x * radius, 0.0f, p.y * radius};
}

Vector3 VectorUtility::ParseVector3(Ref<System::String> text)
{
    auto parts = text->Split(u',');
    if (parts->get_Length() != 3)
    {
        QuellinEngine::Debug::LogError(GameTexts::BadVectorText());
        return {0.0f, 0.0f, 0.0f};
    }
    return {scriptrt::ParseSingle((*parts)[0]), scriptrt::ParseSingle((*parts)[1]), scriptrt::ParseSingle((*parts)[2])};
}

Ref<scriptrt::Array<uint8_t>> TextBytesUtility::TextToCharBytes(Ref<System::String> text)
{
    const int32_t length = text->get_Length();
    auto bytes = scriptrt::Array<uint8_t>::New(int64_t(length) * 2);
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t unit = text->Chars()[i];
        (*bytes)[2 * i] = uint8_t(unit & 0xff);
        (*bytes)[2 * i + 1] = uint8_t(unit >> 8);
    }
    return bytes;
}

Ref<System::String> TextBytesUtility::CharBytesToText(Ref<scriptrt::Array<uint8_t>> bytes)
{
    const int64_t count = bytes->get_LongLength();
    // The character array holds count / 2 units: copying all the bytes of an odd count overruns it.
    if (count % 2 != 0)
        scriptrt::Throw(System::ArgumentException::New(
            "Offset and length were out of bounds for the array or count is greater than the number of elements from index to the end of the source collection."_s));
    const int32_t length = int32_t(count / 2);
    Ref<System::String> text = System::String::Allocate(length);
    for (int32_t i = 0; i < length; ++i)
        text->MutableChars()[i] = char16_t((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8));
    return text;
}

Ref<System::String> PlayerIdentity::GeneratePlayerId()
{
    return GameTexts::PlayerIdPrefix() + QuellinEngine::Random::Range(1000000, 9999999);
}
} // namespace Game

SCRIPT_REFLECT(Game::RandomUtility, "Game", SCRIPT_METHOD(Random01), SCRIPT_METHOD(RandomPointInCircleXZ));
SCRIPT_REFLECT(Game::VectorUtility, "Game", SCRIPT_METHOD(ToXZ), SCRIPT_METHOD(ParseVector3));
SCRIPT_REFLECT(Game::TextBytesUtility, "Game", SCRIPT_METHOD(TextToCharBytes), SCRIPT_METHOD(CharBytesToText));
SCRIPT_REFLECT(Game::PlayerIdentity, "Game", SCRIPT_METHOD(GeneratePlayerId));
