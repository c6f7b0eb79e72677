/*
 * Builds a node tree from XML text in one pass over a stream reader, with a stack of open elements
 * deciding where each new node is attached.
 */
#include "Platform/Xml/XmlDocument.h"

#include <QXmlStreamReader>

#include <stdexcept>

namespace Velmora::Platform {

XmlDocument XmlDocument::LoadXml(const std::string& text) {
    QXmlStreamReader reader(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    XmlDocument doc;
    std::vector<XmlNode*> open;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            XmlNode node{reader.name().toString().toStdString(), {}, {}};
            if (open.empty()) {
                if (haveRoot) throw std::runtime_error("The XML document has more than one root element.");
                doc.root_ = std::move(node);
                haveRoot = true;
                open.push_back(&doc.root_);
            } else {
                open.back()->ChildNodes.push_back(std::move(node));
                // The pointer stays valid while it is on the stack: a ChildNodes vector grows only
                // when its owner is the innermost open element, so after the pointers to its
                // earlier children were popped.
                open.push_back(&open.back()->ChildNodes.back());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Whitespace-only runs are dropped; <a>x<b/> </a> gives a two children, the text x and
            // b.
            if (!open.empty() && !reader.isWhitespace())
                open.back()->ChildNodes.push_back(XmlNode{"#text", reader.text().toString().toStdString(), {}});
            break;
        default:
            break;
        }
    }
    // The loop also ends on a parse error, so a partly built tree must be rejected here.
    if (reader.hasError())
        throw std::runtime_error("The XML document is not well formed (line " + std::to_string(reader.lineNumber()) +
                                 "): " + reader.errorString().toStdString());
    if (!haveRoot) throw std::runtime_error("The XML document has no root element.");
    return doc;
}

const XmlNode* XmlDocument::GetFirstElementByTagName(const std::string& name) const {
    return root_.FindFirstElement(name);
}

} // namespace Velmora::Platform
