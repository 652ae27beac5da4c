// System.Xml: pugixml parses; the managed tree is built from its nodes without recursion, and
// walks over the tree (text, serialisation, searches) keep their own stacks too, so nesting depth
// is bounded by memory only.
#include "scriptrt/Xml.h"

#include <pugixml.hpp>

#include <string>
#include <utility>
#include <vector>

#include "CorlibReflect.h"
#include "scriptrt/IO.h"
#include "scriptrt/String.h"
#include "scriptrt/Utf.h"

using scriptrt::Ref;
using System::String;
using namespace System::Xml;

SCRIPTRT_REFLECT_CORLIB(System::Xml::XmlException, "System.Xml", SCRIPT_FIELD(lineNumber), SCRIPT_FIELD(linePosition),
                        SCRIPTRT_CTOR_SIG(void()), SCRIPTRT_CTOR_SIG(void(Ref<String>)),
                        SCRIPTRT_CTOR_SIG(void(Ref<String>, Ref<System::Exception>)),
                        SCRIPTRT_CTOR_SIG(void(Ref<String>, Ref<System::Exception>, int32_t, int32_t)),
                        SCRIPT_PROPERTY(LineNumber), SCRIPT_PROPERTY(LinePosition));
SCRIPTRT_REFLECT_CORLIB(System::Xml::XmlNodeList, "System.Xml", SCRIPT_PRIVATE_FIELD(nodes), SCRIPT_PROPERTY(Count),
                        SCRIPT_METHOD(Item), SCRIPT_PROPERTY(ItemOf), SCRIPT_TYPED_GET_ENUMERATOR(),
                        SCRIPT_IMPLEMENTS(System::Collections::Generic::IEnumerable<Ref<System::Xml::XmlNode>>));
SCRIPTRT_REFLECT_CORLIB(System::Xml::XmlNode, "System.Xml", SCRIPT_PROTECTED_FIELD(name), SCRIPT_PROTECTED_FIELD(value),
                        SCRIPT_PROTECTED_FIELD(parent), SCRIPT_PROTECTED_FIELD(owner), SCRIPT_PROTECTED_FIELD(children),
                        SCRIPT_PROTECTED_FIELD(attributes), SCRIPT_PROTECTED_FIELD(indexInParent),
                        SCRIPT_PROTECTED_FIELD(nodeType), SCRIPT_PROPERTY(Name), SCRIPT_PROPERTY(LocalName),
                        SCRIPT_PROPERTY(Prefix), SCRIPT_PROPERTY(Value), SCRIPT_PROPERTY(NodeType),
                        SCRIPT_PROPERTY(InnerText), SCRIPT_PROPERTY(InnerXml), SCRIPT_PROPERTY(OuterXml),
                        SCRIPT_PROPERTY(ParentNode), SCRIPT_PROPERTY(OwnerDocument), SCRIPT_PROPERTY(ChildNodes),
                        SCRIPT_PROPERTY(HasChildNodes), SCRIPT_PROPERTY(FirstChild), SCRIPT_PROPERTY(LastChild),
                        SCRIPT_PROPERTY(NextSibling), SCRIPT_PROPERTY(PreviousSibling), SCRIPT_PROPERTY(Attributes),
                        SCRIPT_PROPERTY(Item));
SCRIPTRT_REFLECT_CORLIB(System::Xml::XmlAttribute, "System.Xml", SCRIPT_PROPERTY(OwnerElement));
SCRIPTRT_REFLECT_CORLIB(System::Xml::XmlNamedNodeMap, "System.Xml", SCRIPT_PROTECTED_FIELD(items),
                        SCRIPT_PROPERTY(Count), SCRIPT_METHOD(Item), SCRIPT_METHOD(GetNamedItem));
SCRIPTRT_REFLECT_CORLIB(System::Xml::XmlAttributeCollection, "System.Xml",
                        SCRIPT_METHOD_SIG(get_ItemOf, Ref<XmlAttribute>(int32_t)),
                        SCRIPT_METHOD_SIG(get_ItemOf, Ref<XmlAttribute>(Ref<String>)));
SCRIPTRT_REFLECT_CORLIB(System::Xml::XmlElement, "System.Xml", SCRIPT_METHOD(GetAttribute), SCRIPT_METHOD(HasAttribute),
                        SCRIPT_METHOD(SetAttribute), SCRIPT_PROPERTY(HasAttributes), SCRIPT_PROPERTY(IsEmpty),
                        SCRIPT_METHOD(GetElementsByTagName));
SCRIPTRT_REFLECT_CORLIB(System::Xml::XmlText, "System.Xml");
SCRIPTRT_REFLECT_CORLIB(System::Xml::XmlCDataSection, "System.Xml");
SCRIPTRT_REFLECT_CORLIB(System::Xml::XmlComment, "System.Xml");
SCRIPTRT_REFLECT_CORLIB(System::Xml::XmlDeclaration, "System.Xml");
SCRIPTRT_REFLECT_CORLIB(System::Xml::XmlProcessingInstruction, "System.Xml");
SCRIPTRT_REFLECT_CORLIB(System::Xml::XmlDocument, "System.Xml", SCRIPT_PRIVATE_FIELD(preserveWhitespace),
                        SCRIPTRT_CTOR_SIG(void()), SCRIPT_METHOD(LoadXml), SCRIPT_METHOD(Load),
                        SCRIPT_PROPERTY(DocumentElement), SCRIPT_METHOD(GetElementsByTagName),
                        SCRIPT_PROPERTY(PreserveWhitespace));

namespace
{

Ref<String> Str(const char* utf8)
{
    return String::FromUTF8(utf8);
}

void AppendEscaped(std::u16string& out, std::u16string_view s, bool attribute)
{
    for (char16_t c : s)
    {
        switch (c)
        {
            case u'&': out += u"&amp;"; break;
            case u'<': out += u"&lt;"; break;
            case u'>': out += u"&gt;"; break;
            case u'"':
                if (attribute)
                    out += u"&quot;";
                else
                    out += c;
                break;
            default: out += c; break;
        }
    }
}

// 1-based line and position (in characters) of a byte offset into UTF-8 text.
std::pair<int32_t, int32_t> LineAndPosition(const std::string& text, size_t offset)
{
    int32_t line = 1, position = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n')
        {
            ++line;
            position = 1;
        }
        else if ((c & 0xC0) != 0x80)
            ++position;
    }
    return {line, position};
}

[[noreturn]] void RaiseXml(const std::string& message, int32_t line, int32_t position)
{
    Ref<XmlException> e = scriptrt::New<XmlException>();
    e->ctor(String::FromUTF8(message), nullptr, line, position);
    scriptrt::Throw(e);
}

} // namespace

namespace System::Xml
{

struct XmlAccess
{
    template<class T>
    static Ref<T> Make(XmlNodeType type, Ref<String> name, Ref<String> value, const Ref<XmlDocument>& owner)
    {
        Ref<T> n = scriptrt::New<T>();
        n->nodeType = type;
        n->name = name;
        n->value = value;
        n->owner = owner;
        return n;
    }

    static void Append(XmlNode* parent, const Ref<XmlNode>& child)
    {
        if (!parent->children)
            parent->children = XmlNodeRefList::New();
        child->parent = Ref<XmlNode>(parent);
        child->indexInParent = parent->children->get_Count();
        parent->children->Add(child);
    }

    static Ref<XmlNodeList> ListOf(Ref<XmlNodeRefList> nodes)
    {
        Ref<XmlNodeList> l = scriptrt::New<XmlNodeList>();
        l->nodes = nodes ? nodes : XmlNodeRefList::New();
        return l;
    }

    static Ref<XmlNode> Convert(pugi::xml_node n, const Ref<XmlDocument>& owner)
    {
        switch (n.type())
        {
            case pugi::node_element:
            {
                Ref<XmlElement> e = Make<XmlElement>(XmlNodeType::Element, Str(n.name()), nullptr, owner);
                e->attributes = scriptrt::New<XmlAttributeCollection>();
                e->attributes->items = System::Collections::Generic::List<Ref<XmlAttribute>>::New();
                for (pugi::xml_attribute a : n.attributes())
                {
                    Ref<XmlAttribute> attr =
                        Make<XmlAttribute>(XmlNodeType::Attribute, Str(a.name()), Str(a.value()), owner);
                    attr->parent = e;
                    e->attributes->items->Add(attr);
                }
                return e;
            }
            case pugi::node_pcdata:
            {
                const std::string_view text = n.value();
                const bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
                return Make<XmlText>(blank ? XmlNodeType::Whitespace : XmlNodeType::Text, Str("#text"), Str(n.value()),
                                     owner);
            }
            case pugi::node_cdata:
                return Make<XmlCDataSection>(XmlNodeType::CDATA, Str("#cdata-section"), Str(n.value()), owner);
            case pugi::node_comment:
                return Make<XmlComment>(XmlNodeType::Comment, Str("#comment"), Str(n.value()), owner);
            case pugi::node_declaration:
            {
                std::string text;
                for (pugi::xml_attribute a : n.attributes())
                    text += std::string(text.empty() ? "" : " ") + a.name() + "=\"" + a.value() + "\"";
                return Make<XmlDeclaration>(XmlNodeType::XmlDeclaration, Str("xml"), String::FromUTF8(text), owner);
            }
            case pugi::node_pi:
                return Make<XmlProcessingInstruction>(XmlNodeType::ProcessingInstruction, Str(n.name()), Str(n.value()),
                                                      owner);
            default: return nullptr;
        }
    }

    // Builds the children of `target` from the document `doc`, depth-first with an explicit stack.
    static void Build(const pugi::xml_document& doc, XmlNode* target, const Ref<XmlDocument>& owner)
    {
        // Both ends of each pair are reachable from `target`, which the caller holds.
        std::vector<std::pair<pugi::xml_node, XmlNode*>> stack;
        stack.emplace_back(doc, target);
        while (!stack.empty())
        {
            auto [source, into] = stack.back();
            stack.pop_back();
            // Push in reverse so that children are appended in document order per parent.
            std::vector<pugi::xml_node> kids;
            for (pugi::xml_node c : source.children())
                kids.push_back(c);
            std::vector<std::pair<pugi::xml_node, XmlNode*>> pending;
            for (pugi::xml_node c : kids)
            {
                Ref<XmlNode> node = Convert(c, owner);
                if (!node)
                    continue;
                Append(into, node);
                if (c.type() == pugi::node_element && c.first_child())
                    pending.emplace_back(c, node.get());
            }
            for (auto it = pending.rbegin(); it != pending.rend(); ++it)
                stack.push_back(*it);
        }
    }

    static void Serialize(XmlNode* root, bool includeSelf, std::u16string& out)
    {
        // (node, closing) pairs; a closing entry writes the end tag.
        std::vector<std::pair<XmlNode*, bool>> stack;
        if (includeSelf)
            stack.emplace_back(root, false);
        else if (root->children)
            for (int32_t i = root->children->get_Count() - 1; i >= 0; --i)
                stack.emplace_back((*root->children)[i].get(), false);
        while (!stack.empty())
        {
            auto [n, closing] = stack.back();
            stack.pop_back();
            if (closing)
            {
                out += u"</";
                out += n->name->View();
                out += u'>';
                continue;
            }
            switch (n->nodeType)
            {
                case XmlNodeType::Element:
                {
                    out += u'<';
                    out += n->name->View();
                    for (int32_t i = 0; i < n->attributes->get_Count(); ++i)
                    {
                        Ref<XmlAttribute> a = n->attributes->get_ItemOf(i);
                        out += u' ';
                        out += a->name->View();
                        out += u"=\"";
                        AppendEscaped(out, a->value->View(), true);
                        out += u'"';
                    }
                    if (!n->get_HasChildNodes())
                    {
                        out += u" />";
                        break;
                    }
                    out += u'>';
                    stack.emplace_back(n, true);
                    for (int32_t i = n->children->get_Count() - 1; i >= 0; --i)
                        stack.emplace_back((*n->children)[i].get(), false);
                    break;
                }
                case XmlNodeType::Text:
                case XmlNodeType::Whitespace:
                case XmlNodeType::SignificantWhitespace: AppendEscaped(out, n->value->View(), false); break;
                case XmlNodeType::CDATA:
                    out += u"<![CDATA[";
                    out += n->value->View();
                    out += u"]]>";
                    break;
                case XmlNodeType::Comment:
                    out += u"<!--";
                    out += n->value->View();
                    out += u"-->";
                    break;
                case XmlNodeType::XmlDeclaration:
                case XmlNodeType::ProcessingInstruction:
                    out += u"<?";
                    out += n->name->View();
                    if (n->value && n->value->get_Length())
                    {
                        out += u' ';
                        out += n->value->View();
                    }
                    out += u"?>";
                    break;
                case XmlNodeType::Document:
                    if (n->children)
                        for (int32_t i = n->children->get_Count() - 1; i >= 0; --i)
                            stack.emplace_back((*n->children)[i].get(), false);
                    break;
                default: break;
            }
        }
    }

    template<class F>
    static void Descendants(XmlNode* root, F&& visit)
    {
        std::vector<XmlNode*> stack;
        if (root->children)
            for (int32_t i = root->children->get_Count() - 1; i >= 0; --i)
                stack.push_back((*root->children)[i].get());
        while (!stack.empty())
        {
            XmlNode* n = stack.back();
            stack.pop_back();
            visit(n);
            if (n->children)
                for (int32_t i = n->children->get_Count() - 1; i >= 0; --i)
                    stack.push_back((*n->children)[i].get());
        }
    }

    static Ref<XmlNodeList> ElementsNamed(XmlNode* root, const Ref<String>& name)
    {
        if (!name.object())
            scriptrt::RaiseArgumentNull("name");
        Ref<XmlNodeRefList> found = XmlNodeRefList::New();
        const bool all = name->View() == u"*";
        Descendants(root, [&](XmlNode* n) {
            if (n->nodeType == XmlNodeType::Element && (all || n->name->View() == name->View()))
                found->Add(Ref<XmlNode>(n));
        });
        return ListOf(found);
    }
};

void XmlException::ctor()
{
    _message = String::FromUTF8("An XML error has occurred.");
}

void XmlException::ctor(Ref<String> message, Ref<Exception> inner, int32_t line, int32_t position)
{
    lineNumber = line;
    linePosition = position;
    _innerException = inner;
    _message = message;
    if (line != 0)
        _message = String::Concat(
            message ? message : String::Empty(),
            String::FromUTF8(" Line " + std::to_string(line) + ", position " + std::to_string(position) + "."));
}

Ref<XmlNode> XmlNodeList::Item(int32_t index)
{
    if (index < 0 || index >= nodes->get_Count())
        return nullptr;
    return (*nodes)[index];
}

Ref<String> XmlNode::get_LocalName()
{
    const std::u16string_view v = name->View();
    const size_t colon = v.find(u':');
    return colon == std::u16string_view::npos ? name : String::FromUTF16(v.substr(colon + 1));
}

Ref<String> XmlNode::get_Prefix()
{
    const std::u16string_view v = name->View();
    const size_t colon = v.find(u':');
    return colon == std::u16string_view::npos ? String::Empty() : String::FromUTF16(v.substr(0, colon));
}

void XmlNode::set_Value(Ref<String> v)
{
    if (nodeType == XmlNodeType::Element || nodeType == XmlNodeType::Document)
        scriptrt::RaiseInvalidOperation("Cannot set a value on node type 'Element'.");
    value = v;
}

Ref<String> XmlNode::get_InnerText()
{
    if (nodeType != XmlNodeType::Element && nodeType != XmlNodeType::Document)
        return value ? value : String::Empty();
    std::u16string out;
    XmlAccess::Descendants(this, [&](XmlNode* n) {
        if (n->nodeType == XmlNodeType::Text || n->nodeType == XmlNodeType::CDATA ||
            n->nodeType == XmlNodeType::Whitespace || n->nodeType == XmlNodeType::SignificantWhitespace)
            out += n->value->View();
    });
    return String::FromUTF16(out);
}

Ref<String> XmlNode::get_InnerXml()
{
    std::u16string out;
    if (nodeType == XmlNodeType::Element || nodeType == XmlNodeType::Document)
        XmlAccess::Serialize(this, false, out);
    else if (value)
        AppendEscaped(out, value->View(), nodeType == XmlNodeType::Attribute);
    return String::FromUTF16(out);
}

Ref<String> XmlNode::get_OuterXml()
{
    std::u16string out;
    if (nodeType == XmlNodeType::Attribute)
    {
        out += name->View();
        out += u"=\"";
        AppendEscaped(out, value->View(), true);
        out += u'"';
    }
    else
        XmlAccess::Serialize(this, true, out);
    return String::FromUTF16(out);
}

Ref<XmlNodeList> XmlNode::get_ChildNodes()
{
    return XmlAccess::ListOf(children);
}

Ref<XmlNode> XmlNode::get_FirstChild()
{
    return get_HasChildNodes() ? (*children)[0] : nullptr;
}

Ref<XmlNode> XmlNode::get_LastChild()
{
    return get_HasChildNodes() ? (*children)[children->get_Count() - 1] : nullptr;
}

Ref<XmlNode> XmlNode::get_NextSibling()
{
    if (!parent || nodeType == XmlNodeType::Attribute)
        return nullptr;
    const int32_t next = indexInParent + 1;
    return next < parent->children->get_Count() ? (*parent->children)[next] : nullptr;
}

Ref<XmlNode> XmlNode::get_PreviousSibling()
{
    if (!parent || nodeType == XmlNodeType::Attribute || indexInParent == 0)
        return nullptr;
    return (*parent->children)[indexInParent - 1];
}

Ref<XmlElement> XmlNode::get_Item(Ref<String> n)
{
    if (!children || !n.object())
        return nullptr;
    for (int32_t i = 0; i < children->get_Count(); ++i)
    {
        Ref<XmlNode> c = (*children)[i];
        if (c->nodeType == XmlNodeType::Element && c->name->View() == n->View())
            return Ref<XmlElement>(static_cast<XmlElement*>(c.get()));
    }
    return nullptr;
}

Ref<XmlElement> XmlAttribute::get_OwnerElement()
{
    return Ref<XmlElement>(static_cast<XmlElement*>(parent.get()));
}

Ref<XmlAttribute> XmlAttributeCollection::get_ItemOf(int32_t index)
{
    if (index < 0 || index >= items->get_Count())
        return nullptr;
    return (*items)[index];
}

Ref<XmlAttribute> XmlAttributeCollection::get_ItemOf(Ref<String> n)
{
    if (!n.object())
        return nullptr;
    for (int32_t i = 0; i < items->get_Count(); ++i)
        if ((*items)[i]->get_Name()->View() == n->View())
            return (*items)[i];
    return nullptr;
}

Ref<XmlNode> XmlNamedNodeMap::Item(int32_t index)
{
    if (index < 0 || index >= items->get_Count())
        return nullptr;
    return (*items)[index];
}

Ref<XmlNode> XmlNamedNodeMap::GetNamedItem(Ref<String> n)
{
    if (!n.object())
        return nullptr;
    for (int32_t i = 0; i < items->get_Count(); ++i)
        if ((*items)[i]->get_Name()->View() == n->View())
            return (*items)[i];
    return nullptr;
}

Ref<String> XmlElement::GetAttribute(Ref<String> n)
{
    Ref<XmlAttribute> a = attributes->get_ItemOf(n);
    return a ? a->get_Value() : String::Empty();
}

bool XmlElement::HasAttribute(Ref<String> n)
{
    return attributes->get_ItemOf(n).object() != nullptr;
}

void XmlElement::SetAttribute(Ref<String> n, Ref<String> v)
{
    if (!n.object() || n->get_Length() == 0)
        scriptrt::RaiseArgument("The attribute name cannot be empty.", "name");
    Ref<XmlAttribute> a = attributes->get_ItemOf(n);
    if (!a)
    {
        a = XmlAccess::Make<XmlAttribute>(XmlNodeType::Attribute, n, String::Empty(), owner);
        a->parent = Ref<XmlNode>(this);
        attributes->items->Add(a);
    }
    a->set_Value(v ? v : String::Empty());
}

Ref<XmlNodeList> XmlElement::GetElementsByTagName(Ref<String> n)
{
    return XmlAccess::ElementsNamed(this, n);
}

void XmlDocument::ctor()
{
    nodeType = XmlNodeType::Document;
    name = Str("#document");
    children = XmlNodeRefList::New();
}

void XmlDocument::LoadXml(Ref<String> xml)
{
    if (!xml.object())
        scriptrt::RaiseArgumentNull("xml");
    const std::string text = xml->ToUTF8();
    pugi::xml_document doc;
    // As a fragment, so text outside the root element is kept and reported below.
    unsigned flags =
        pugi::parse_default | pugi::parse_comments | pugi::parse_declaration | pugi::parse_pi | pugi::parse_fragment;
    if (preserveWhitespace)
        flags |= pugi::parse_ws_pcdata;
    const pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
    if (!result)
    {
        const auto [line, position] = LineAndPosition(text, size_t(result.offset));
        RaiseXml(std::string(result.description()) + ".", line, position);
    }
    // One root element and no text at the top level.
    int elements = 0;
    for (pugi::xml_node c : doc.children())
    {
        if (c.type() == pugi::node_element && ++elements == 2)
        {
            const auto [line, position] = LineAndPosition(text, size_t(c.offset_debug()));
            RaiseXml("There are multiple root elements.", line, position);
        }
        const size_t visible =
            c.type() == pugi::node_pcdata ? std::string_view(c.value()).find_first_not_of(" \t\r\n") : 0;
        if (c.type() == pugi::node_pcdata && visible != std::string_view::npos)
        {
            const auto [line, position] = LineAndPosition(text, size_t(c.offset_debug()) + visible);
            RaiseXml("Data at the root level is invalid.", line, position);
        }
    }
    if (elements == 0)
        RaiseXml("Root element is missing.", 0, 0);
    // Built aside, so a failure leaves the earlier contents.
    Ref<XmlDocument> self(this);
    Ref<XmlNode> holder = scriptrt::New<XmlNode>();
    XmlAccess::Build(doc, holder.get(), self);
    children = holder->children ? holder->children : XmlNodeRefList::New();
    for (int32_t i = 0; i < children->get_Count(); ++i)
        (*children)[i]->parent = Ref<XmlNode>(this);
}

void XmlDocument::Load(Ref<String> filename)
{
    LoadXml(System::IO::File::ReadAllText(filename));
}

Ref<XmlElement> XmlDocument::get_DocumentElement()
{
    if (!children)
        return nullptr;
    for (int32_t i = 0; i < children->get_Count(); ++i)
        if ((*children)[i]->get_NodeType() == XmlNodeType::Element)
            return Ref<XmlElement>(static_cast<XmlElement*>((*children)[i].get()));
    return nullptr;
}

Ref<XmlNodeList> XmlDocument::GetElementsByTagName(Ref<String> n)
{
    return XmlAccess::ElementsNamed(this, n);
}

} // namespace System::Xml
