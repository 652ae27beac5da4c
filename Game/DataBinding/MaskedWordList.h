#pragma once
// MaskedWordList: the masking rules the menus' CensorService and the chat's ChatWordFilter share.
// A word list is a text with one entry per line; each entry is a case-insensitive regular
// expression for Censor and, with the marker text ("\b") taken out, a plain lower-case word for
// IsClean:
//
//     Ref<MaskedWordList> list = MaskedWordList::Parse("bad\r\nworse\r\n"_s);   // ["bad", "worse"]
//     list->Censor("A BAD day"_s);     // "A b** day": the mask starts with the listed word's letter
//     list->IsClean("Badly"_s);        // false: the lowered text contains "bad"
//
// Every entry is compiled once, when the list is made; an entry that is no valid expression is
// left out of the list with one error line naming it, so one broken line cannot stop every chat
// message. A list is never changed after it is made: changing the words makes a new list.
#include "ScriptAPI/Object.h"
#include "scriptrt/Array.h"
#include "scriptrt/Regex.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class MaskedWordList : public System::Object
{
    SCRIPT_CLASS(MaskedWordList, System::Object);

public:
    using Words = scriptrt::Array<Ref<System::String>>;
    using Patterns = scriptrt::Array<Ref<System::Text::RegularExpressions::Regex>>;

    // The entries of a word list's text: split at every carriage return and line feed, empty
    // parts dropped, in file order.
    static Ref<Words> Split(Ref<System::String> text);
    // A list of the entries (null: no entries); invalid expressions are left out.
    static Ref<MaskedWordList> Make(Ref<Words> entries);
    static Ref<MaskedWordList> Parse(Ref<System::String> text) { return Make(Split(text)); }

    // The word's first character and one mask text for every further character; "" for "" or null.
    static Ref<System::String> Mask(Ref<System::String> word);

    // Every match of every entry, in list order, replaced by the entry's mask (later entries see
    // the text earlier ones masked). A null text raises ArgumentNullException("text").
    Ref<System::String> Censor(Ref<System::String> text);
    // False when the lowered text equals or contains an entry without its marker text; an empty
    // or null text logs a warning and is clean.
    bool IsClean(Ref<System::String> text);

    Ref<Words> get_Words() { return words; }

private:
    Ref<Words> words;       // the kept entries, as written
    Ref<Patterns> patterns; // one compiled expression per kept entry
    Ref<Words> plain;       // per kept entry, the entry without the marker text
    Ref<Words> masks;       // per kept entry, Mask(entry) as a replacement text ('$' doubled)
};
} // namespace Game
