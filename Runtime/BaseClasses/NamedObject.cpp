#include "Runtime/BaseClasses/NamedObject.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

namespace
{
// The longest name of the common-string block: a longer text is never shared from it.
size_t LongestCommonName()
{
    static const size_t longest = [] {
        size_t result = 0;
        const char* buffer = CommonString::GetBuffer();
        const char* end = buffer + static_cast<size_t>(CommonString::kBufferSize);
        for (const char* name = buffer; name < end; name += std::strlen(name) + 1)
            result = std::max(result, std::strlen(name));
        return result;
    }();
    return longest;
}
}

void NamedObject::AssignName(const char* name, MemLabelIdentifier label)
{
    m_Name.Assign(name, label);
    m_NameLength = std::strlen(m_Name.c_str());
    // A name longer than every common one is never shared from the block: read over with
    // another of its length, it may take the characters in place.
    m_NameReadInPlace = m_Name.GetMemoryLabel() == kMemString && m_NameLength > LongestCommonName();
}

namespace
{
#if defined(__x86_64__) && defined(__GNUC__)
// CopyFindingZero in 64-byte steps, for processors that have them (a name of a few hundred
// characters takes four): the smallest byte seen is kept, and is zero when a character was.
__attribute__((target("avx512f,avx512bw"))) bool CopyFindingZeroWidest(char* out, const uint8_t* in, size_t n)
{
    __m512i smallest = _mm512_set1_epi8(-1);
    size_t i = 0;
    for (; i + 64 <= n; i += 64)
    {
        const __m512i chunk = _mm512_loadu_si512(in + i);
        _mm512_storeu_si512(out + i, chunk);
        smallest = _mm512_min_epu8(smallest, chunk);
    }
    if (i < n)
    {
        // The last sixty-four, overlapping what is already copied.
        const __m512i chunk = _mm512_loadu_si512(in + n - 64);
        _mm512_storeu_si512(out + n - 64, chunk);
        smallest = _mm512_min_epu8(smallest, chunk);
    }
    return _mm512_cmpeq_epi8_mask(smallest, _mm512_setzero_si512()) != 0;
}

// CopyFindingZero in 32-byte steps.
__attribute__((target("avx2"))) bool CopyFindingZeroWide(char* out, const uint8_t* in, size_t n)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i found = zero;
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
    {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), chunk);
        found = _mm256_or_si256(found, _mm256_cmpeq_epi8(chunk, zero));
    }
    if (i < n)
    {
        // The last thirty-two, overlapping what is already copied.
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + n - 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n - 32), chunk);
        found = _mm256_or_si256(found, _mm256_cmpeq_epi8(chunk, zero));
    }
    return _mm256_movemask_epi8(found) != 0;
}

// The widest steps the processor has, asked once at start-up rather than on every name.
struct WideSteps
{
    bool has32;
    bool has64;
};
const WideSteps s_WideSteps = [] {
    __builtin_cpu_init();
    return WideSteps{__builtin_cpu_supports("avx2") != 0,
                     __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0};
}();
#endif

// Copies n characters and tells whether one of them is a zero, in one pass over them.
bool CopyFindingZero(char* out, const uint8_t* in, size_t n)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (n >= 64 && s_WideSteps.has64)
        return CopyFindingZeroWidest(out, in, n);
    if (n >= 32 && s_WideSteps.has32)
        return CopyFindingZeroWide(out, in, n);
#endif
#if defined(__SSE2__)
    if (n >= 16)
    {
        const __m128i zero = _mm_setzero_si128();
        __m128i found = zero;
        size_t i = 0;
        for (; i + 16 <= n; i += 16)
        {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), chunk);
            found = _mm_or_si128(found, _mm_cmpeq_epi8(chunk, zero));
        }
        if (i < n)
        {
            // The last sixteen, overlapping what is already copied.
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n - 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16), chunk);
            found = _mm_or_si128(found, _mm_cmpeq_epi8(chunk, zero));
        }
        return _mm_movemask_epi8(found) != 0;
    }
#endif
    bool zero = false;
    for (size_t i = 0; i < n; ++i)
    {
        out[i] = static_cast<char>(in[i]);
        zero |= in[i] == 0;
    }
    return zero;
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
    if (static_cast<size_t>(length) == m_NameLength && m_NameReadInPlace && m_Name.GetReferenceCount() == 1)
    {
        char* text = const_cast<char*>(m_Name.c_str());
        bool zero;
        if (const uint8_t* stored = transfer.GetCachedReader().TakeInBlock(m_NameLength))
        {
            zero = CopyFindingZero(text, stored, m_NameLength);
        }
        else
        {
            transfer.ReadDirect(text, m_NameLength);
            zero = std::memchr(text, 0, m_NameLength) != nullptr;
        }
        transfer.Align();
        // A zero among the characters (or zeros from a failed read) shortens the name: it is
        // then stored at its own length, as any other name is.
        if (zero)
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
