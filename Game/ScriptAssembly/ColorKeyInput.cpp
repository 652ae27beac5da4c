#include "Game/ScriptAssembly/ColorKeyInput.h"

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include <cmath>
#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/IO.h"
#include "scriptrt/Reflect.h"
#include "Kits/Packages/ScriptLanguage/Dynamic.h"
#include "ScriptAPI/Renderer.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/Streams.h"

SCRIPT_REFLECT(Game::ScriptAssembly::ColorKeyInput, "Game.ScriptAssembly", SCRIPT_FIELD(image), SCRIPT_FIELD(enabled),
               SCRIPT_METHOD(ColorToKey), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void ColorKeyInput::ctor()
{
    image = ImageInput::New();
}

float ColorKeyInput::ColorToKey(Color c)
{
    if (c == Color(1, 1, 1, 1))
        return 0.0f;
    return -255.0f * c.r - 255.0f * c.g - c.b;
}
} // namespace Game::ScriptAssembly
