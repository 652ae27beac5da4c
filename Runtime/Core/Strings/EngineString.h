#pragma once
// EngineString: the engine's string. 24 bytes; up to 22 characters live inline, longer text
// lives in a block from the memory manager under kMemString ("String"). The operations are
// those of the standard string. TempString (TempString.h) is the same on kMemTempAlloc.
//
//     EngineString name("Main Camera");
//     name += " (1)";
//     if (name.find('(') != EngineString::npos) ...
//     EngineString msg = FormatString("%d objects", count);   // any string-like converts
//     printf("%s\n", name.c_str());
//
// Layout (little-endian): the top bit of byte 23 tells the forms apart.
//   short: characters and a terminating zero in bytes 0-22, byte 23 = length (0-22)
//   long:  data pointer, length (64-bit), capacity word = block size | top bit
// A string longer than 2147483631 characters throws std::length_error, as the standard
// string does; a failed allocation throws std::bad_alloc. Indexing past the terminating zero,
// and front, back or pop_back of an empty string, fail a QUELLIN_ASSERT (at() throws instead).

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class EngineString;
class TempString;

// Marks the engine string types for the shared comparison and concatenation operators.
struct EngineStringTag
{
};

template<class T>
concept EngineStringType = std::is_base_of_v<EngineStringTag, T>;

// Anything that can be viewed as characters: string views, standard strings, C strings, literals.
template<class T>
concept StringViewLike = std::is_convertible_v<const T&, std::string_view>;

// Types with contiguous characters: data() and size().
template<class T>
concept ContiguousText = requires(const T& t)
{
    {
        t.data()
        } -> std::convertible_to<const char*>;
    {
        t.size()
        } -> std::convertible_to<size_t>;
};

// The storage and operations shared by EngineString and TempString. Self is the concrete
// class (results of substr and operator+ have its type); Label is its memory label.
template<class Self, MemLabelIdentifier Label>
class EngineStringBase : public EngineStringTag
{
public:
    typedef char value_type;
    typedef size_t size_type;
    typedef char* iterator;
    typedef const char* const_iterator;

    static constexpr size_t npos = size_t(-1);
    static constexpr MemLabelIdentifier kMemoryLabel = Label;
    static constexpr size_t kInlineCapacity = 22;
    static constexpr size_t kMaxSize = 0x7FFFFFEF; // 2147483631

    // Construction ------------------------------------------------------------
    EngineStringBase() noexcept : m_Long{nullptr, 0, 0} {}
    EngineStringBase(const char* text);
    EngineStringBase(const char* text, size_t length) { Init(text, length); }
    EngineStringBase(size_t count, char c);
    template<ContiguousText S>
    requires(!std::is_same_v<S, Self>) EngineStringBase(const S& text) { Init(text.data(), text.size()); }
    EngineStringBase(const EngineStringBase& other) { Init(other.data(), other.size()); }
    EngineStringBase(EngineStringBase&& other) noexcept;
    ~EngineStringBase();

    EngineStringBase& operator=(const EngineStringBase& other);
    EngineStringBase& operator=(EngineStringBase&& other) noexcept;

    // Builds the string from characters; only for a string that holds no block yet.
    void Init(const char* text, size_t length)
    {
        if (length > kInlineCapacity)
            return InitLong(text, length);
        if (length)
            std::memcpy(m_Short, text, length);
        m_Short[length] = '\0';
        m_Short[23] = static_cast<char>(length);
    }

    // Access ------------------------------------------------------------------
    bool is_long() const { return (static_cast<unsigned char>(m_Short[23]) & 0x80) != 0; }
    const char* data() const { return is_long() ? m_Long.data : m_Short; }
    char* data() { return is_long() ? m_Long.data : m_Short; }
    const char* c_str() const { return data(); }
    size_t size() const { return is_long() ? m_Long.size : static_cast<unsigned char>(m_Short[23]); }
    size_t length() const { return size(); }
    bool empty() const { return size() == 0; }
    size_t capacity() const { return is_long() ? (m_Long.capacityWord & ~kLongBit) - 1 : kInlineCapacity; }
    static constexpr size_t max_size() { return kMaxSize; }
    MemLabelIdentifier get_memory_label() const { return Label; }

    // Index size() reads the terminating zero, as with the standard string.
    char& operator[](size_t i)
    {
        QUELLIN_ASSERT(i <= size(), "EngineString: index past the terminating zero");
        return data()[i];
    }
    const char& operator[](size_t i) const
    {
        QUELLIN_ASSERT(i <= size(), "EngineString: index past the terminating zero");
        return data()[i];
    }
    char& at(size_t i);
    const char& at(size_t i) const;
    char& front()
    {
        QUELLIN_ASSERT(!empty(), "EngineString: front of an empty string");
        return data()[0];
    }
    const char& front() const
    {
        QUELLIN_ASSERT(!empty(), "EngineString: front of an empty string");
        return data()[0];
    }
    char& back()
    {
        QUELLIN_ASSERT(!empty(), "EngineString: back of an empty string");
        return data()[size() - 1];
    }
    const char& back() const
    {
        QUELLIN_ASSERT(!empty(), "EngineString: back of an empty string");
        return data()[size() - 1];
    }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    operator std::string_view() const { return std::string_view(data(), size()); }

    // Modifiers (the text may be part of this string's own characters) -------
    Self& assign(const char* text, size_t length);
    Self& assign(const char* text);
    Self& assign(size_t count, char c);
    Self& assign(std::string_view text) { return assign(text.data(), text.size()); }

    Self& append(const char* text, size_t length)
    {
        size_t oldSize = size();
        if (is_long() || oldSize + length > kInlineCapacity)
            return AppendSlow(text, length);
        if (length)
            std::memmove(m_Short + oldSize, text, length);
        m_Short[oldSize + length] = '\0';
        m_Short[23] = static_cast<char>(oldSize + length);
        return self();
    }
    Self& append(const char* text);
    Self& append(size_t count, char c);
    Self& append(std::string_view text) { return append(text.data(), text.size()); }
    Self& operator+=(std::string_view text) { return append(text.data(), text.size()); }
    Self& operator+=(const char* text) { return append(text); }
    Self& operator+=(char c) { return append(size_t(1), c); }
    void push_back(char c) { append(size_t(1), c); }
    void pop_back()
    {
        QUELLIN_ASSERT(!empty(), "EngineString: pop_back on an empty string");
        SetSize(size() - 1);
    }

    // Positions past the end throw std::out_of_range; counts are cut to the text.
    Self& insert(size_t pos, const char* text, size_t length) { return replace(pos, 0, text, length); }
    Self& insert(size_t pos, std::string_view text) { return replace(pos, 0, text.data(), text.size()); }
    Self& insert(size_t pos, size_t count, char c);
    Self& erase(size_t pos = 0, size_t count = npos);
    iterator erase(const_iterator where);
    iterator erase(const_iterator first, const_iterator last);
    Self& replace(size_t pos, size_t count, const char* text, size_t length);
    Self& replace(size_t pos, size_t count, std::string_view text)
    {
        return replace(pos, count, text.data(), text.size());
    }

    void resize(size_t length, char c = '\0');
    void reserve(size_t capacity);
    void shrink_to_fit();
    void clear() { SetSize(0); }
    void swap(EngineStringBase& other) noexcept;

    // The growth step of every operation that outgrows the block: keeps `keep` characters,
    // drops `remove` after them, puts `add` characters from text (left unset when text is
    // null) in their place and appends the rest of the old text.
    void GrowByAndReplace(size_t oldCapacity, size_t extra, size_t oldSize, size_t keep, size_t remove, size_t add,
                          const char* text);

    // Queries (as std::string_view does them) ------------------------------------
    Self substr(size_t pos = 0, size_t count = npos) const;
    int compare(std::string_view other) const { return view().compare(other); }
    int compare(size_t pos, size_t count, std::string_view other) const { return view().compare(pos, count, other); }
    size_t find(char c, size_t pos = 0) const { return view().find(c, pos); }
    size_t find(std::string_view s, size_t pos = 0) const { return view().find(s, pos); }
    size_t find(const char* s, size_t pos, size_t n) const { return view().find(s, pos, n); }
    size_t rfind(char c, size_t pos = npos) const { return view().rfind(c, pos); }
    size_t rfind(std::string_view s, size_t pos = npos) const { return view().rfind(s, pos); }
    size_t find_first_of(std::string_view s, size_t pos = 0) const { return view().find_first_of(s, pos); }
    size_t find_first_of(char c, size_t pos = 0) const { return view().find_first_of(c, pos); }
    size_t find_last_of(std::string_view s, size_t pos = npos) const { return view().find_last_of(s, pos); }
    size_t find_last_of(char c, size_t pos = npos) const { return view().find_last_of(c, pos); }
    size_t find_first_not_of(std::string_view s, size_t pos = 0) const { return view().find_first_not_of(s, pos); }
    size_t find_last_not_of(std::string_view s, size_t pos = npos) const { return view().find_last_not_of(s, pos); }
    bool starts_with(std::string_view s) const { return view().starts_with(s); }
    bool starts_with(char c) const { return view().starts_with(c); }
    bool ends_with(std::string_view s) const { return view().ends_with(s); }
    bool ends_with(char c) const { return view().ends_with(c); }
    bool contains(std::string_view s) const { return view().find(s) != npos; }

private:
    static constexpr size_t kLongBit = size_t(1) << 63;

    struct LongForm
    {
        char* data;
        size_t size;
        size_t capacityWord; // block size with the top bit set
    };

    std::string_view view() const { return std::string_view(data(), size()); }
    Self& self() { return static_cast<Self&>(*this); }
    void SetSize(size_t size);
    void SetLong(char* block, size_t size, size_t blockSize);
    void Reallocate(size_t capacity);
    bool Overlaps(const char* text, size_t length) const;
    void InitLong(const char* text, size_t length);
    Self& AppendSlow(const char* text, size_t length);

    union
    {
        LongForm m_Long;
        char m_Short[24];
    };
};

// The engine string: kMemString ("String").
class EngineString : public EngineStringBase<EngineString, kMemString>
{
public:
    using EngineStringBase::EngineStringBase;
    EngineString() noexcept = default;
    EngineString(const EngineString&) = default;
    EngineString(EngineString&&) noexcept = default;
    EngineString& operator=(const EngineString&) = default;
    EngineString& operator=(EngineString&&) noexcept = default;
    template<ContiguousText S>
    requires(!std::is_same_v<S, EngineString>) EngineString& operator=(const S& text)
    {
        assign(text.data(), text.size());
        return *this;
    }
    EngineString& operator=(const char* text) { return assign(text); }

    // first, then the separator only when first and last are both non-empty, then last.
    static TempString Join3(std::string_view first, std::string_view separator, std::string_view last);
};

static_assert(sizeof(EngineString) == 24, "the engine string is 24 bytes");

extern template class EngineStringBase<EngineString, kMemString>;

// Comparison of an engine string with any text ------------------------------------------
template<class A, class B>
requires(EngineStringType<A> || EngineStringType<B>) && StringViewLike<A>&& StringViewLike<B> bool operator==(
                                                            const A& a, const B& b)
{
    return std::string_view(a) == std::string_view(b);
}

template<class A, class B>
requires(EngineStringType<A> || EngineStringType<B>) &&
    StringViewLike<A>&& StringViewLike<B> std::strong_ordering operator<=>(const A& a, const B& b)
{
    int c = std::string_view(a).compare(std::string_view(b));
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

// Concatenation: the result has the engine string's type -----------------------------------
template<EngineStringType S>
S operator+(const S& a, const S& b)
{
    S result;
    result.reserve(a.size() + b.size());
    result.append(a.data(), a.size());
    result.append(b.data(), b.size());
    return result;
}

template<EngineStringType S>
S operator+(const S& a, std::string_view b)
{
    S result;
    result.reserve(a.size() + b.size());
    result.append(a.data(), a.size());
    result.append(b.data(), b.size());
    return result;
}

template<EngineStringType S>
S operator+(std::string_view a, const S& b)
{
    S result;
    result.reserve(a.size() + b.size());
    result.append(a.data(), a.size());
    result.append(b.data(), b.size());
    return result;
}

// The constraint sits in a default template argument rather than a requires-clause so that it
// rejects S during deduction: compilers that check constraints only after forming the function
// type otherwise reject 'pointer + enumerator' outright, since with S a pointer or a number this
// overload would have no parameter of class or enumeration type.
template<class S, std::enable_if_t<EngineStringType<S>, int> = 0>
S operator+(const S& a, char c)
{
    S result;
    result.reserve(a.size() + 1);
    result.append(a.data(), a.size());
    result.push_back(c);
    return result;
}

template<EngineStringType S>
S operator+(S&& a, std::string_view b)
{
    a.append(b.data(), b.size());
    return std::move(a);
}

template<class Stream, EngineStringType S>
requires requires(Stream& os, std::string_view v)
{
    os << v;
}
Stream& operator<<(Stream& os, const S& s)
{
    os << std::string_view(s);
    return os;
}

template<>
struct std::hash<EngineString>
{
    size_t operator()(const EngineString& s) const noexcept { return std::hash<std::string_view>()(s); }
};
