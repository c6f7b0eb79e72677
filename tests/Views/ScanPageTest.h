#pragma once
// The program's services, scripted hosts and a private tree for the scan pages' tests.
#include "PageHarness.h"
#include "ViewModels/StoreAndDialogServices.h"

#include "Shared/VMBase.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Velmora::Tests {

// A JPEG of some 30 KB, a different picture for each hue (noise keeps the file above the
// default size filter).
inline void WritePicture(const std::filesystem::path& path, int hue) {
    std::filesystem::create_directories(path.parent_path());
    QImage image(320, 240, QImage::Format_RGB32);
    QRandomGenerator noise(static_cast<quint32>(hue) + 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor::fromHsv(hue, 90 + (x + y) % 120, 150 + static_cast<int>(noise.bounded(60))));
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "JPG", 95));
}

class ScanPageTest : public PageServicesTest {
protected:
    void SetUp() override {
        PageServicesTest::SetUp();
        PageHarness::Application();
    }
    void TearDown() override {
        // A dialog left open would keep every later dialog of the process from showing.
        while (dialogs_->HasOpenDialog()) {
            dialogs_->Answer(Platform::ContentDialogResult::None);
            Run();
        }
        PageServicesTest::TearDown();
    }

    std::string P(const std::string& relative) const { return (tree_.Path() / relative).string(); }

    static std::vector<std::string> FolderNames(const Shared::VMBase& vm) {
        std::vector<std::string> names;
        for (const auto& f : *vm.FolderList()) names.push_back(f->FolderName);
        return names;
    }

    // The shown items under root with this objectName, in scene order (top to bottom);
    // delegates parked for reuse are hidden and left out.
    static std::vector<QQuickItem*> FindAll(QQuickItem* root, const QString& name) {
        std::vector<QQuickItem*> found;
        Collect(root, name, found);
        std::stable_sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        return found;
    }
    static std::vector<std::string> Texts(QQuickItem* root, const QString& name) {
        std::vector<std::string> texts;
        for (auto* item : FindAll(root, name)) texts.push_back(item->property("text").toString().toStdString());
        return texts;
    }

private:
    static void Collect(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& found) {
        if (!item || !item->isVisible()) return;
        if (item->objectName() == name) found.push_back(item);
        for (auto* child : item->childItems()) Collect(child, name, found);
    }
};

} // namespace Velmora::Tests
