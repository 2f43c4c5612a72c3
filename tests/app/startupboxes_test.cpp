// The boxes that start-up shows, through the real Qt dialogs: they stand
// centred on the main window, where it is about to open, even though the
// window shows only after start-up.
#include "app/mainwindow.h"
#include "app/qtdialogs.h"
#include "search/engineserver.h"
#include "shell/settings.h"
#include "startedwindowfixture.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

class StartUpBoxes : public testing::StartedWindow<search::EngineServer, ::testing::Test, QtDialogs> {
protected:
    void SetUp() override {}
};

TEST_F(StartUpBoxes, StandCentredOnTheMainWindow)
{
    // A stored option that cannot be read as a boolean: start-up shows the
    // application error box for that step.
    WriteSetting(QStringLiteral("Option2"), QStringLiteral("maybe"));

    MainWindow &window = buildWindow();
    dialogs.setParent(&window);

    // Each box is measured once it shows, then closed.
    std::vector<QRect> boxes;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()); box && box->isVisible()) {
            boxes.push_back(box->frameGeometry());
            box->done(0);
        }
    });
    closer.start();
    window.load();
    closer.stop();

    ASSERT_EQ(boxes.size(), 1u);
    const QPoint windowCentre = window.frameGeometry().center();
    const QPoint boxCentre = boxes[0].center();
    EXPECT_LE(std::abs(boxCentre.x() - windowCentre.x()), 2) << boxCentre.x() << " vs " << windowCentre.x();
    EXPECT_LE(std::abs(boxCentre.y() - windowCentre.y()), 2) << boxCentre.y() << " vs " << windowCentre.y();
}

}  // namespace
}  // namespace velmora
