#pragma once
// Small value utilities beside the reflection helpers: random draws, ground-plane vectors, a
// vector text parser, raw UTF-16 bytes of a text, and the local player's identifier.
//
//     Vector3 drop = RandomUtility::RandomPointInCircleXZ(5.0f);   // on the ground, within 5
//     Vector3 p = VectorUtility::ParseVector3("1.5,0,-2"_s);        // FormatException on a bad part
//     Ref<String> id = PlayerIdentity::GeneratePlayerId();          // "Captain" + 7 digits
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class RandomUtility : public System::Object
{
    SCRIPT_CLASS(RandomUtility, System::Object);

public:
    // The engine's float draw from 0 to 1, both ends included.
    static float Random01();
    // A point inside the circle of `radius` around the origin, on the ground: (x, 0, y).
    static QuellinEngine::Vector3 RandomPointInCircleXZ(float radius);
};

class VectorUtility : public System::Object
{
    SCRIPT_CLASS(VectorUtility, System::Object);

public:
    static QuellinEngine::Vector3 ToXZ(QuellinEngine::Vector2 v) { return {v.x, 0.0f, v.y}; }
    // Three comma-separated numbers; another count of parts logs an error and gives (0, 0, 0); a
    // part that is not a number raises FormatException.
    static QuellinEngine::Vector3 ParseVector3(Ref<System::String> text);
};

class TextBytesUtility : public System::Object
{
    SCRIPT_CLASS(TextBytesUtility, System::Object);

public:
    // The text's UTF-16 code units as raw memory: two bytes per character, little-endian.
    static Ref<scriptrt::Array<uint8_t>> TextToCharBytes(Ref<System::String> text);
    // The reverse; an odd number of bytes raises ArgumentException.
    static Ref<System::String> CharBytesToText(Ref<scriptrt::Array<uint8_t>> bytes);
};

class PlayerIdentity : public System::Object
{
    SCRIPT_CLASS(PlayerIdentity, System::Object);

public:
    // The identifier prefix followed by Random.Range(1000000, 9999999): 1000000 … 9999998.
    static Ref<System::String> GeneratePlayerId();
};
} // namespace Game
