#include "Platform/Launcher.h"

#include <QByteArray>
#include <QUrl>

#include <gtest/gtest.h>

namespace Velmora::Tests {
namespace {

// The address handed to the desktop carries a name's bytes, UTF-8 or not, unchanged.
TEST(LauncherUriTest, FileAddressesKeepEveryByteOfTheName) {
    EXPECT_EQ(Platform::Launcher::FileUri("/home/u/a b#?%.txt"), "file:///home/u/a%20b%23%3F%25.txt");
    EXPECT_EQ(Platform::Launcher::FileUri("/home/u/\xFF\xFE.txt"), "file:///home/u/%FF%FE.txt");
    EXPECT_EQ(Platform::Launcher::FileUri("/home/u/\xC3\xA9"), "file:///home/u/%C3%A9");
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(Platform::Launcher::FileUri("/d/\xFF\xFE.txt")));
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toEncoded().toStdString(), "file:///d/%FF%FE.txt");
}

} // namespace
} // namespace Velmora::Tests
