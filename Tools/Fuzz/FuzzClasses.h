#pragma once
// What the fuzz targets of the serialized-file and type-tree readers share with their seed
// generator (make_fuzz_corpus): the classes they read into and the engine start-up, so that the
// seeds are laid out exactly as the targets read them.
//
//     StartFuzzedReaders();                               // once per process
//     const RTTI* type = FuzzReadType(classID);           // the class an object of the file is read into
//     Object* o = Object::Produce(TypeOf<FuzzNamedObject>(), 0, kMemBaseObject, kCreateObjectDefault);
//     FuzzRecord record;  transfer.Transfer(record, "Base");

#include <initializer_list>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamingInfo.h"

// A concrete named object (class 360): its name is read from the data.
class FuzzNamedObject : public NamedObject
{
    QUELLIN_OBJECT_CLASS(FuzzNamedObject, NamedObject)
public:
    FuzzNamedObject(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// One field of each form the type-tree read handles.
struct FuzzRecord
{
    static const char* GetTypeString() { return "Target"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    int32_t m_Int = 0;
    int16_t m_Short = 0;
    EngineString m_Name;
    std::vector<EngineString> m_Names;
    std::map<EngineString, int32_t> m_Table;
    dynamic_array<Vector3f> m_Points;
    std::vector<float> m_Values;
    StreamingInfo m_Stream;
    dynamic_array<uint8_t> m_Blob;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TRANSFER(m_Int);
        TRANSFER(m_Short);
        transfer.Align();
        TRANSFER(m_Name);
        TRANSFER(m_Names);
        TRANSFER(m_Table);
        TRANSFER(m_Points);
        TRANSFER(m_Values);
        transfer.TransferStreamingInfo(m_Stream, "m_Stream");
        uint32_t size = 0;
        if constexpr (TransferFunction::IsReading())
        {
            transfer.TransferTypelessData(size, "m_Blob");
            m_Blob.resize_initialized(size, 0);
        }
        else
        {
            size = static_cast<uint32_t>(m_Blob.size());
            transfer.TransferTypelessData(size, "m_Blob");
        }
        transfer.TransferTypelessDataBytes(size, m_Blob.data());
    }
};

// The engine as the player starts it for reading (memory manager, object model, the built-in
// conversions, an old name of FuzzRecord's "m_Name", the settings managers, the asset-bundle
// record and the loading records), with log output silenced and incompatible build settings recorded, not ending the
// process. Runs once.
// `extraClasses`: classes the seed generator also writes (its first call decides them).
void StartFuzzedReaders(std::initializer_list<EngineClassRegistrationFunction*> extraClasses = {});

// The class a stored object of `classID` is read into: the settings managers, the asset-bundle
// record and the loading records (PreloadData, ResourceManager) as themselves, anything else as a
// FuzzNamedObject.
const RTTI* FuzzReadType(int32_t classID);
// An object of that class.
Object* ProduceFuzzedObject(int32_t classID);
// What loading runs after a read (consistency check and awake), for the classes that have them.
void FinishFuzzedRead(Object& object);
