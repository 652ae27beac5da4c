#pragma once
// JpegBitCode: a Huffman or magnitude code of the JPEG encoder: `length` bits of `value`, most
// significant first. A value type, so the encoder's 65535-entry magnitude table is one array.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
struct JpegBitCode
{
    SCRIPT_STRUCT(JpegBitCode);

    int32_t length;
    int32_t value;
};
} // namespace Game::ScriptAssembly
