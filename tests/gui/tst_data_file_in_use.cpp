// A data file held by another running copy of the program: opening it warns that it is in use
// and leaves it read-only, and not a byte of it changes.

#include "gui_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixture;

namespace {

// The other copy: a process of its own that opens `path` and holds it until `release`.
struct OtherCopy {
    pid_t pid = -1;
    int go = -1;
    bool opened = false;

    explicit OtherCopy(const QString& path)
    {
        int ready[2];
        int hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(hold[1]);
            DataFile file;
            const char ok = file.open(path, nullptr) == DataFile::OpenResult::Opened ? 1 : 0;
            if (::write(ready[1], &ok, 1) != 1)
                ::_exit(2);
            char byte;
            while (::read(hold[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        go = hold[1];
        char ok = 0;
        opened = ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~OtherCopy() { release(); }
    void release()
    {
        if (pid <= 0)
            return;
        ::close(go);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QMessageBox* warningBox()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("warning") && w->isVisible())
            return qobject_cast<QMessageBox*>(w);
    }
    return nullptr;
}

} // namespace

class TestDataFileInUse : public QObject {
    Q_OBJECT
private slots:
    void openWarnsInUse();
    // main's status line names the read-only state, and its mark stays while it lasts.
    void readOnlyStaysSaid();
};

void TestDataFileInUse::openWarnsInUse()
{
    WorkFolder folder;
    const QString path = folder.path(QStringLiteral("sites.dat"));
    const QByteArray old =
        slotBytes(liveFlags(), "http://a/") + slotBytes(deletedFlags, "http://b/");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }

    OtherCopy other(path);
    QVERIFY(other.opened);
    {
        AppContext app;
        app.run.data_file = path;
        QSignalSpy warned(&app, &AppContext::warned);
        app.open_data_file();
        const QString text = QStringLiteral("Data file \"%1\" is in use by another copy of FELDO "
                                            "ZORVAL; it is open read-only")
                                 .arg(path);
        QCOMPARE(warned.count(), 1);
        QCOMPARE(app.warnings(), QStringList{text});
        QMessageBox* box = warningBox();
        QVERIFY(box);
        QCOMPARE(box->text(), text);
        box->close();
        // Browsing goes on over the two slots.
        QCOMPARE(app.run.rec_count, 2);
        QVERIFY(app.run.data_handle.isOpen());
        QVERIFY(app.run.data_handle.isReadOnly());
        app.run.data_handle.close();
    }
    QCOMPARE(fileBytes(path), old);

    // With the other copy gone the same file opens without a word.
    other.release();
    AppContext app;
    app.run.data_file = path;
    app.open_data_file();
    QCOMPARE(app.warnings(), QStringList{});
    QVERIFY(!app.run.data_handle.isReadOnly());
    QCOMPARE(app.run.rec_count, 2);
    QCOMPARE(fileBytes(path), old);
}

void TestDataFileInUse::readOnlyStaysSaid()
{
    WorkFolder folder;
    folder.writeStandard();
    const QByteArray old = slotBytes(liveFlags(), "http://a/");
    folder.write(QStringLiteral("sites.dat"), old);
    OtherCopy other(folder.path(QStringLiteral("sites.dat")));
    QVERIFY(other.opened);

    Program program;
    QVERIFY(program.start());
    const QString note =
        QStringLiteral("Read only: another copy of the program has this list open");
    QCOMPARE(program.main->statusText(), note);
    QCOMPARE(program.main->readOnlyNote(), note);
    auto* mark = program.main->findChild<QLabel*>(QStringLiteral("read_only"));
    QVERIFY(mark && mark->isVisible());
    QCOMPARE(mark->text(), QStringLiteral("READ ONLY"));
    // The warning closed and another command said its word: the mark stays.
    if (QMessageBox* box = warningBox())
        box->close();
    program.shortcut(Qt::Key_R);
    QCOMPARE(program.main->readOnlyNote(), note);
    QVERIFY(mark->isVisible());
    QCOMPARE(program.app.run.data_handle.isReadOnly(), true);
}

QTEST_MAIN(TestDataFileInUse)
#include "tst_data_file_in_use.moc"
