#pragma once
// QuellinEngine.WebFormBuilder: a POST body and its Content-Type header from text fields and file
// fields. Text fields alone give a URL-encoded body ("a=b&c=d"); a file field switches the form
// to multipart/form-data with a boundary of 40 random letters and digits.
//
//     Ref<WebFormBuilder> form = WebFormBuilder::New();
//     form->AddField("name"_s, "Ada Lovelace"_s);
//     form->AddBinaryData("portrait"_s, pngBytes);       // multipart from now on
//     Ref<WWW> post = WWW::New(url, form);
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Encoding.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
class WebFormBuilder : public System::Object
{
    SCRIPT_CLASS(WebFormBuilder, System::Object);

public:
    using Bytes = scriptrt::Ref<scriptrt::Array<uint8_t>>;
    using Text = scriptrt::Ref<System::String>;

    void ctor();
    void AddField(Text fieldName, Text value);
    void AddField(Text fieldName, Text value, scriptrt::Ref<System::Text::Encoding> encoding);
    void AddBinaryData(Text fieldName, Bytes contents);
    void AddBinaryData(Text fieldName, Bytes contents, Text fileName);
    void AddBinaryData(Text fieldName, Bytes contents, Text fileName, Text mimeType);
    scriptrt::Ref<System::Collections::Generic::Dictionary<Text, Text>> get_headers();
    Bytes get_data();

private:
    // Written in a multipart header: unchanged when 7-bit clean, else an RFC 2047 Q word.
    static Bytes HeaderName(Text name);
    Bytes PartBody(int32_t index);

    scriptrt::Ref<System::Collections::Generic::List<Bytes>> m_PartBodies;
    scriptrt::Ref<System::Collections::Generic::List<Text>> m_PartNames;
    scriptrt::Ref<System::Collections::Generic::List<Text>> m_PartFileNames;
    scriptrt::Ref<System::Collections::Generic::List<Text>> m_PartContentTypes;
    Bytes m_Boundary;
    bool m_HasFiles;
};
} // namespace QuellinEngine
