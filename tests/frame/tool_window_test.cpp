// The tools' icons and version, and the message box of a tool's window.
#include "frame/tool_window.h"
#include "tests/support/message_box_probe.h"

#include <QMainWindow>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(ToolWindow, EachToolHasItsOwnIconAndTheBuildItsVersion)
{
    // Both are rendered at the same size, so the comparison below is about the pictures and not
    // their dimensions.
    const QImage isp = ToolIcon("korvaisp").pixmap(32, 32).toImage();
    const QImage test = ToolIcon("korvatest").pixmap(32, 32).toImage();
    EXPECT_FALSE(isp.isNull());
    EXPECT_FALSE(test.isNull());
    EXPECT_FALSE(SamePicture(isp, test));
    // QIcon may return a smaller pixmap than asked for but does not enlarge one, so each size
    // needs a source at least that big.
    for (int size : {16, 32, 64})
        EXPECT_EQ(ToolIcon("korvatest").pixmap(size, size).size(), QSize(size, size)) << size;
    EXPECT_TRUE(ToolIcon("other").isNull());
    // The anchors admit three dotted numbers and nothing around them: 1.2.3 passes, 1.2 does not.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(ToolVersion()).hasMatch())
        << ToolVersion().toStdString();
}

TEST(ToolWindow, AMessageBoxCarriesTheWindowsTitleAndIcon)
{
    QMainWindow window;
    window.setWindowTitle("Werkzeug");
    window.setWindowIcon(ToolIcon("korvaisp"));
    window.show();
    const SeenBox seen = NextMessageBox([&] { ShowToolMessage(&window, "Text"); });
    // Without a box the other fields have nothing to compare, so the test stops here.
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, "Werkzeug");
    EXPECT_EQ(seen.text, "Text");
    const QIcon icon = ToolIcon("korvaisp");
    EXPECT_TRUE(SamePicture(seen.icon, icon.pixmap(32, 32).toImage()));
    EXPECT_TRUE(SamePicture(seen.picture, icon.pixmap(48, 48).toImage()));
}

}  // namespace
