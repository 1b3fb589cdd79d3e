#pragma once

// The file dialogs' tests: a folder tree in the working folder and handles on the file access
// dialog's controls.

#include "gui_fixture.h"
#include "ui/files/drive_list.h"
#include "ui/files/file_access.h"
#include "ui/files/file_list.h"
#include "ui/files/folder_list.h"
#include "ui/files/message_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>

namespace fixture {

// a.txt, b.htm, Z.HTM, "my file.dat", 日本語.txt, a folder sub holding inner.htm, beside the
// standard env.dat, env001.zvl and sites.dat.
inline void writeTree(const WorkFolder& folder)
{
    folder.writeStandard();
    for (const char* name : {"a.txt", "b.htm", "Z.HTM", "my file.dat"})
        folder.write(QString::fromUtf8(name), QByteArray(name));
    folder.write(QStringLiteral("日本語.txt"), "jp");
    QDir(folder.path()).mkdir(QStringLiteral("sub"));
    folder.write(QStringLiteral("sub/inner.htm"), "inner");
}

struct Access {
    explicit Access(FileAccess* dialog) : w(dialog) {}
    QLineEdit* text(int k) const
    {
        return w->findChild<QLineEdit*>(QStringLiteral("Text%1").arg(k));
    }
    QComboBox* combo() const { return w->findChild<QComboBox*>(QStringLiteral("Combo1")); }
    FolderList* dir() const { return w->findChild<FolderList*>(QStringLiteral("Dir1")); }
    FileList* files() const { return w->findChild<FileList*>(QStringLiteral("File1")); }
    DriveList* drive() const { return w->findChild<DriveList*>(QStringLiteral("Drive1")); }
    QPushButton* button(int k) const
    {
        return w->findChild<QPushButton*>(QStringLiteral("Command%1").arg(k));
    }
    void click(int k) const { QTest::mouseClick(button(k), Qt::LeftButton); }
    void typeName(const QString& name) const
    {
        text(1)->clear();
        // Key by key; a character beyond ASCII comes as the text an input method would send.
        for (const QChar c : name)
            QTest::sendKeyEvent(QTest::Click, text(1), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void clickFile(const QString& name) const
    {
        const auto found = files()->findItems(name, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(name));
        files()->scrollToItem(found.first());
        QTest::mouseClick(files()->viewport(), Qt::LeftButton, {},
                          files()->visualItemRect(found.first()).center());
    }
    FileAccess* w;
};

inline void trigger(MainWindow* main, const char* action)
{
    main->findChild<QAction*>(QLatin1String(action))->trigger();
}

} // namespace fixture
