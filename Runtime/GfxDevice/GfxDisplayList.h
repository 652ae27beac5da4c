#pragma once
// GfxDisplayList: device calls recorded once and played again by calling the list, with the
// values of a property sheet at the time of the call. A device that records makes them (the
// threaded device client's ThreadedDisplayList); whoever holds one needs only this interface.
//
//     GfxDisplayList* list = ...;     // one reference, from the device's recording
//     list->Call(&sheet);             // plays the calls with sheet's values of now
//     list->Release();

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"

class ShaderPropertySheet;

class GfxDisplayList : public ThreadSharedObject
{
public:
    virtual void Call(const ShaderPropertySheet* properties) = 0;
    // Lists are allocated with memory label GfxDevice; each holder releases once.
    void Release() { ThreadSharedObject::Release(kMemGfxDevice); }

protected:
    ~GfxDisplayList() override = default;
};
