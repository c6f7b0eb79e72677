#pragma once
#include <string>
#include <vector>

namespace Velmora::Platform {

// One node of a loaded XML document: an element with its children, or a text node
// (named "#text").
struct XmlNode {
    std::string NodeName;
    std::string Value; // text nodes only
    std::vector<XmlNode> ChildNodes;

    bool IsText() const { return NodeName == "#text"; }
    // The concatenated text of the node and everything below it.
    std::string InnerText() const;
    // The first element of the name at or below this node, in document order.
    const XmlNode* FindFirstElement(const std::string& name) const;
};

} // namespace Velmora::Platform
