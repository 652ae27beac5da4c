#pragma once
// ByteBuffer: bytes collected in memory and handed back as one array (GetBytes may be called any
// number of times; later writes append).
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"
#include "scriptrt/IO.h"
#include "scriptrt/Streams.h"

namespace Game::ScriptAssembly
{
class ByteBuffer : public System::Object
{
    SCRIPT_CLASS(ByteBuffer, System::Object);

public:
    Ref<System::IO::MemoryStream> stream;
    Ref<System::IO::BinaryWriter> writer;

    void ctor();
    void WriteByte(uint8_t value);
    Ref<Array<uint8_t>> GetBytes();
};
} // namespace Game::ScriptAssembly
