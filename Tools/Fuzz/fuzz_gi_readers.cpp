// libFuzzer target: the GI data-file readers. Arbitrary bytes are stored as one file of a kind
// and read through the buffered file stream by that kind's reader (the kit's deserialisers, the
// RGB texture, the label image and the probe positions); an object is accepted or refused
// (null), nothing is read outside the file and no allocation exceeds what the file can hold.
//
// Input: one byte choosing the kind (low 3 bits) and whether the kind's magic and version are
// put in front (bit 3, so the fuzzer reaches the blocks at once), then the file's bytes.

#include <cstdint>
#include <cstring>
#include <vector>

#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/Geo.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileSystem/MemoryFileSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GI/GIDataStore.h"

namespace
{
bool Silent(LogType, const char*, va_list)
{
    return false;
}
void Quiet(Geo::MessageType, const char*)
{
}

struct Setup
{
    MemoryFileSystem memory{"fuzzgi:/"};
    Setup()
    {
        CreateFileSystem();
        GetFileSystem()->MountHandler(&memory);
        SetPrintfRedirect(&Silent);
        Geo::SetMessageHandler(&Quiet);
    }
};

const char* const kKinds[8] = {"iws", "vis", "rsc", "caw", "rgb", "ecm", "rpc", "pos"};
const uint32_t kVersions[8] = {
    Enlighten::kInputWorkspaceVersion,  0,
    Enlighten::kRadSystemCoreVersion,   Enlighten::kClusterAlbedoWorkspaceMaterialDataVersion,
    Geo::GeoRGBXTexture::kVersion,      0,
    Enlighten::kRadProbeSetCoreVersion, 0};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 1)
        return 0;
    const int kind = data[0] & 7;
    std::vector<uint8_t> file;
    if ((data[0] & 8) && kVersions[kind] != 0)
    {
        const uint32_t head[2] = {kind == 4 ? Geo::GeoRGBXTexture::kMagic : Enlighten::kObjectMagic, kVersions[kind]};
        file.insert(file.end(), reinterpret_cast<const uint8_t*>(head), reinterpret_cast<const uint8_t*>(head) + 8);
    }
    file.insert(file.end(), data + 1, data + size);

    Hash128 key;
    key.u64[0] = 0x0123456789abcdefull;
    const std::string path = std::string("fuzzgi:/GI/") + GetGIFileName(key, GetGIFileExtension(kKinds[kind]).c_str());
    {
        FileAccessor out;
        if (!out.Open(path.c_str(), FileOpenMode::Write))
            return 0;
        uint64_t written = 0;
        if (!file.empty())
            out.Write(file.size(), file.data(), &written);
    }

    const char* folder = "fuzzgi:/GI";
    switch (kind)
    {
        case 0:
        {
            Enlighten::InputWorkspace* o = nullptr;
            ReadGIInputWorkspace(folder, key, kGIReadQuiet, o);
            Enlighten::GetNumberOfClusters(o);
            Enlighten::FreeInputWorkspace(o);
            break;
        }
        case 1:
        {
            Enlighten::PrecomputedVisibilityData* o = nullptr;
            ReadGIVisibilityData(folder, key, kGIReadQuiet, o);
            Enlighten::FreeVisibilityData(o);
            break;
        }
        case 2:
        {
            Enlighten::RadSystemCore* o = nullptr;
            ReadGIRadSystemCore(folder, key, kGIReadQuiet, o);
            int32_t w = 0, h = 0;
            Enlighten::GetTextureSize(o, Enlighten::kTextureAlbedo, w, h);
            Enlighten::FreeRadSystemCore(o);
            break;
        }
        case 3:
        {
            Enlighten::ClusterAlbedoWorkspaceMaterialData* o = nullptr;
            ReadGIClusterAlbedo(folder, key, kGIReadQuiet, o);
            // Use what was read: the cluster map against an image of the size it announces.
            if (o != nullptr)
            {
                std::vector<uint8_t> workspace(Enlighten::CalcDynamicMaterialWorkspaceSize(o) + 16);
                Enlighten::DynamicMaterialWorkspace* dynamic =
                    Enlighten::CreateDynamicMaterialWorkspace(o, workspace.data());
                std::vector<uint8_t> lookup(Enlighten::CalcMaterialGuidsLookupWorkspaceSize(o));
                const Geo::GeoGuid any = Geo::GeoGuid::Invalid();
                Enlighten::InitialiseMaterialEmissiveAsDynamic(o, dynamic, lookup.data(), any, any, any);
            }
            Enlighten::FreeClusterAlbedoWorkspaceMaterialData(o);
            break;
        }
        case 4:
        {
            Geo::GeoRGBXTexture* o = nullptr;
            ReadGIRGBTexture(folder, key, kGIReadQuiet, o);
            if (o != nullptr)
                o->Release();
            break;
        }
        case 5:
        {
            GIImage* o = nullptr;
            ReadGILabelImage(folder, key, kGIReadQuiet, o);
            DestroyGIImage(o);
            break;
        }
        case 6:
        {
            Enlighten::RadProbeSetCore* o = nullptr;
            ReadGIRadProbeSetCore(folder, key, kGIReadQuiet, o);
            Enlighten::FreeRadProbeSetCore(o);
            break;
        }
        default:
        {
            ProbeSetPositions* o = nullptr;
            ReadGIProbeSetPositions(folder, key, kGIReadQuiet, o);
            DestroyProbeSetPositions(o);
            break;
        }
    }
    return 0;
}
