#pragma once
// ChatWordFilter: masks unwanted words in the chat messages other players send. The match
// manager passes every received message through Censor before the chat panel shows it:
//
//     Ref<ChatWordFilter> filter = ChatWordFilter::get_Instance();
//     if (filter->get_Enabled()) line = filter->Censor(line);
//
// It loads its word list (the text asset at ResourcePath) when it wakes; a missing list clears
// Enabled and logs nothing. Without a list there are no words: Censor returns the text unchanged
// and IsClean answers true. The masking rules are MaskedWordList's, shared with the menus'
// CensorService.
#include "Game/DataBinding/MaskedWordList.h"
#include "Game/Foundation/Singletons.h"

namespace Game
{
class ChatWordFilter : public SceneSingleton<ChatWordFilter>
{
    SCRIPT_CLASS(ChatWordFilter, SceneSingleton<ChatWordFilter>);

public:
    void ctor();
    void Awake();

    Ref<System::String> Censor(Ref<System::String> text);
    bool IsClean(Ref<System::String> text);
    static Ref<System::String> Mask(Ref<System::String> word) { return MaskedWordList::Mask(word); }

    // Setting the words compiles them at once (invalid expressions are left out, one error each).
    Ref<MaskedWordList::Words> get_Words() { return words == nullptr ? nullptr : words->get_Words(); }
    void set_Words(Ref<MaskedWordList::Words> value)
    {
        words = value == nullptr ? nullptr : MaskedWordList::Make(value);
    }
    bool get_Enabled() { return enabled; }
    void set_Enabled(bool value) { enabled = value; }
    Ref<System::String> get_ResourcePath() { return resourcePath; }

private:
    Ref<System::String> resourcePath;
    Ref<MaskedWordList> words;
    bool enabled;
};
} // namespace Game
