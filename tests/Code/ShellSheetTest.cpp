// Where the main window's sheets open, on a real X server: whoever shows a
// window-modal dialog on the main window, it drops from under the header.

#include "BrennowCode/MainWindowCtrl.h"
#include "BrennowCode/PJDocument.h"

#include "Foundation/MGMessageBox.h"

#include "../support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>

using TestEnvironment::processEventsUntil;

TEST(ShellSheet, WindowModalDialogsOpenUnderTheHeaderCentredAcrossTheMainWindow)
{
    PJDocument::defaultDocument().newOne();
    MainWindowCtrl window;
    window.move(120, 90);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The header's top: the window's, under its menu bar.
    QRect main = window.geometry();
    if (window.menuWidget() && window.menuWidget()->isVisible())
        main.setTop(main.top() + window.menuWidget()->height());

    // The application's own message box and a plain dialog of a page.
    QPointer<MGMessageBox> box = new MGMessageBox;
    box->setMessageString(QStringLiteral("A question"));
    box->setDefaultBtnString(QStringLiteral("OK"));
    box->beginSheet(&window);
    auto* page = window.centralWidget();
    QDialog dialog(page);
    dialog.resize(333, 150);
    dialog.setWindowModality(Qt::WindowModal);
    // A dialog of another window is left where Qt puts it.
    QWidget other;
    other.setGeometry(700, 500, 300, 200);
    other.show();
    QDialog foreign(&other);
    foreign.setWindowModality(Qt::WindowModal);
    foreign.resize(100, 80);
    foreign.show();
    dialog.show();

    for (QWidget* sheet : {static_cast<QWidget*>(box.data()), static_cast<QWidget*>(&dialog)}) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        const QRect frame = sheet->frameGeometry();
        SCOPED_TRACE(sheet->metaObject()->className());
        EXPECT_EQ(frame.top(), main.top() + 38);
        EXPECT_LE(std::abs(frame.center().x() - main.center().x()), 1);
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&foreign));
    EXPECT_NE(foreign.frameGeometry().top(), main.top() + 38);
    EXPECT_EQ(MainWindowCtrl::sheetTopLeft(QRect(100, 100, 1000, 700), QSize(400, 200)), QPoint(400, 138));
    if (box)
        box->close();
}
