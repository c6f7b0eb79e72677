#pragma once
#include <QUrl>

#include <functional>
#include <string>

namespace Velmora::Views {

class Page;

// The pages a frame can show, by type name: the page class's factory and its markup.
class PageRegistry {
public:
    struct Entry {
        QUrl Markup;
        std::function<Page*()> Create;
    };
    // Adds or replaces a page type.
    static void Register(const std::string& typeName, QUrl markup, std::function<Page*()> create);
    template <typename T>
    static void Register(const std::string& typeName, QUrl markup) {
        Register(typeName, std::move(markup), [] { return static_cast<Page*>(new T()); });
    }
    // Null when the type is not registered.
    static const Entry* Find(const std::string& typeName);
};

// Registers the program's pages; called once before the window opens (and by page tests).
void RegisterPages();

} // namespace Velmora::Views
