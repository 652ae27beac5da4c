// XML: a language file read into its entries, malformed documents with their line and position,
// deep nesting, the node API and serialisation.
#include <gtest/gtest.h>

#include <string>

#include "ExpectThrown.h"
#include "SignatureLookup.h"
#include "scriptrt/Collections.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"
#include "scriptrt/Xml.h"

using namespace scriptrt;
using namespace System::Xml;
using System::Collections::Generic::Dictionary;

namespace
{

std::string Text(const Ref<String>& s)
{
    return s.object() ? s->ToUTF8() : "(null)";
}

// Reads a language file as the localisation service does: every element named "entry" gives a key
// (its first attribute's value) and a text (its trimmed content).
Ref<Dictionary<Ref<String>, Ref<String>>> ReadLanguageFile(const char* xml)
{
    Ref<XmlDocument> doc = XmlDocument::New();
    doc->LoadXml(String::FromUTF8(xml));
    auto table = Dictionary<Ref<String>, Ref<String>>::New();
    Ref<XmlNodeList> entries = doc->GetElementsByTagName("entry"_s);
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        Ref<XmlNode> e = entries->Item(i);
        table->Add(e->get_Attributes()->get_ItemOf(0)->get_Value(), e->get_InnerText()->Trim());
    }
    return table;
}

int32_t ThrownLine(const std::string& xml)
{
    try
    {
        XmlDocument::New()->LoadXml(String::FromUTF8(xml));
    }
    catch (Catch<XmlException> e)
    {
        return e->get_LineNumber();
    }
    return -1;
}

} // namespace

TEST(XmlTest, LanguageFileReadsIntoItsEntries)
{
    auto table = ReadLanguageFile("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                  "<!-- English texts -->\n"
                                  "<texts>\n"
                                  "  <entry key=\"bOk\">  OK  </entry>\n"
                                  "  <entry key=\"bCancel\"><![CDATA[Cancel <now>]]></entry>\n"
                                  "  <entry key=\"hLoading\" note=\"x\">Loading &amp; saving &#233;</entry>\n"
                                  "  <group><entry key=\"Services_HostFull\">The host is full.</entry></group>\n"
                                  "</texts>\n");
    EXPECT_EQ(table->get_Count(), 4);
    EXPECT_EQ(Text(table->get_Item("bOk"_s)), "OK");
    EXPECT_EQ(Text(table->get_Item("bCancel"_s)), "Cancel <now>");
    EXPECT_EQ(Text(table->get_Item("hLoading"_s)), "Loading & saving \xC3\xA9");
    EXPECT_EQ(Text(table->get_Item("Services_HostFull"_s)), "The host is full.");
}

TEST(XmlTest, MalformedXmlRaisesXmlExceptionWithItsLine)
{
    struct Case
    {
        const char* xml;
        int32_t line;
    } cases[] = {
        {"<a>\n<b>\n</a>", 3},   {"<a>\n\n  <b x=\"1></b>\n</a>", 3},
        {"<a></a>\n<b></b>", 2}, {"<a>\n</a>\ntext", 3},
        {"<a><b></a></b>", 1},   {"<a>&", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownLine(c.xml), c.line) << c.xml;
    const std::string thrown = RtTest::ThrownText([] { XmlDocument::New()->LoadXml("<a>\n<b>\n</a>"_s); });
    EXPECT_EQ(thrown.rfind("System.Xml.XmlException", 0), 0u) << thrown;
    EXPECT_NE(thrown.find("Line 3, position"), std::string::npos) << thrown;
    EXPECT_NE(RtTest::ThrownText([] { XmlDocument::New()->LoadXml(""_s); }).find("Root element is missing"),
              std::string::npos);
    // A failed load keeps the earlier document.
    Ref<XmlDocument> doc = XmlDocument::New();
    doc->LoadXml("<kept/>"_s);
    RtTest::ThrownText([&] { doc->LoadXml("<broken"_s); });
    EXPECT_EQ(Text(doc->get_DocumentElement()->get_Name()), "kept");
}

TEST(XmlTest, DeepNestingNeitherCrashesNorRecurses)
{
    // In the suite's stress run (a collection every few allocations) each collection walks the
    // whole tree built so far, so there the depth drops to a fifth; the plain run keeps it all.
    const int depth = scriptrt::GCStressInterval() != 0 ? 2000 : 10000;
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<n>";
    xml += "leaf";
    for (int i = 0; i < depth; ++i)
        xml += "</n>";
    Ref<XmlDocument> doc = XmlDocument::New();
    doc->LoadXml(String::FromUTF8(xml));
    EXPECT_EQ(Text(doc->get_DocumentElement()->get_InnerText()), "leaf");
    EXPECT_EQ(doc->GetElementsByTagName("n"_s)->get_Count(), depth);
    EXPECT_EQ(doc->get_OuterXml()->get_Length(), int32_t(xml.size()));
    // Unclosed deep nesting (every tag opened, none closed) is an error, not a crash.
    EXPECT_NE(RtTest::ThrownText([&] {
                  doc->LoadXml(String::FromUTF8(xml.substr(0, size_t(3 * depth))));
              }).find("XmlException"),
              std::string::npos);
}

TEST(XmlTest, NodeApiAndSerialisation)
{
    Ref<XmlDocument> doc = XmlDocument::New();
    doc->LoadXml("<root a=\"1\" b=\"x&quot;y\"><p:c>t1</p:c><!--note--><d/><c>t2</c></root>"_s);
    Ref<XmlElement> root = doc->get_DocumentElement();
    EXPECT_EQ(root->get_NodeType(), XmlNodeType::Element);
    EXPECT_EQ(Text(root->GetAttribute("b"_s)), "x\"y");
    Ref<XmlNamedNodeMap> map = root->get_Attributes();
    EXPECT_EQ(map->get_Count(), 2);
    EXPECT_EQ(Text(map->GetNamedItem("a"_s)->get_Value()), "1");
    EXPECT_EQ(map->Item(2).object(), nullptr);
    EXPECT_EQ(Text(root->GetAttribute("zz"_s)), "");
    EXPECT_FALSE(root->HasAttribute("zz"_s));
    EXPECT_EQ(root->get_ChildNodes()->get_Count(), 4);
    Ref<XmlNode> first = root->get_FirstChild();
    EXPECT_EQ(Text(first->get_LocalName()), "c");
    EXPECT_EQ(Text(first->get_Prefix()), "p");
    EXPECT_EQ(first->get_NextSibling()->get_NodeType(), XmlNodeType::Comment);
    EXPECT_EQ(Text(root->get_LastChild()->get_PreviousSibling()->get_Name()), "d");
    EXPECT_EQ(Text(root->get_Item("c"_s)->get_InnerText()), "t2");
    EXPECT_EQ(Text(root->get_InnerText()), "t1t2");
    root->SetAttribute("a"_s, "<2>"_s);
    EXPECT_EQ(Text(root->get_OuterXml()),
              "<root a=\"&lt;2&gt;\" b=\"x&quot;y\"><p:c>t1</p:c><!--note--><d /><c>t2</c></root>");
    EXPECT_EQ(doc->get_ParentNode().object(), nullptr);
    EXPECT_EQ(root->get_OwnerDocument().object(), doc.object());
    int count = 0;
    for (auto e = root->get_ChildNodes()->GetTypedEnumerator(); e->MoveNext();)
        ++count;
    EXPECT_EQ(count, 4);
    for (const char* sig :
         {"System.Xml.XmlDocument::LoadXml(System.String)", "System.Xml.XmlNode::get_InnerText()",
          "System.Xml.XmlElement::GetAttribute(System.String)", "System.Xml.XmlException::get_LineNumber()",
          "System.Xml.XmlNode::get_ChildNodes()", "System.Xml.XmlNamedNodeMap::get_Count()",
          "System.Xml.XmlAttributeCollection::get_ItemOf(System.Int32)"})
        EXPECT_NE(RtTest::MethodBySignature(sig), nullptr) << sig;
}
