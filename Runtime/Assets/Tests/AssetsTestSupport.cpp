#include "Runtime/Assets/Tests/AssetsTestSupport.h"

#include "Runtime/Assets/Tests/AssetsTestClasses.h"
#include <cstring>

#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Tests/Support/EngineTestEnvironment.h"

RTTI TestTexture2D::s_TypeRecord = {nullptr, nullptr, "Texture2D", "", 28, 0, RTTI::kUndefinedRuntimeTypeIndex,
                                    0,       false,   false};
TypeRegistrationRecord TestTexture2D::GetTypeRegistrationRecord()
{
    return MakeTypeRegistrationRecord<TestTexture2D, false>(28, "", nullptr, nullptr, nullptr, "Texture2D");
}

GoldenBytes& GoldenBytes::Scalar(const void* value, size_t size)
{
    uint8_t raw[8];
    std::memcpy(raw, value, size);
    for (size_t i = 0; i < size; ++i)
        bytes.push_back(m_BigEndian ? raw[size - 1 - i] : raw[i]);
    return *this;
}

GoldenBytes& GoldenBytes::Align()
{
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return *this;
}

GoldenBytes& GoldenBytes::Str(const std::string& text)
{
    I32(static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return Align();
}

std::vector<uint8_t> WriteBytes(Object& object)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    WriteObjectToMemory(object, buffer, 0);
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

namespace
{
template<bool kSwap>
bool ReadBinary(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer<kSwap> transfer;
    transfer.SetupRead(source, 0, bytes.size(), 0, object.GetMemoryLabel());
    object.VirtualRedirectTransfer(transfer);
    const bool outOfBounds = transfer.GetCachedReader().IsOutOfBounds();
    return !outOfBounds && transfer.End() == bytes.size();
}
} // namespace

bool ReadBytes(Object& object, const std::vector<uint8_t>& bytes, bool swapped)
{
    return swapped ? ReadBinary<true>(object, bytes) : ReadBinary<false>(object, bytes);
}

TypeTree TreeOf(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    return tree;
}

bool ReadThroughTree(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes, bool swapped)
{
    return ReadObjectWithTypeTree(object, tree, bytes.data(), bytes.size(),
                                  swapped ? static_cast<uint32_t>(kSwapEndianess) : 0u);
}

void RemapReferences(Object& object)
{
    ReferenceRemapTransfer transfer(0, true);
    object.VirtualRedirectTransfer(transfer);
}

long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i)
        if (a[i] != b[i])
            return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(common);
}

namespace
{
void RegisterAssetsTestClasses()
{
    TypeManager::Get().RegisterType(TestTexture2D::GetTypeRegistrationRecord());
}

// The build's classes, files and the persistent manager; scripts and preferences are not needed
// (the settings reach them through hooks the tests install).
EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.classRegistrations = {&RegisterAssetsTestClasses, &RegisterLoadingTestClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace
