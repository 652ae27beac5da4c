// Fuzzes the class library's readers of outside text: Uri (alone and joined onto a base),
// Guid.Parse, DateTime.Parse / ParseExact, TimeSpan.Parse and XmlDocument.LoadXml. Each may only
// succeed or raise its documented exception; any other exception, a crash or a hang is a finding.
//
// The input is read as UTF-16 code units when its first byte is odd (lone surrogates included),
// else as UTF-8. The collector's memory is not freed at exit: run with ASAN_OPTIONS=detect_leaks=0.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scriptrt/DateTime.h"
#include "scriptrt/GC.h"
#include "scriptrt/Guid.h"
#include "scriptrt/String.h"
#include "scriptrt/Uri.h"
#include "scriptrt/Xml.h"

using scriptrt::Ref;
using System::String;

namespace
{

// Runs `f`; an exception other than one of class E (or its subclasses) ends the run as a finding.
template<class E, class F>
void Expect(const char* what, F&& f)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<E>)
    {
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        fprintf(stderr, "%s raised an undocumented exception: %s\n", what, e->ToString()->ToUTF8().c_str());
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GC_INIT();
    return scriptrt::Initialize() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 256 * 1024)
        return 0;
    Ref<String> text;
    if (data[0] & 1)
    {
        std::u16string units((size - 1) / 2, u'\0');
        memcpy(units.data(), data + 1, units.size() * 2);
        text = String::FromUTF16(units);
    }
    else
        text = String::FromUTF8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

    Expect<System::UriFormatException>("Uri", [&] {
        Ref<System::Uri> u = System::Uri::New(text, System::UriKind::RelativeOrAbsolute);
        u->ToString();
        if (u->get_IsAbsoluteUri())
        {
            u->get_AbsoluteUri();
            u->get_Authority();
            u->get_LocalPath();
        }
    });
    Expect<System::UriFormatException>("Uri joined", [&] {
        static Ref<System::Uri>* base = [] {
            auto* slot = static_cast<Ref<System::Uri>*>(scriptrt::AllocUncollectable(sizeof(Ref<System::Uri>)));
            *slot = System::Uri::New(String::FromUTF8("http://a/b/c/d;p?q"));
            return slot;
        }();
        System::Uri::New(*base, text)->get_AbsoluteUri();
    });
    Expect<System::ArgumentException>("Uri escaping", [&] { System::Uri::UnescapeDataString(text); });
    Expect<System::FormatException>("Guid", [&] { System::Guid::Parse(text).ToString(); });
    Expect<System::FormatException>("DateTime", [&] { System::DateTime::Parse(text).ToString(); });
    System::DateTime ignored;
    System::DateTime::TryParse(text, ignored);
    Expect<System::FormatException>("DateTime exact", [&] {
        // The input's first half as the format, the rest as the text.
        const int32_t half = text->get_Length() / 2;
        System::DateTime::ParseExact(text->Substring(half), text->Substring(0, half));
    });
    Expect<System::FormatException>("DateTime format", [&] { System::DateTime::get_UtcNow().ToString(text); });
    Expect<System::ArithmeticException>("TimeSpan", [&] {
        try
        {
            System::TimeSpan::Parse(text);
        }
        catch (scriptrt::Catch<System::FormatException>)
        {
        }
    });
    Expect<System::Xml::XmlException>("Xml", [&] {
        Ref<System::Xml::XmlDocument> doc = System::Xml::XmlDocument::New();
        doc->LoadXml(text);
        doc->get_OuterXml();
        doc->get_InnerText();
    });
    return 0;
}
