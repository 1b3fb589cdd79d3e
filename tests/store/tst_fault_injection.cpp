/*
 * Puts the storage code through real failures and checks how they are reported and, where
 * something was to be written, that the old bytes stay. OtherCopy forks a helper process and talks
 * to it over two pipes, one telling how its open went and one to end it. The permission cases open
 * up the temporary folder, restrict the target and act in a child as an unprivileged user; the
 * child prints what differed, the parent gets only a status. init and cleanup give every row a
 * folder of its own.
 */
#include "commands/bookmark_import.h"
#include "store/data_file.h"
#include "store/env_file.h"
#include "store/item_file.h"
#include "store/links_file.h"
#include "store/store_fixture.h"
#include "tests/store_reports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Faults that really happen to a running program: another copy holding the data file (and dying),
// the folder taken away, permissions withdrawn. Every case checks the stored bytes afterwards.

namespace {

// A slot built by hand from the layout: 24 flag bytes, then address, name and comment of 120.
QByteArray liveSlot(const QByteArray& address)
{
    // 24 + 120 + 240 = 384 bytes. leftJustified does not cut here, so an address over 120 bytes
    // would make the slot too long.
    return QByteArray(24, '.') + address.leftJustified(120, ' ') + QByteArray(240, ' ');
}

SiteRecord recordWithAddress(const QString& address)
{
    SiteRecord record;
    record.setFlags(blank_flags);
    record.setAddress(address);
    return record;
}

// Another copy of the program in a process of its own: it opens `path`, says how that went, and
// holds the file until it is released or killed.
class OtherCopy {
public:
    // Returns once the child has tried to open the file or has died, so opened() is settled by
    // then. If a pipe or the fork fails, the result stays Failed.
    explicit OtherCopy(const QString& path)
    {
        // ready carries one byte from child to parent. go carries no data: closing its write end
        // is what tells the child to leave.
        int ready[2];
        int go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0)
            return;
        m_pid = ::fork();
        // Each side closes the ends it does not use. If the child kept go[1], its read on go would
        // never see the end; if the parent kept ready[1], it would wait for good on a child that
        // died early.
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            // Held until the process ends. _exit runs no destructors, so it is the kernel that
            // lets go of the file.
            DataFile file;
            // The enum value travels as one byte and is cast back in the parent.
            const char result = char(file.open(path, nullptr));
            if (::write(ready[1], &result, 1) != 1)
                ::_exit(2);
            char byte;
            // Blocks until the parent closes go[1]; read then returns 0 and the loop ends.
            while (::read(go[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        m_go = go[1];
        char result = -1;
        // A child that died before it wrote gives 0 here, and m_result stays Failed.
        if (::read(ready[0], &result, 1) == 1)
            m_result = DataFile::OpenResult(result);
        ::close(ready[0]);
    }
    // A test that stops at a failed check still ends its child and waits for it.
    ~OtherCopy() { release(); }

    bool opened() const { return m_result == DataFile::OpenResult::Opened; }

    // The other copy ends normally (SIGTERM would be a clean end too) or crashes (SIGKILL).
    void release(int signal = 0)
    {
        // Covers a second call and a failed fork. A pid of -1 must not reach kill, which would
        // take it as every process it may signal.
        if (m_pid <= 0)
            return;
        // The signal goes out before the pipe is closed; the other way round the child could end
        // normally first.
        if (signal)
            ::kill(m_pid, signal);
        ::close(m_go);
        ::waitpid(m_pid, nullptr, 0);
        // waitpid has returned, so the child is gone and with it its hold on the file. The number
        // may be given to another process and is forgotten.
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;
    DataFile::OpenResult m_result = DataFile::OpenResult::Failed;
};

const QString in_use = QStringLiteral(
    "Data file \"%1\" is in use by another copy of FELDO ZORVAL; it is open read-only");
const QString gone = QStringLiteral("Data file \"%1\" was removed or replaced by another program; "
                                    "nothing was written.");

} // namespace

class TestFaultInjection : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void otherCopyHoldsFile_data();
    void otherCopyHoldsFile();
    void folderRemoved_data();
    void folderRemoved();
    void textFileFolderRemoved_data();
    void textFileFolderRemoved();
    void fullDiskOverShortSlot_data();
    void fullDiskOverShortSlot();
    void readOnlyDataFile();
    void readOnlyFolder();
    void unreadableLinksFile();
    void unreadableBookmarkFile();

private:
    // A pointer, so that init can make a new folder for each row and cleanup can remove it.
    QTemporaryDir* m_dir = nullptr;
    QString m_path;
};

void TestFaultInjection::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // Only the path is set; a test that needs the file writes it itself.
    m_path = m_dir->filePath(QStringLiteral("sites.dat"));
}

// Qt Test calls this after a failed row too. Deleting the QTemporaryDir removes the folder with
// its contents.
void TestFaultInjection::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestFaultInjection::otherCopyHoldsFile_data()
{
    // How the other copy's environment names the file, and how that copy ends.
    QTest::addColumn<QString>("otherName");
    QTest::addColumn<int>("signal");
    QTest::newRow("same name, ends normally") << QStringLiteral("sites.dat") << 0;
    QTest::newRow("same name, crashes") << QStringLiteral("sites.dat") << int(SIGKILL);
    // Both kinds of link lead to the same file by another path, so the hold must be recognised by
    // the file and not by its name.
    QTest::newRow("symbolic link") << QStringLiteral("link.dat") << 0;
    QTest::newRow("hard link") << QStringLiteral("hard.dat") << int(SIGKILL);
}

void TestFaultInjection::otherCopyHoldsFile()
{
    QFETCH(QString, otherName);
    QFETCH(int, signal);
    const QByteArray old = liveSlot("a") + liveSlot("b");
    putFile(m_path, old);
    const QString other = m_dir->filePath(otherName);
    if (otherName == QLatin1String("link.dat"))
        QVERIFY(QFile::link(m_path, other));
    // QFile::link makes a symbolic link on Linux, so the hard link takes a system call.
    if (otherName == QLatin1String("hard.dat"))
        QCOMPARE(
            ::link(QFile::encodeName(m_path).constData(), QFile::encodeName(other).constData()), 0);

    OtherCopy copy(other);
    QVERIFY(copy.opened());
    {
        // The block closes the read-only DataFile before the same file is opened again below.
        DataFile file;
        QString message;
        QCOMPARE(file.open(m_path, reported::into(&message)), DataFile::OpenResult::OpenedReadOnly);
        QCOMPARE(message, in_use.arg(m_path));
        // Browsing works; neither an append nor an update gets through.
        SiteRecord record;
        QVERIFY(file.read(2, &record, reported::into(&message)));
        QCOMPARE(record.address, SiteRecord::fitField(QStringLiteral("b"), 120));
        QCOMPARE(file.scan(1, 2, DataFile::Match::NotDeleted, nullptr, reported::into(&message)),
                 1);
        QVERIFY(!file.write(3, recordWithAddress(QStringLiteral("c")), reported::into(&message)));
        QCOMPARE(message, QStringLiteral("Data file \"%1\" is open read-only because another copy "
                                         "of FELDO ZORVAL uses it; nothing was written")
                              .arg(m_path));
        QVERIFY(!file.write(1, recordWithAddress(QStringLiteral("c")), reported::into(&message)));
        QCOMPARE(fileBytes(m_path), old);
    }

    // Once the other copy is gone, however it ended, the file is this copy's to write.
    copy.release(signal);
    DataFile file;
    QString message;
    QCOMPARE(file.open(m_path, reported::into(&message)), DataFile::OpenResult::Opened);
    // The append of slot 3 that was refused above goes through now, so the file is not just
    // reported as writable.
    QVERIFY2(file.write(3, recordWithAddress(QStringLiteral("c")), reported::into(&message)),
             qPrintable(message));
    QCOMPARE(fileBytes(m_path), old + liveSlot("c"));
}

void TestFaultInjection::folderRemoved_data()
{
    QTest::addColumn<bool>("recreated");
    QTest::newRow("folder removed") << false;
    QTest::newRow("folder removed and made again") << true;
}

void TestFaultInjection::folderRemoved()
{
    QFETCH(bool, recreated);
    // A subfolder is used because the temporary folder itself has to remain for cleanup.
    const QString folder = m_dir->filePath(QStringLiteral("sub"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/sites.dat");
    const QByteArray old = liveSlot("a");
    putFile(path, old);
    DataFile file;
    QCOMPARE(file.open(path, nullptr), DataFile::OpenResult::Opened);

    QVERIFY(QDir(folder).removeRecursively());
    if (recreated) {
        QVERIFY(QDir().mkpath(folder));
        // Path and bytes are the same as before and only the file itself is another, so comparing
        // names or contents could not reveal the change.
        putFile(path, old);
    }

    // The open file still reads; a write would land in a file nobody can find again.
    SiteRecord record;
    QString message;
    QVERIFY(file.read(1, &record, reported::into(&message)));
    QCOMPARE(record.address, SiteRecord::fitField(QStringLiteral("a"), 120));
    QVERIFY(!file.write(1, recordWithAddress(QStringLiteral("x")), reported::into(&message)));
    QCOMPARE(message, gone.arg(path));
    // Slot 1 above would overwrite and slot 2 would append; both have to be refused.
    QVERIFY(!file.write(2, recordWithAddress(QStringLiteral("x")), reported::into(&message)));
    QCOMPARE(message, gone.arg(path));
    QCOMPARE(fileBytes(path), recreated ? old : QByteArray("<missing>"));
    // A refused write must not bring the folder back.
    QCOMPARE(QDir(folder).exists(), recreated);
}

void TestFaultInjection::textFileFolderRemoved_data()
{
    QTest::addColumn<bool>("env");
    QTest::newRow("env.dat") << true;
    QTest::newRow("item entry file") << false;
}

void TestFaultInjection::textFileFolderRemoved()
{
    QFETCH(bool, env);
    const QString folder = m_dir->filePath(QStringLiteral("sub"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + (env ? QStringLiteral("/env.dat") : QStringLiteral("/a.zvl"));
    putFile(path, "old\r\n");
    // The file existed until now, so what fails is the rewriting of a file whose folder has
    // disappeared.
    QVERIFY(QDir(folder).removeRecursively());

    QString message;
    const bool wrote = env ? reported::writeEnvFile(path, 1, EnvTable::initial(), &message)
                           : reported::writeItemFile(path, ItemEntry{}, &message);
    QVERIFY(!wrote);
    const QString what =
        env ? QStringLiteral("environment file") : QStringLiteral("item entry file");
    QVERIFY2(message.startsWith(QStringLiteral("Cannot write %1 \"%2\": ").arg(what, path)),
             qPrintable(message));
    // Some text must follow the opening words, as the message has to give a reason; its wording is
    // left open.
    QVERIFY(message.size() > QStringLiteral("Cannot write %1 \"%2\": ").arg(what, path).size());
    // Nothing is made again where the folder was.
    QVERIFY(!QDir(folder).exists());
}

void TestFaultInjection::fullDiskOverShortSlot_data()
{
    // The file ends in a short slot of 200 bytes that counts as slot 2; writing slot 2 overwrites
    // those bytes and grows the file, and the disk fills up (the size limit) on the way.
    QTest::addColumn<int>("room"); // bytes the file may grow by
    // The whole of slot 2 needs 768 - 584 = 184 more bytes, so each of these is too little, the
    // last by a single byte.
    QTest::newRow("full at the old length") << 0;
    QTest::newRow("full 16 bytes further") << 16;
    QTest::newRow("full 183 bytes further") << 183;
}

void TestFaultInjection::fullDiskOverShortSlot()
{
    QFETCH(int, room);
    // 384 + 200 = 584 bytes. The stump is longer than half a slot, which is why it counts as slot
    // 2.
    const QByteArray old = liveSlot("a") + liveSlot("b").left(200);
    putFile(m_path, old);
    const QString path = m_path;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Limits this child only. The exit codes tell the steps apart: 3 for the limit not set, 4
        // for a wrong open or count, 5 for a write that went through, 6 for a wrong message or
        // count afterwards.
        if (!fillDiskAt(rlim_t(old.size() + room)))
            ::_exit(3);
        DataFile file;
        if (file.open(path, nullptr) != DataFile::OpenResult::Opened || file.slotCount() != 2)
            ::_exit(4);
        QString message;
        if (file.write(2, recordWithAddress(QStringLiteral("c")), reported::into(&message)))
            ::_exit(5);
        // EFBIG is the error for writing past a process's file size limit; a disk that is really
        // full gives ENOSPC.
        const bool told = message == QStringLiteral("Cannot write data file \"%1\": %2")
                                         .arg(path, QString::fromLocal8Bit(std::strerror(EFBIG)));
        ::_exit(told && file.slotCount() == 2 ? 0 : 6);
    }
    int status = -1;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    // Passing the size limit also raises SIGXFSZ, which by default kills the process. WEXITSTATUS
    // means something only after a normal exit, so that is checked first.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    // Slot 2 is the old short slot, byte for byte: not half old, half new.
    QCOMPARE(fileBytes(m_path), old);
}

// Permission bits stop no write of root's: as root (CI) the two cases below run in a child as the
// unprivileged user, which owns the files it works on.
void TestFaultInjection::readOnlyDataFile()
{
    const QByteArray old = liveSlot("a");
    putFile(m_path, old);
    // In Qt's flags 0x7755 is rwxr-xr-x. QTemporaryDir makes its folder for the owner alone, so
    // without this the other user would be stopped at the folder and not at the file.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755)));
    QVERIFY(giveToUnprivileged(m_path));
    // The owner may read but not write, so the file can still be opened, though for reading only.
    QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner));
    const QString expected = QStringLiteral("Data file \"%1\" cannot be written: %2; it is open "
                                            "read-only")
                                 .arg(m_path, QString::fromLocal8Bit(std::strerror(EACCES)));
    const int status = inChildAsUser([&] {
        DataFile file;
        QString message;
        const DataFile::OpenResult opened = file.open(m_path, reported::into(&message));
        if (opened != DataFile::OpenResult::OpenedReadOnly || message != expected) {
            // Only a status gets back to the parent, so the child prints what it saw.
            qWarning("open: %d, %s", int(opened), qPrintable(message));
            return false;
        }
        const bool wrote =
            file.write(2, recordWithAddress(QStringLiteral("x")), reported::into(&message));
        if (wrote || !message.contains(QLatin1String("read-only"))) {
            qWarning("write: %d, %s", int(wrote), qPrintable(message));
            return false;
        }
        return true;
    });
    QCOMPARE(status, 0);
    QCOMPARE(fileBytes(m_path), old);
}

void TestFaultInjection::readOnlyFolder()
{
    const QString folder = m_dir->filePath(QStringLiteral("ro"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/env.dat");
    putFile(path, "old\r\n");
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755)));
    QVERIFY(giveToUnprivileged(folder));
    QVERIFY(giveToUnprivileged(path));
    // Read and enter without write: no name can be added, replaced or removed in the folder.
    // env.dat keeps its own permissions, so the refusal comes from the folder.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QString start = QStringLiteral("Cannot write environment file \"%1\": ").arg(path);
    const int status = inChildAsUser([&] {
        QString message;
        const bool wrote = reported::writeEnvFile(path, 1, EnvTable::initial(), &message);
        if (wrote || !message.startsWith(start) || message.size() <= start.size()) {
            qWarning("write: %d, %s", int(wrote), qPrintable(message));
            return false;
        }
        return true;
    });
    // Put back before the checks, because a failed check returns at once and cleanup could not
    // empty a folder without write permission.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(status, 0);
    QCOMPARE(fileBytes(path), QByteArray("old\r\n"));
    // Hidden entries are listed too, so a temporary file left behind by the failed write would
    // show.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("env.dat")});
}

// A link check results file that cannot be read is reported with the system's reason, and no
// result of it is kept.
void TestFaultInjection::unreadableLinksFile()
{
    const QString path = m_dir->filePath(QStringLiteral("sites.dat.links"));
    putFile(path, "FELDO ZORVAL LINKS 1\r\n");
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755)));
    // No permission bits at all, so not even the owner may read. Root still could, hence the child
    // as another user.
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    const QString expected = QStringLiteral("Cannot use the link check results file \"%1\": "
                                            "Permission denied; every entry reads as not checked "
                                            "yet")
                                 .arg(path);
    const int status = inChildAsUser([&] {
        LinkResults results;
        StoreError error;
        const bool loaded = results.load(path, &error);
        const QString message = messages::text(error);
        // Kind, system error and finished text are checked separately, so a right sentence with a
        // wrong error value fails too.
        if (loaded || error.kind != StoreError::Kind::LinksUnreadable ||
            error.systemError != EACCES || message != expected || results.size() != 0) {
            qWarning("load: %d, %s", int(loaded), qPrintable(message));
            return false;
        }
        return true;
    });
    QCOMPARE(status, 0);
}

// A bookmark file that cannot be read is reported with the system's reason.
void TestFaultInjection::unreadableBookmarkFile()
{
    const QString path = m_dir->filePath(QStringLiteral("bookmarks.htm"));
    putFile(path, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n");
    // With the folder open to everyone, the denial can only come from the bookmark file.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755)));
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    const QString expected =
        QStringLiteral("Cannot import bookmark file \"%1\": Permission denied").arg(path);
    const int status = inChildAsUser([&] {
        // Left unopened on purpose of the case: the bookmark file has to be what fails, not the
        // list.
        DataFile list;
        const bookmark_in::PlanRead read = bookmark_in::readPlan(path, list);
        const QString message = read.error ? messages::text(*read.error) : QString();
        // read.error is tested first because the condition after it dereferences it.
        if (!read.error || read.error->systemError != EACCES || message != expected) {
            // The number printed is 1 if the read reported no error at all.
            qWarning("read: %d, %s", int(!read.error), qPrintable(message));
            return false;
        }
        return true;
    });
    QCOMPARE(status, 0);
}

QTEST_GUILESS_MAIN(TestFaultInjection)
#include "tst_fault_injection.moc"
