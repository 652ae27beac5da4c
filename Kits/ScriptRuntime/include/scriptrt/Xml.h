#pragma once
// System.Xml: a document object model read by pugixml.
//
//   Ref<XmlDocument> doc = XmlDocument::New();
//   doc->LoadXml(text);                                    // XmlException with line and position on bad XML
//   for (Ref<XmlNode> n : *doc->get_DocumentElement()->get_ChildNodes()->Items())
//       if (n->get_NodeType() == XmlNodeType::Element) key = Cast<XmlElement>(n)->GetAttribute("key"_s);
//
// Whitespace-only text between elements is dropped (PreserveWhitespace false); comments, CDATA
// and the declaration are kept as nodes. Documents nest to any depth without recursion. The DOM
// is read-only apart from attribute values and node values; there is no XPath and no DTD
// processing (a DOCTYPE is skipped, entities other than the predefined and character ones stay
// as written).
#include <cstdint>

#include "scriptrt/Collections.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Object.h"

#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"

namespace System::Xml
{

enum class XmlNodeType : int32_t
{
    None = 0,
    Element = 1,
    Attribute = 2,
    Text = 3,
    CDATA = 4,
    EntityReference = 5,
    Entity = 6,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
    DocumentType = 10,
    DocumentFragment = 11,
    Notation = 12,
    Whitespace = 13,
    SignificantWhitespace = 14,
    EndElement = 15,
    EndEntity = 16,
    XmlDeclaration = 17
};
SCRIPT_ENUM(XmlNodeType, "System.Xml", None, Element, Attribute, Text, CDATA, EntityReference, Entity,
            ProcessingInstruction, Comment, Document, DocumentType, DocumentFragment, Notation, Whitespace,
            SignificantWhitespace, EndElement, EndEntity, XmlDeclaration);

class XmlException : public SystemException
{ // "System.Xml.XmlException"
    SCRIPT_EXCEPTION(XmlException, SystemException);

public:
    void ctor();
    void ctor(scriptrt::Ref<String> message) { _message = message; }
    void ctor(scriptrt::Ref<String> message, scriptrt::Ref<Exception> inner)
    {
        _message = message;
        _innerException = inner;
    }
    // The message gets " Line n, position p." appended, as the class library's does.
    void ctor(scriptrt::Ref<String> message, scriptrt::Ref<Exception> inner, int32_t lineNumber, int32_t linePosition);
    int32_t get_LineNumber() { return lineNumber; }
    int32_t get_LinePosition() { return linePosition; }

    int32_t lineNumber;
    int32_t linePosition;
};

class XmlNode;
class XmlDocument;
class XmlElement;
class XmlAttributeCollection;
using XmlNodeRefList = System::Collections::Generic::List<scriptrt::Ref<XmlNode>>;

class XmlNodeList : public Object, public System::Collections::Generic::IEnumerable<scriptrt::Ref<XmlNode>>
{ // "System.Xml.XmlNodeList"
    SCRIPT_CLASS(XmlNodeList, Object);

public:
    int32_t get_Count() { return nodes->get_Count(); }
    scriptrt::Ref<XmlNode> Item(int32_t index); // null past the end
    scriptrt::Ref<XmlNode> get_ItemOf(int32_t index) { return Item(index); }
    XmlNodeRefList& Items() { return *nodes; }
    scriptrt::Ref<System::Collections::Generic::IEnumerator<scriptrt::Ref<XmlNode>>> GetTypedEnumerator() override
    {
        return nodes->GetTypedEnumerator();
    }
    scriptrt::Ref<System::Collections::IEnumerator> GetBoxedEnumerator() override
    {
        return nodes->GetBoxedEnumerator();
    }

private:
    friend struct XmlAccess;
    scriptrt::Ref<XmlNodeRefList> nodes;
};

class XmlNode : public Object
{ // "System.Xml.XmlNode"
    SCRIPT_CLASS(XmlNode, Object);

public:
    scriptrt::Ref<String> get_Name() { return name; }
    scriptrt::Ref<String> get_LocalName();              // the name after any prefix
    scriptrt::Ref<String> get_Prefix();                 // the prefix before ':' or ""
    scriptrt::Ref<String> get_Value() { return value; } // text, CDATA, comments, attributes; else null
    void set_Value(scriptrt::Ref<String> v);            // InvalidOperationException on elements and documents
    XmlNodeType get_NodeType() { return nodeType; }
    scriptrt::Ref<String> get_InnerText(); // the text of all descendant text and CDATA nodes
    scriptrt::Ref<String> get_InnerXml();
    scriptrt::Ref<String> get_OuterXml();
    scriptrt::Ref<XmlNode> get_ParentNode() { return parent; }
    scriptrt::Ref<XmlDocument> get_OwnerDocument() { return owner; }
    scriptrt::Ref<XmlNodeList> get_ChildNodes();
    bool get_HasChildNodes() { return children && children->get_Count() > 0; }
    scriptrt::Ref<XmlNode> get_FirstChild();
    scriptrt::Ref<XmlNode> get_LastChild();
    scriptrt::Ref<XmlNode> get_NextSibling();
    scriptrt::Ref<XmlNode> get_PreviousSibling();
    scriptrt::Ref<XmlAttributeCollection> get_Attributes() { return attributes; } // null unless an element
    scriptrt::Ref<XmlElement> get_Item(scriptrt::Ref<String> name);               // first child element of that name

protected:
    friend struct XmlAccess;
    friend class XmlElement;
    friend class XmlDocument;
    scriptrt::Ref<String> name;
    scriptrt::Ref<String> value;
    scriptrt::Ref<XmlNode> parent;
    scriptrt::Ref<XmlDocument> owner;
    scriptrt::Ref<XmlNodeRefList> children;
    scriptrt::Ref<XmlAttributeCollection> attributes;
    int32_t indexInParent;
    XmlNodeType nodeType;
};

class XmlAttribute : public XmlNode
{ // "System.Xml.XmlAttribute"
    SCRIPT_CLASS(XmlAttribute, XmlNode);

public:
    scriptrt::Ref<XmlElement> get_OwnerElement();
};

class XmlNamedNodeMap : public Object
{ // "System.Xml.XmlNamedNodeMap"
    SCRIPT_CLASS(XmlNamedNodeMap, Object);

public:
    int32_t get_Count() { return items->get_Count(); }
    scriptrt::Ref<XmlNode> Item(int32_t index); // null past the end
    scriptrt::Ref<XmlNode> GetNamedItem(scriptrt::Ref<String> name);

protected:
    friend struct XmlAccess;
    friend class XmlElement;
    scriptrt::Ref<System::Collections::Generic::List<scriptrt::Ref<XmlAttribute>>> items;
};

class XmlAttributeCollection : public XmlNamedNodeMap
{ // "System.Xml.XmlAttributeCollection"
    SCRIPT_CLASS(XmlAttributeCollection, XmlNamedNodeMap);

public:
    scriptrt::Ref<XmlAttribute> get_ItemOf(int32_t index); // null past the end
    scriptrt::Ref<XmlAttribute> get_ItemOf(scriptrt::Ref<String> name);
};

class XmlElement : public XmlNode
{ // "System.Xml.XmlElement"
    SCRIPT_CLASS(XmlElement, XmlNode);

public:
    scriptrt::Ref<String> GetAttribute(scriptrt::Ref<String> name); // "" when absent
    bool HasAttribute(scriptrt::Ref<String> name);
    void SetAttribute(scriptrt::Ref<String> name, scriptrt::Ref<String> value);
    bool get_HasAttributes() { return attributes->get_Count() > 0; }
    bool get_IsEmpty() { return !get_HasChildNodes(); }
    scriptrt::Ref<XmlNodeList> GetElementsByTagName(scriptrt::Ref<String> name); // "*": all
};

class XmlText : public XmlNode
{ // "System.Xml.XmlText"
    SCRIPT_CLASS(XmlText, XmlNode);
};
class XmlCDataSection : public XmlNode
{ // "System.Xml.XmlCDataSection"
    SCRIPT_CLASS(XmlCDataSection, XmlNode);
};
class XmlComment : public XmlNode
{ // "System.Xml.XmlComment"
    SCRIPT_CLASS(XmlComment, XmlNode);
};
class XmlDeclaration : public XmlNode
{ // "System.Xml.XmlDeclaration"
    SCRIPT_CLASS(XmlDeclaration, XmlNode);
};
class XmlProcessingInstruction : public XmlNode
{ // "System.Xml.XmlProcessingInstruction"
    SCRIPT_CLASS(XmlProcessingInstruction, XmlNode);
};

class XmlDocument : public XmlNode
{ // "System.Xml.XmlDocument"
    SCRIPT_CLASS(XmlDocument, XmlNode);

public:
    void ctor();
    // Replaces the document's contents; on XmlException the document keeps its earlier contents.
    void LoadXml(scriptrt::Ref<String> xml);
    void Load(scriptrt::Ref<String> filename); // through File.ReadAllText
    scriptrt::Ref<XmlElement> get_DocumentElement();
    scriptrt::Ref<XmlNodeList> GetElementsByTagName(scriptrt::Ref<String> name);
    bool get_PreserveWhitespace() { return preserveWhitespace; }
    void set_PreserveWhitespace(bool v) { preserveWhitespace = v; }

private:
    bool preserveWhitespace;
};

} // namespace System::Xml

#pragma pop_macro("SCRIPTRT_IMAGE")
