#pragma once
// TileFileName: file paths and object names of numbered tiles. The pattern holds up to three
// placeholders, "{x}", "{y}" and "{n}", each replaced by its number padded to `digits` digits.
//
//     names->pattern = "{x}_{y}"_s; names->digits = 3;
//     names->GetPath(4, 12, 0);   // directory/tile004_012.raw with start numbers (0, 0, 1)
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TileFileName : public System::Object
{
    SCRIPT_CLASS(TileFileName, System::Object);

public:
    Text path;
    Text directory;
    int32_t digits = 1;
    Text pattern;
    Text baseName;
    Text objectName;
    Text plainName;
    Text extension;
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t startZ = 1;
    int32_t firstIndex = 1;
    int32_t indexStep = 1;
    int32_t lastIndex = -1;
    Text example;

    void ctor();
    static constexpr const char* kFirstPlaceholder = "{x}";
    static constexpr const char* kSecondPlaceholder = "{y}";
    static constexpr const char* kThirdPlaceholder = "{n}";

    void UpdateExample();
    // Splits `path` into directory, base name (without the numbering of the start numbers) and
    // extension; false, changing nothing, for an empty path.
    bool SetPath();
    void UpdateBaseName();
    Text GetPath(int32_t x, int32_t y, int32_t z);
    Text GetName(int32_t x, int32_t y, int32_t z);
    // The pattern with its placeholders replaced by the three numbers.
    Text Numbering(int32_t a, int32_t b, int32_t c);
};
} // namespace Game::ScriptAssembly
