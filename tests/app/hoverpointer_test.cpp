// The hover pointer as the user meets it: mouse moves are handed to the
// window's platform window, as the window system hands them over, and Qt
// routes them to the control under the mouse and on to its parents.
#include "filetree.h"
#include "scripteddialogs.h"
#include "search/engineserver.h"
#include "startedwindowfixture.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace velmora {
namespace {

class HoverPointer : public testing::StartedWindow<search::EngineServer, ::testing::Test, testing::ScriptedDialogs> {
protected:
    void SetUp() override
    {
        testing::writeBytes(programFolder.filePath(QStringLiteral("HAND-M.CUR")),
                            testing::fileBytes(QStringLiteral(VELMORA_BIN_DIR "/HAND-M.CUR")));
        startWindow();
        ASSERT_TRUE(showWindow());
        ASSERT_TRUE(window->customPointerImage().has_value()) << "the build draws the hand cursor";
    }

    // Window coordinates of a point inside a control (its middle, unless
    // an offset from its top left is given).
    QPoint at(const QWidget *control, std::optional<QPoint> offset = std::nullopt) const
    {
        const QPoint local = offset.value_or(control->rect().center());
        return control->mapTo(window.get(), local);
    }
    void moveTo(QPoint point) { QTest::mouseMove(window->windowHandle(), point); }
};

// Where the mouse goes, in order, and the pointer the window then shows.
struct Stop {
    const char *where;
    std::function<QPoint(MainWindow &)> point;
    Pointer expected;
};

}  // namespace

TEST_F(HoverPointer, TheHandShowsWhileTheMouseRestsOverAButton)
{
    MainWindow &w = *window;
    auto middle = [this](auto control) { return [this, control](MainWindow &m) { return at(control(m)); }; };
    const Stop stops[] = {
        {"window background, left of Help", [](MainWindow &) { return QPoint(3, 3); }, Pointer::Default},
        {"Help", middle([](MainWindow &m) { return m.pushButton(5); }), Pointer::Custom},
        {"Add Visio File(s)", middle([](MainWindow &m) { return m.pushButton(1); }), Pointer::Custom},
        {"a second move over the same button", [this](MainWindow &m) { return at(m.pushButton(1)) + QPoint(4, 1); },
         Pointer::Custom},
        {"between two buttons", [this](MainWindow &m) { return at(m.pushButton(1), QPoint(10, -2)); },
         Pointer::Default},
        {"\"+\" inside Frame1", middle([](MainWindow &m) { return m.pushButton(12); }), Pointer::Custom},
        {"Text1 after a button keeps the hand", middle([](MainWindow &m) { return m.text1(); }), Pointer::Custom},
        {"Option3 keeps the hand", middle([](MainWindow &m) { return m.option(3); }), Pointer::Custom},
        {"Frame1's own background", [this](MainWindow &m) { return at(m.frame1(), QPoint(3, m.frame1()->height() - 3)); },
         Pointer::Default},
        {"Start Searching", middle([](MainWindow &m) { return m.pushButton(7); }), Pointer::Custom},
        {"Frame2's own background", [this](MainWindow &m) { return at(m.frame2(), QPoint(m.frame2()->width() - 5, 5)); },
         Pointer::Default},
        {"Clear List of the results", middle([](MainWindow &m) { return m.pushButton(2); }), Pointer::Custom},
        {"the results list", middle([](MainWindow &m) { return m.listView2()->viewport(); }), Pointer::Default},
    };
    for (const Stop &stop : stops) {
        moveTo(stop.point(w));
        EXPECT_EQ(w.pointer(), stop.expected) << stop.where;
        const Qt::CursorShape shape = stop.expected == Pointer::Custom ? Qt::BitmapCursor : Qt::ArrowCursor;
        EXPECT_EQ(w.cursor().shape(), shape) << stop.where;
    }
}

TEST_F(HoverPointer, OnlyStartStopShowsTheHandOverTheBusyPointer)
{
    MainWindow &w = *window;
    w.setPointer(Pointer::Busy);
    moveTo(at(w.pushButton(1)));
    EXPECT_EQ(w.pointer(), Pointer::Busy);
    moveTo(QPoint(3, 3));
    EXPECT_EQ(w.pointer(), Pointer::Busy);
    moveTo(at(w.pushButton(7)));
    EXPECT_EQ(w.pointer(), Pointer::Custom) << "the hand shows over \"Stop Searching\" during a run";
}

TEST_F(HoverPointer, TheHandStaysWhileAButtonIsHeldDown)
{
    MainWindow &w = *window;
    QPushButton *button = w.pushButton(10);
    QTest::mousePress(w.windowHandle(), Qt::LeftButton, {}, at(button));
    moveTo(at(button) + QPoint(5, 0));
    EXPECT_EQ(w.pointer(), Pointer::Custom);
    // Released off the button, so that it is not clicked.
    QTest::mouseRelease(w.windowHandle(), Qt::LeftButton, {}, QPoint(3, 3));
}

}  // namespace velmora
