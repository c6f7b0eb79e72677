#include "Platform/Pickers.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace Velmora::Tests {
namespace {

QGuiApplication& PickerApplication() {
    if (auto* existing = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "velmora_tests_Views";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt Quick's theme must outlive the static destructors at exit.
    static auto* app = new QGuiApplication(argc, argv);
    return *app;
}

TEST(PickerHostTest, ThePickersOpenWithTheirOptionsAndACancelYieldsNone) {
    PickerApplication();
    auto dispatcher = TestDispatcher();
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.loadData(R"(
        import QtQuick
        import Velmora.Views
        Window { width: 800; height: 600; visible: true; PickerHost {} }
    )");
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto* root = engine.rootObjects().first();
    auto* fileDialog = root->findChild<QObject*>(QStringLiteral("fileDialog"));
    auto* folderDialog = root->findChild<QObject*>(QStringLiteral("folderDialog"));
    ASSERT_NE(fileDialog, nullptr);
    ASSERT_NE(folderDialog, nullptr);

    Platform::FileSavePickerOptions save;
    save.DefaultFileExtension = ".JQP";
    save.SuggestedFileName = "JQPSettings";
    save.FileTypeChoices.push_back({"JQP", {".JQP"}});
    auto saved = Platform::Pickers::Current()->PickSaveFileAsync(save);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileDialog->property("visible").toBool(); }));
    EXPECT_EQ(fileDialog->property("nameFilters").toStringList(), QStringList{QStringLiteral("JQP (*.JQP)")});
    EXPECT_EQ(fileDialog->property("defaultSuffix").toString(), QStringLiteral("JQP"));
    EXPECT_TRUE(fileDialog->property("selectedFile").toUrl().toLocalFile().endsWith(QStringLiteral("/JQPSettings.JQP")));
    QMetaObject::invokeMethod(fileDialog, "reject");
    dispatcher->RunUntilIdle();
    ASSERT_TRUE(saved.IsCompleted());
    EXPECT_EQ(saved.Result(), std::nullopt);

    auto folder = Platform::Pickers::Current()->PickSingleFolderAsync({Platform::PickerLocation::DocumentsLibrary, {"*"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return folderDialog->property("visible").toBool(); }));
    QMetaObject::invokeMethod(folderDialog, "reject");
    dispatcher->RunUntilIdle();
    ASSERT_TRUE(folder.IsCompleted());
    EXPECT_EQ(folder.Result(), std::nullopt);
}

} // namespace
} // namespace Velmora::Tests
