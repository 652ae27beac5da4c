#include "Game/ScriptAssembly/ByteBuffer.h"

#include "scriptrt/Reflect.h"
#include "scriptrt/Streams.h"

SCRIPT_REFLECT(Game::ScriptAssembly::ByteBuffer, "Game.ScriptAssembly", SCRIPT_FIELD(stream), SCRIPT_FIELD(writer),
               SCRIPT_METHOD(WriteByte), SCRIPT_METHOD(GetBytes));

namespace Game::ScriptAssembly
{
void ByteBuffer::ctor()
{
    stream = System::IO::MemoryStream::New();
    writer = System::IO::BinaryWriter::New(Ref<System::IO::Stream>(stream));
}

void ByteBuffer::WriteByte(uint8_t value)
{
    writer->Write(value);
}

Ref<Array<uint8_t>> ByteBuffer::GetBytes()
{
    const int32_t n = int32_t(stream->get_Length());
    Ref<Array<uint8_t>> bytes = Array<uint8_t>::New(n);
    stream->set_Position(0);
    stream->Read(bytes, 0, n);
    return bytes;
}
} // namespace Game::ScriptAssembly
