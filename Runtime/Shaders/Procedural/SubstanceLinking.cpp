// Linking: every snapshot that reached the worker since the last pass shares one linker run, one
// block of linked data and one engine handle. Runs on the generation worker only.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Kits/ProceduralTextures/ProcTexGraph.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/Procedural/SubstanceSystem.h"

namespace
{
// The snapshot the linker's collision callback renames identifiers of (one pass at a time).
ProceduralMaterialData* s_CollisionSnapshot = nullptr;

bool IsSizeOrSeed(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

void LogWithMaterial(const char* text, int32_t materialID, uint32_t mode = kLogModeError)
{
    LogMessage(text, 0, __FILE__, __LINE__, mode, materialID);
}

void MarkBroken(ProceduralMaterialData& snapshot)
{
    snapshot.m_Flags |= kSubstanceBroken;
}

// Reads the input identifiers of a package whose inputs were stored without them.
bool DiscoverInputIdentifiers(SubstanceContext* context, ProceduralMaterialData& snapshot)
{
    const std::vector<uint8_t>& assembly = snapshot.m_PackageData->assembly;
    proctex::Package package;
    if (proctex::ReadAssembly(assembly.data(), assembly.size(), package) != kSubstanceSuccess)
        return false;
    SubstanceLinkerContext* lc = nullptr;
    SubstanceLinkerHandle* lh = nullptr;
    bool ok = SubstanceLinker::ContextInit(&lc, kSubstanceLinkerApiVersion, kSubstanceLinkerPlatform) == 0 &&
              SubstanceLinker::HandleInit(lc, &lh) == 0 &&
              substanceLinkerHandlePushAssemblyMemory(lh, assembly.data(), assembly.size()) == 0;
    for (const proctex::Graph& graph : package.graphs)
        for (const proctex::Output& output : graph.outputs)
            ok = ok && substanceLinkerHandleSelectOutputs(lh, kSubstanceSelectOutput, output.id) == 0;
    const void* linked = nullptr;
    size_t size = 0;
    ok = ok && substanceLinkerHandleLink(lh, &linked, &size) == 0;
    if (ok)
    {
        SubstanceHandle* handle = nullptr;
        if (substanceHandleInit(&handle, context, linked, size, nullptr) == 0)
        {
            for (SubstanceInput& input : snapshot.m_Inputs)
            {
                SubstanceInputDesc desc;
                if (SubstanceEngine::HandleOpD(handle, input.internalIndex, &desc) == 0)
                    input.internalIdentifier = desc.identifier;
            }
            SubstanceEngine::HandleRelease(handle);
        }
    }
    if (lh != nullptr)
        SubstanceLinker::HandleOpA(lh);
    if (lc != nullptr)
        SubstanceLinker::ContextRelease(lc);
    return ok;
}
} // namespace

void SubstanceSystem::OnLinkerUIDCollision(void*, uint32_t kind, uint32_t previousId, uint32_t newId)
{
    ProceduralMaterialData* snapshot = s_CollisionSnapshot;
    if (snapshot == nullptr)
        return;
    if (kind == 0)
    {
        for (SubstanceTextureOutput& output : snapshot->m_Outputs)
        {
            if (output.StoredID() == previousId)
                output.SetLinkedID(newId);
            if (output.AlphaStoredID() == previousId)
                output.SetAlphaLinkedID(newId);
        }
    }
    else if (kind == 1)
    {
        for (SubstanceInput& input : snapshot->m_Inputs)
            if (input.internalIdentifier == previousId)
            {
                input.linkedIdentifier = newId;
                break;
            }
    }
}

int32_t SubstanceSystem::ShuffleOutputs(SubstanceLinkerHandle* linker, ProceduralMaterialData& snapshot)
{
    for (SubstanceTextureOutput& output : snapshot.m_Outputs)
    {
        const uint32_t id = output.LinkedID();
        output.idBeforeFormatting = id;
        SubstanceLinkerChannel rgba[4];
        int32_t levels = 0;
        if (output.usageMode == 4)
        {
            levels = 1;
            rgba[0] = {id, 0, 0.0f, 1.0f};
            rgba[1] = {id, 1, 1.0f, 0.0f};
            rgba[2] = {id, 2, 0.0f, 1.0f};
            rgba[3] = {id, 3, 0.0f, 1.0f};
        }
        else if (output.usageMode == 3)
        {
            levels = 1;
            rgba[0] = rgba[1] = rgba[2] = {id, 1, 1.0f, 0.0f};
            rgba[3] = {id, 0, 0.0f, 1.0f};
        }
        else
        {
            rgba[0] = {id, 0, 0.0f, 1.0f};
            rgba[1] = {id, 1, 0.0f, 1.0f};
            rgba[2] = {id, 2, 0.0f, 1.0f};
            // Without an alpha source the output keeps its own alpha: reading its red channel as
            // alpha (the grayscale default) would make opaque outputs translucent.
            const bool hasSource = output.alphaSource != 0 && output.AlphaLinkedID() != 0;
            const uint32_t source = hasSource ? output.AlphaLinkedID() : id;
            rgba[3] = {source, hasSource && output.alphaSourceIsGrayscale ? 0 : 3, 0.0f, 1.0f};
            if (output.alphaSourceIsInverted)
            {
                levels = 1;
                rgba[3].low = 1.0f;
                rgba[3].high = 0.0f;
            }
        }
        SubstanceLinkerChannel channels[4];
        if (output.engineFormat == 5)
        {
            channels[0] = rgba[3];
            channels[1] = rgba[0];
            channels[2] = rgba[1];
            channels[3] = rgba[2];
        }
        else
            std::memcpy(channels, rgba, sizeof(channels));
        int32_t kitFormat = kSubstanceFormatRGBA8;
        switch (output.engineFormat)
        {
            case 10: kitFormat = kSubstanceFormatDXT1; break;
            case 12: kitFormat = kSubstanceFormatDXT5; break;
            case 32:
            case 33: kitFormat = kSubstanceFormatPVRTC4; break;
            case 34: kitFormat = kSubstanceFormatUnsupported11; break;
            default: break;
        }
        uint32_t created = 0;
        const int32_t r = SubstanceLinker::HandleCreateOutput(
            linker, kitFormat, output.mipmaps, kSubstanceCreateOutputChannels, channels, levels, &created);
        if (r != 0)
            return r;
        output.SetLinkedID(created);
        if (output.alphaSource != 0)
            for (SubstanceInput& input : snapshot.m_Inputs)
                if (input.alteredTexturesUID.count(output.AlphaStoredID()) != 0)
                    input.alteredTexturesUID.insert(output.StoredID());
    }
    return 0;
}

void SubstanceSystem::PackSubstances(std::vector<ProceduralMaterialData*>& batch)
{
    if (batch.empty())
        return;
    SubstanceLinkerContext* lc = nullptr;
    SubstanceLinkerHandle* lh = nullptr;
    if (SubstanceLinker::ContextInit(&lc, kSubstanceLinkerApiVersion, kSubstanceLinkerPlatform) != 0 ||
        SubstanceLinker::ContextSetCallback(lc, kSubstanceLinkerCallbackCollision,
                                            reinterpret_cast<void*>(&OnLinkerUIDCollision)) != 0 ||
        SubstanceLinker::HandleInit(lc, &lh) != 0)
    {
        LogErrorMessage("Failed to initialize substance linker");
        for (ProceduralMaterialData* snapshot : batch)
            MarkBroken(*snapshot);
        if (lc != nullptr)
            SubstanceLinker::ContextRelease(lc);
        return;
    }
    auto finish = [&] {
        for (ProceduralMaterialData* snapshot : batch)
            if (snapshot->m_PackageData != nullptr)
            {
                snapshot->m_PackageData->pushed = false;
                snapshot->m_PackageData->pushedNames.clear();
            }
        s_CollisionSnapshot = nullptr;
        if (lh != nullptr)
            SubstanceLinker::HandleOpA(lh);
        lh = nullptr;
        if (lc != nullptr)
            SubstanceLinker::ContextRelease(lc);
        lc = nullptr;
    };

    std::vector<ProceduralMaterialData*> packed;
    char text[256];
    for (ProceduralMaterialData* snapshot : batch)
    {
        ProceduralMaterialData& s = *snapshot;
        if ((s.m_Flags & kSubstanceBroken) || s.m_LoadingBehavior == kSubstanceLoadBakeAndDiscard)
            continue;
        if (s.m_PackageData == nullptr || s.m_PackageData->assembly.empty())
        {
            LogWithMaterial("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", s.m_MaterialID);
            MarkBroken(s);
            continue;
        }
        s_CollisionSnapshot = snapshot;
        for (SubstanceTextureOutput& output : s.m_Outputs)
            output.SetLinkedID(output.StoredID());
        if (!s.m_Inputs.empty() && s.m_Inputs[0].internalIdentifier == 0)
        {
            if (!DiscoverInputIdentifiers(m_Context, s))
            {
                LogWithMaterial("Failed to initialize substance linker", s.m_MaterialID);
                MarkBroken(s);
                continue;
            }
        }
        for (SubstanceInput& input : s.m_Inputs)
            input.linkedIdentifier = input.internalIdentifier;
        for (SubstanceTextureOutput& output : s.m_Outputs)
            output.SetAlphaLinkedID(output.AlphaStoredID());
        SubstancePackageData& package = *s.m_PackageData;
        if (!package.pushed || package.pushedNames.count(s.m_PrototypeName) != 0)
        {
            if (substanceLinkerHandlePushAssemblyMemory(lh, package.assembly.data(), package.assembly.size()) != 0)
            {
                LogWithMaterial("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", s.m_MaterialID);
                MarkBroken(s);
                continue;
            }
        }
        package.pushed = true;
        package.pushedNames.insert(s.m_PrototypeName);
        const int32_t r = ShuffleOutputs(lh, s);
        if (r != 0)
        {
            std::snprintf(text, sizeof(text), "Failed to pack substance (ShuffleOutputs, %d)", r);
            LogWithMaterial(text, s.m_MaterialID);
            MarkBroken(s);
            continue;
        }
        if (s.m_Flags & kSubstanceFixedSizeAndSeed)
            for (SubstanceInput& input : s.m_Inputs)
            {
                if (!IsSizeOrSeed(input.name))
                    continue;
                const int32_t value[4] = {int32_t(input.value.scalar[0]), int32_t(input.value.scalar[1]),
                                          int32_t(input.value.scalar[2]), int32_t(input.value.scalar[3])};
                if (SubstanceLinker::HandleOpD(lh, input.linkedIdentifier, value) != 0)
                    break;
            }
        packed.push_back(snapshot);
    }
    s_CollisionSnapshot = nullptr;

    if (!packed.empty())
    {
        if (substanceLinkerHandleSelectOutputs(lh, kSubstanceSelectReset, 0) != 0)
        {
            LogErrorMessage("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
            for (ProceduralMaterialData* snapshot : packed)
                MarkBroken(*snapshot);
            finish();
            return;
        }
        for (size_t i = packed.size(); i-- > 0;)
        {
            ProceduralMaterialData& s = *packed[i];
            for (const SubstanceTextureOutput& output : s.m_Outputs)
            {
                // The formatted output is the one the textures are computed from.
                const int32_t r = substanceLinkerHandleSelectOutputs(lh, kSubstanceSelectOutput, output.LinkedID());
                if (r != 0)
                {
                    std::snprintf(text, sizeof(text), "Failed to pack substance (Substance_Linker_Select_Select, %d)",
                                  r);
                    LogWithMaterial(text, s.m_MaterialID);
                    MarkBroken(s);
                    packed.erase(packed.begin() + long(i));
                    break;
                }
            }
        }
    }
    if (packed.empty())
    {
        finish();
        return;
    }
    LinkedSubstanceData* linked = LinkedSubstanceData::Create();
    if (linked == nullptr)
    {
        LogErrorMessage("Could not allocate memory for Substance data (PackSubstances)");
        for (ProceduralMaterialData* snapshot : packed)
            MarkBroken(*snapshot);
        finish();
        return;
    }
    ProceduralMaterialData& first = *packed[0];
    const bool keepInPackage = packed.size() == 1 && (first.m_Flags & kSubstanceKeepLinkedData);
    const SubstancePackageData::LinkedBlock* stored =
        keepInPackage ? first.m_PackageData->FindLinked(first.m_PrototypeName) : nullptr;
    const void* data = nullptr;
    size_t size = 0;
    if (stored != nullptr)
    {
        data = stored->data;
        size = stored->size;
    }
    else if (substanceLinkerHandleLink(lh, &data, &size) != 0)
    {
        LogWithMaterial("Failed to pack substances (substanceLinkerHandleLink)", first.m_MaterialID);
        for (ProceduralMaterialData* snapshot : packed)
            MarkBroken(*snapshot);
        linked->Release();
        finish();
        return;
    }
    if (keepInPackage)
    {
        if (stored == nullptr && first.m_PackageData->StoreLinked(first.m_PrototypeName, data, size))
            stored = first.m_PackageData->FindLinked(first.m_PrototypeName);
        else if (stored == nullptr)
        {
            std::snprintf(text, sizeof(text), "Failed to save SBSBIN data for material %s",
                          first.m_PrototypeName.c_str());
            LogWarningMessage(text);
        }
    }
    if (stored != nullptr)
    {
        linked->m_LinkedData = stored->data;
        linked->m_LinkedSize = stored->size;
        linked->m_OwnedByPackage = true;
    }
    else
    {
        linked->m_LinkedData = LabeledMalloc(size, 32, kMemSubstance, 0, __FILE__, __LINE__);
        if (linked->m_LinkedData == nullptr)
        {
            LogErrorMessage("Could not allocate memory for Substance linked data");
            for (size_t i = packed.size(); i-- > 0;)
                MarkBroken(*packed[i]);
            linked->Release();
            finish();
            return;
        }
        std::memcpy(linked->m_LinkedData, data, size);
        linked->m_LinkedSize = size;
    }
    finish();

    if (substanceHandleInit(&linked->m_Handle, m_Context, linked->m_LinkedData, linked->m_LinkedSize, nullptr) != 0)
    {
        linked->m_Handle = nullptr;
        LogWithMaterial("Failed to pack substances (substanceHandleInit)", first.m_MaterialID);
        for (ProceduralMaterialData* snapshot : packed)
            MarkBroken(*snapshot);
        linked->Release();
        return;
    }
    for (ProceduralMaterialData* snapshot : packed)
    {
        ProceduralMaterialData& s = *snapshot;
        bool missing = false;
        for (SubstanceInput& input : s.m_Inputs)
        {
            int64_t index = -1;
            for (uint32_t i = 0;; ++i)
            {
                SubstanceInputDesc desc;
                if (SubstanceEngine::HandleOpD(linked->m_Handle, i, &desc) != 0)
                    break;
                if (desc.identifier == input.linkedIdentifier)
                {
                    index = i;
                    break;
                }
            }
            input.internalIndex = uint32_t(index);
            if (index < 0 && !((s.m_Flags & kSubstanceFixedSizeAndSeed) && IsSizeOrSeed(input.name)))
                missing = true;
        }
        if (missing)
        {
            LogWithMaterial("Failed to pack substances (SubstanceInputDesc)", s.m_MaterialID);
            MarkBroken(s);
            continue;
        }
        // Package-owned linked data stays with the package; the record never frees it.
        s.SetLinked(linked);
    }
    linked->Release();
}

void SubstanceSystem::LinkQueued()
{
    std::vector<ProceduralMaterialData*> batch;
    batch.swap(m_ToLink);
    PackSubstances(batch);
    if (batch.empty())
        return;
    const bool playing = IsWorldPlaying();
    bool generate = false;
    LockMainList();
    for (ProceduralMaterialData* snapshot : batch)
    {
        const int32_t behavior = snapshot->m_LoadingBehavior;
        const bool lazy = behavior == kSubstanceLoadNothing || behavior == kSubstanceLoadDoNothingAndCache;
        SubstanceCommand command;
        command.pointer = snapshot;
        // A baked-and-discarded material is never linked: it only comes back.
        if ((snapshot->m_Flags & kSubstanceBroken) || behavior == kSubstanceLoadBakeAndDiscard ||
            (lazy && (snapshot->m_Flags & kSubstanceGenerationRequested) == 0 && playing))
            command.kind = kSubstanceCmdCopyBack;
        else
        {
            command.kind = kSubstanceCmdLinked;
            generate = generate || !lazy;
        }
        PostToMainThread(command, false);
    }
    if (generate)
    {
        SubstanceCommand requeue;
        requeue.kind = kSubstanceCmdRequeue;
        requeue.first = batch.back()->m_MaterialID;
        PostToMainThread(requeue, false);
    }
    UnlockMainList();
}
