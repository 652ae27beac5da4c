#include "Runtime/BaseClasses/NamedObject.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/Strings/CommonString.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(NamedObject, 130, "")

NamedObject::NamedObject(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode)
{
}

NamedObject::~NamedObject()
{
}

void NamedObject::SetName(const char* name)
{
    if (std::strcmp(m_Name.c_str(), name ? name : "") == 0)
        return;
    AssignName(name, GetMemoryLabel());
}

void NamedObject::AssignName(const char* name, MemLabelIdentifier label)
{
    m_Name.Assign(name, label);
    m_NameLength = std::strlen(m_Name.c_str());
}

namespace
{
// The longest name of the common-string block: a longer text is never shared from it.
size_t LongestCommonName()
{
    static const size_t longest = [] {
        size_t result = 0;
        const char* buffer = CommonString::GetBuffer();
        for (const char* name = buffer; name < buffer + CommonString::kBufferSize; name += std::strlen(name) + 1)
            result = std::max(result, std::strlen(name));
        return result;
    }();
    return longest;
}
}

template<bool kSwap>
void NamedObject::ReadName(BinaryReadTransfer<kSwap>& transfer)
{
    // The stored form of a string: its length, its characters, then padding to 4 bytes.
    const int32_t length = transfer.ReadArrayCount(1);
    // Objects are often read again with names of the same length (reloads, many objects of one
    // kind read into one): the characters then go straight into the name this object alone
    // holds, which keeps its allocation, size and label, instead of a copy made and freed twice.
    if (static_cast<size_t>(length) == m_NameLength && m_NameLength > LongestCommonName() &&
        m_Name.GetReferenceCount() == 1 && m_Name.GetMemoryLabel() == kMemString)
    {
        char* text = const_cast<char*>(m_Name.c_str());
        transfer.ReadDirect(text, static_cast<size_t>(length));
        transfer.Align();
        // A zero among the characters (or zeros from a failed read) shortens the name: it is
        // then stored at its own length, as any other name is.
        if (std::memchr(text, 0, m_NameLength) != nullptr)
            AssignName(text, kMemString);
        return;
    }
    EngineString name;
    name.resize(static_cast<size_t>(length));
    if (length > 0)
        transfer.ReadDirect(&name[0], static_cast<size_t>(length));
    transfer.Align();
    AssignName(name.c_str(), kMemString);
}

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return; // the name holds no references
    else if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer<false>> ||
                       std::is_same_v<TransferFunction, BinaryReadTransfer<true>>)
        ReadName(transfer);
    else if constexpr (TransferFunction::IsReading())
    {
        EngineString name;
        transfer.Transfer(name, "m_Name", kHideInEditorMask);
        if (transfer.DidReadLastProperty())
            AssignName(name.c_str(), kMemString);
    }
    else
    {
        EngineString name(m_Name.c_str());
        transfer.Transfer(name, "m_Name", kHideInEditorMask);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(NamedObject)
