#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

#include <cstring>

namespace
{
thread_local CommandStreamBuffer* t_ReaderStream = nullptr;

void WriterWaits(bool blocking)
{
    if (blocking && t_GfxStreamWriterOfThisThread != nullptr)
        t_GfxStreamWriterOfThisThread->WriteSubmitData();
}

void ReaderWaits(bool blocking)
{
    if (blocking && t_ReaderStream != nullptr)
        t_ReaderStream->ReadReleaseData();
}
} // namespace

void InstallGfxStreamWaitHooks(CommandStreamBuffer& stream)
{
    stream.SetWriterWaitHook(&WriterWaits);
    stream.SetReaderWaitHook(&ReaderWaits);
}

void SetGfxStreamReaderOfThisThread(CommandStreamBuffer* stream)
{
    t_ReaderStream = stream;
}

GfxPayloadForm ChooseGfxPayloadForm(const CommandStreamBuffer& stream, uint64_t size, bool byPointer, bool forceInline)
{
    if (byPointer)
        return kGfxPayloadByPointer;
    // Only a ring needs chunks: a growable stream takes any size at once.
    if (forceInline || stream.GetMode() != CommandStreamBuffer::kModeRing || size <= stream.GetMaxDirectWriteSize())
        return kGfxPayloadInline;
    return kGfxPayloadStreamed;
}

void WriteGfxPayload(CommandStreamBuffer& stream, const void* data, uint32_t size, bool byPointer, bool forceInline)
{
    switch (ChooseGfxPayloadForm(stream, size, byPointer, forceInline))
    {
        case kGfxPayloadByPointer:
            stream.WriteValueType<const void*>(data, 8);
            stream.WriteSubmitData();
            return;
        case kGfxPayloadStreamed: stream.WriteStreamingData(data, size, 4, kGfxStreamChunkSize); return;
        case kGfxPayloadInline:
        {
            // Published first, so that the reader can release what precedes the payload and the
            // ring has room for up to half its size.
            stream.WriteSubmitData();
            void* target = stream.GetWriteDataPointer(size, 4);
            if (size > 0)
                std::memcpy(target, data, size);
            stream.WriteSubmitData();
            return;
        }
    }
}

const void* ReadGfxPayload(CommandStreamBuffer& stream, uint32_t size, bool byPointer, bool forceInline,
                           std::vector<uint8_t>& scratch)
{
    switch (ChooseGfxPayloadForm(stream, size, byPointer, forceInline))
    {
        case kGfxPayloadByPointer:
        {
            const void* data = stream.ReadValueType<const void*>(8);
            stream.ReadReleaseData();
            return data;
        }
        case kGfxPayloadStreamed:
            scratch.resize(size);
            stream.ReadStreamingData(scratch.data(), size, 4, kGfxStreamChunkSize);
            return scratch.data();
        case kGfxPayloadInline:
            if (stream.GetMode() == CommandStreamBuffer::kModeRing)
                stream.ReadReleaseData();
            return stream.GetReadDataPointer(size, 4);
    }
    return nullptr;
}

uint32_t GfxNameSize(const char* name)
{
    return static_cast<uint32_t>((name != nullptr ? std::strlen(name) : 0) + 1);
}

void WriteGfxNameData(CommandStreamBuffer& stream, const char* name, uint32_t size)
{
    char* target = static_cast<char*>(stream.GetWriteDataPointer(size, 4));
    if (size > 1)
        std::memcpy(target, name, size - 1);
    target[size - 1] = '\0';
}

const char* ReadGfxNameData(CommandStreamBuffer& stream, uint32_t size)
{
    return static_cast<const char*>(stream.GetReadDataPointer(size, 4));
}
