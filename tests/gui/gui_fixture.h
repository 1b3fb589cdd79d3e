#pragma once

// Shared by the window tests: the fixture files of file_fixture.h and the program started through
// its real splash window.

#include "app/app_context.h"
#include "app/opening.h"
#include "file_fixture.h"
#include "ui/main/main_window.h"
#include "ui/main/ui_font.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace fixture {

// The program as a user starts it: the splash, then START.
class Program {
public:
    Program()
    {
        setUpUiLook();
        opening = new Opening(app);
        opening->show();
    }
    ~Program()
    {
        if (!app.ended())
            app.quit();
        delete opening;
    }
    MainWindow* start()
    {
        auto* startButton = opening->findChild<QPushButton*>(QStringLiteral("Command1"));
        QTest::mouseClick(startButton, Qt::LeftButton);
        main = app.main();
        if (main)
            main->activateWindow();
        return main;
    }
    QLineEdit* text(int k) const
    {
        return main->findChild<QLineEdit*>(QStringLiteral("Text%1").arg(k));
    }
    QCheckBox* check(int k) const
    {
        return main->findChild<QCheckBox*>(QStringLiteral("Check%1").arg(k));
    }
    QPushButton* button(int k) const
    {
        return main->findChild<QPushButton*>(QStringLiteral("Command%1").arg(k));
    }
    QAction* action(const char* name) const
    {
        return main->findChild<QAction*>(QLatin1String(name));
    }

    // Ctrl+`key` typed into Text1, as a user presses a menu shortcut.
    void shortcut(Qt::Key key)
    {
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        text(1)->setFocus();
        QTest::keyClick(text(1), key, Qt::ControlModifier);
    }
    // Opens the menu `menuName` with Alt+`accessKey` and clicks its item `actionName`.
    void menuItem(const char* menuName, Qt::Key accessKey, const char* actionName)
    {
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        auto* menu = main->findChild<QMenu*>(QLatin1String(menuName));
        QVERIFY(menu);
        text(1)->setFocus();
        QTest::keyClick(text(1), accessKey, Qt::AltModifier);
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(action(actionName)).center());
        QTRY_VERIFY(!menu->isVisible());
    }
    // Replaces the text of Text k as a user does: select all, then type.
    void type(int k, const QString& value)
    {
        text(k)->setFocus();
        text(k)->selectAll();
        QTest::keyClick(text(k), Qt::Key_Backspace);
        QTest::keyClicks(text(k), value);
    }

    AppContext app;
    QPointer<Opening> opening;
    MainWindow* main = nullptr;
};

} // namespace fixture
