#include "Game/DataBinding/MaskedWordList.h"

#include "Generated/DataBindingTexts.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;
using System::Text::RegularExpressions::Regex;
using System::Text::RegularExpressions::RegexOptions;

Ref<MaskedWordList::Words> MaskedWordList::Split(Ref<String> text)
{
    if (text == nullptr)
        return Words::New(0);
    return text->Split(u"\r\n", true);
}

Ref<MaskedWordList> MaskedWordList::Make(Ref<Words> entries)
{
    Ref<MaskedWordList> list = MaskedWordList::New();
    int32_t count = entries == nullptr ? 0 : entries->get_Length();
    Ref<Words> kept = Words::New(count);
    Ref<Patterns> compiled = Patterns::New(count);
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<String> entry = (*entries)[i];
        if (entry == nullptr)
            continue;
        try
        {
            (*compiled)[n] = Regex::New(entry, RegexOptions::IgnoreCase);
        }
        catch (scriptrt::Catch<System::ArgumentException>)
        {
            QuellinEngine::Debug::LogError(String::Concat(DataBindingTexts::WordListBadEntry(), entry));
            continue;
        }
        (*kept)[n++] = entry;
    }
    list->words = Words::New(n);
    list->patterns = Patterns::New(n);
    list->plain = Words::New(n);
    list->masks = Words::New(n);
    Ref<String> marker = DataBindingTexts::WordMarkerText();
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<String> entry = (*kept)[i];
        (*list->words)[i] = entry;
        (*list->patterns)[i] = (*compiled)[i];
        (*list->plain)[i] = entry->Replace(marker, String::Empty());
        // The mask is a replacement text: a '$' in it would name a group.
        (*list->masks)[i] = Mask(entry)->Replace("$"_s, "$$"_s);
    }
    return list;
}

Ref<String> MaskedWordList::Mask(Ref<String> word)
{
    if (String::IsNullOrEmpty(word))
        return String::Empty();
    Ref<String> mask = DataBindingTexts::WordMaskText();
    std::u16string out(word->Chars(), 1);
    out.reserve(1 + size_t(word->get_Length() - 1) * size_t(mask->get_Length()));
    for (int32_t i = 1; i < word->get_Length(); ++i)
        out.append(mask->Chars(), size_t(mask->get_Length()));
    return String::FromUTF16(out);
}

Ref<String> MaskedWordList::Censor(Ref<String> text)
{
    if (text == nullptr)
        scriptrt::Throw(System::ArgumentNullException::New("text"_s));
    for (int32_t i = 0; i < patterns->get_Length(); ++i)
        text = (*patterns)[i]->Replace(text, (*masks)[i]);
    return text;
}

bool MaskedWordList::IsClean(Ref<String> text)
{
    if (String::IsNullOrEmpty(text))
    {
        QuellinEngine::Debug::LogWarning(DataBindingTexts::WordCheckEmptyText());
        return true;
    }
    Ref<String> lowered = text->ToLower();
    for (int32_t i = 0; i < plain->get_Length(); ++i)
        if (lowered->Contains((*plain)[i]))
            return false;
    return true;
}
} // namespace Game

SCRIPT_REFLECT(Game::MaskedWordList, "Game", SCRIPT_PRIVATE_FIELD(words), SCRIPT_PRIVATE_FIELD(patterns),
               SCRIPT_PRIVATE_FIELD(plain), SCRIPT_PRIVATE_FIELD(masks), SCRIPT_METHOD(Mask), SCRIPT_METHOD(Censor),
               SCRIPT_METHOD(IsClean), SCRIPT_PROPERTY(Words));
