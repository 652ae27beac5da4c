#pragma once
// TempString: the engine string on kMemTempAlloc (the calling thread's temporary memory). For
// short-lived text only: free it on the thread that made it, in roughly reverse order.
//
//     TempString path = EngineString::Join3(folder, "/", file);
//     OpenFile(path.c_str());

#include "Runtime/Core/Strings/EngineString.h"

class TempString : public EngineStringBase<TempString, kMemTempAlloc>
{
public:
    using EngineStringBase::EngineStringBase;
    TempString() noexcept = default;
    TempString(const TempString&) = default;
    TempString(TempString&&) noexcept = default;
    TempString& operator=(const TempString&) = default;
    TempString& operator=(TempString&&) noexcept = default;
    template<ContiguousText S>
    requires(!std::is_same_v<S, TempString>) TempString& operator=(const S& text)
    {
        assign(text.data(), text.size());
        return *this;
    }
    TempString& operator=(const char* text) { return assign(text); }
};

static_assert(sizeof(TempString) == 24, "the temporary string has the engine string's layout");

extern template class EngineStringBase<TempString, kMemTempAlloc>;

template<>
struct std::hash<TempString>
{
    size_t operator()(const TempString& s) const noexcept { return std::hash<std::string_view>()(s); }
};
