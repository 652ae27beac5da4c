#include "Game/Foundation/SmallUtilities.h"

#include "Game/Foundation/GameTexts.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Guid.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/SystemBasics.h"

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
    auto chars = text->ToCharArray();
    auto bytes = scriptrt::Array<uint8_t>::New(int64_t(chars->get_Length()) * 2);
    System::Buffer::BlockCopy(chars, 0, bytes, 0, int32_t(bytes->get_Length()));
    return bytes;
}

Ref<System::String> TextBytesUtility::CharBytesToText(Ref<scriptrt::Array<uint8_t>> bytes)
{
    // The character array holds count / 2 units: an odd count does not fit, and the copy refuses it.
    auto chars = scriptrt::Array<char16_t>::New(bytes->get_LongLength() / 2);
    System::Buffer::BlockCopy(bytes, 0, chars, 0, int32_t(bytes->get_LongLength()));
    return System::String::New(chars);
}

Ref<System::String> PlayerIdentity::GeneratePlayerId()
{
    // From the system's randomness, not the game's generator: a seeded run (-BattleSeed) replays
    // that generator, and two devices seeded alike would take one identity.
    const uint32_t draw = static_cast<uint32_t>(System::Guid::NewGuid().GetHashCode());
    return GameTexts::PlayerIdPrefix() + int32_t(1000000 + draw % 8999999);
}
} // namespace Game

SCRIPT_REFLECT(Game::RandomUtility, "Game", SCRIPT_METHOD(Random01), SCRIPT_METHOD(RandomPointInCircleXZ));
SCRIPT_REFLECT(Game::VectorUtility, "Game", SCRIPT_METHOD(ToXZ), SCRIPT_METHOD(ParseVector3));
SCRIPT_REFLECT(Game::TextBytesUtility, "Game", SCRIPT_METHOD(TextToCharBytes), SCRIPT_METHOD(CharBytesToText));
SCRIPT_REFLECT(Game::PlayerIdentity, "Game", SCRIPT_METHOD(GeneratePlayerId));
