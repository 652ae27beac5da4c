#include "Game/ScriptAssembly/TileFileName.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::TileFileName, "Game.ScriptAssembly", SCRIPT_FIELD(path), SCRIPT_FIELD(directory),
               SCRIPT_FIELD(digits), SCRIPT_FIELD(pattern), SCRIPT_FIELD(baseName), SCRIPT_FIELD(objectName),
               SCRIPT_FIELD(plainName), SCRIPT_FIELD(extension), SCRIPT_FIELD(startX), SCRIPT_FIELD(startY),
               SCRIPT_FIELD(startZ), SCRIPT_FIELD(firstIndex), SCRIPT_FIELD(indexStep), SCRIPT_FIELD(lastIndex),
               SCRIPT_FIELD(example), SCRIPT_METHOD(UpdateExample), SCRIPT_METHOD(SetPath),
               SCRIPT_METHOD(UpdateBaseName), SCRIPT_METHOD(GetPath), SCRIPT_METHOD(GetName), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void TileFileName::ctor()
{
    path = System::String::Empty();
    directory = System::String::Empty();
    pattern = System::String::FromUTF8(kThirdPlaceholder);
    baseName = "tile"_s;
    extension = ".raw"_s;
    example = "1"_s;
}

namespace
{
// The custom numeric format of `digits` zeros: at least that many digits, a sign before them.
Text Padded(int32_t value, int32_t digits)
{
    std::string text = std::to_string(value < 0 ? -int64_t(value) : int64_t(value));
    if (int32_t(text.size()) < digits)
        text.insert(0, size_t(digits) - text.size(), '0');
    if (value < 0)
        text.insert(0, 1, '-');
    return System::String::FromUTF8(text);
}

Text Replaced(Text text, const char* placeholder, Text value)
{
    return text->Replace(System::String::FromUTF8(placeholder), value);
}
} // namespace

Text TileFileName::Numbering(int32_t a, int32_t b, int32_t c)
{
    Text n = Replaced(pattern, kFirstPlaceholder, Padded(a, digits));
    n = Replaced(n, kSecondPlaceholder, Padded(b, digits));
    return Replaced(n, kThirdPlaceholder, Padded(c, digits));
}

void TileFileName::UpdateExample()
{
    if (digits <= 0)
        digits = 1;
    example = Numbering(startX, startY, startZ);
}

bool TileFileName::SetPath()
{
    Text numbering = Numbering(startX, startY, startZ);
    if (path->get_Length() == 0)
        return false;
    directory = System::IO::Path::GetDirectoryName(path);
    baseName = System::IO::Path::GetFileNameWithoutExtension(path);
    if (numbering->get_Length() != 0)
        baseName = baseName->Replace(numbering, System::String::Empty());
    extension = System::IO::Path::GetExtension(path);
    return true;
}

void TileFileName::UpdateBaseName()
{
    Text numbering = Numbering(startX, startY, startZ);
    plainName = objectName;
    if (numbering->get_Length() != 0)
        plainName = plainName->Replace(numbering, System::String::Empty());
}

Text TileFileName::GetPath(int32_t x, int32_t y, int32_t z)
{
    return System::String::Concat(System::String::Concat(directory, "/"_s, baseName),
                                  Numbering(x + startX, y + startY, z + startZ), extension);
}

Text TileFileName::GetName(int32_t x, int32_t y, int32_t z)
{
    return System::String::Concat(plainName, Numbering(x + startX, y + startY, z + startZ));
}
} // namespace Game::ScriptAssembly
