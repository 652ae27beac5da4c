#pragma once
// IWWWStream: a download as a stream of bytes for a reader that consumes it while it arrives
// (the audio module's download clips). The reader locks the stream around each look at its data:
// the bytes received so far stay in place while it is locked.
//
//     stream->LockPartialData();
//     const uint8_t* bytes = stream->GetPartialData();  // GetPartialSize() bytes are valid
//     stream->UnlockPartialData();
//
// Any thread; each implementation guards itself.

#include <cstdint>

class IWWWStream
{
public:
    virtual ~IWWWStream() {}
    virtual bool IsDone() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual uint64_t GetPartialSize() = 0;
    virtual float GetProgress() = 0;
    // The whole length as announced (0 while unknown), and the locks around a look at the data.
    virtual uint64_t GetExpectedLength() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
};
