/*
 * Walks a node tree depth first, in document order, to gather text or find an element.
 */
#include "Platform/Xml/XmlNode.h"

namespace Velmora::Platform {

std::string XmlNode::InnerText() const {
    if (IsText()) return Value;
    std::string text;
    for (const auto& child : ChildNodes) text += child.InnerText();
    return text;
}

const XmlNode* XmlNode::FindFirstElement(const std::string& name) const {
    // Searching for "#text" therefore gives null, never a text node.
    if (IsText()) return nullptr;
    if (NodeName == name) return this;
    for (const auto& child : ChildNodes)
        if (const auto* found = child.FindFirstElement(name)) return found;
    return nullptr;
}

} // namespace Velmora::Platform
