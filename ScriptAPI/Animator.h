#pragma once
// QuellinEngine.Animator: the component that plays an animator controller. Here only what the
// state machine behaviours' signatures and the state tests need: the class itself and the name
// hash (the CRC-32 of the name's UTF-8 bytes; 0 for null or empty). Its parameters, layers and
// states belong to the Animator component's own API.
#include <cstdint>

#include "ScriptAPI/Behaviour.h"

namespace QuellinEngine
{
class Animator : public Behaviour
{
    SCRIPT_CLASS(Animator, Behaviour);

public:
    static int32_t StringToHash(Ref<System::String> name);
};
} // namespace QuellinEngine
