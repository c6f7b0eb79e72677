#pragma once
#include "Platform/Xml/XmlNode.h"

#include <string>

namespace Velmora::Platform {

// A parsed XML document. LoadXml fails with a runtime error naming the line on malformed
// input.
class XmlDocument {
public:
    static XmlDocument LoadXml(const std::string& text);

    const XmlNode& DocumentElement() const { return root_; }
    // The first element of the name in document order (ordinal, case-sensitive), or null.
    const XmlNode* GetFirstElementByTagName(const std::string& name) const;

private:
    XmlNode root_;
};

} // namespace Velmora::Platform
