// Every writer that replaces a whole file (the bookmark file, env.dat, item entry files) writes a
// new file beside the target and renames it over it. A target that is not a regular file, after
// links are followed, is refused with the readers' reason and stays exactly what it was: a device
// node or a FIFO is never replaced by a file, and nothing is left beside it. A link to a regular
// file is followed and kept.

#include "store/bookmark_writer.h"
#include "store/data_file.h"
#include "store/env_file.h"
#include "store/item_file.h"
#include "store/store_fixture.h"
#include "tests/store_reports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Every fsync of this process passes here (the test's definition comes before the C library's):
// a folder flushed is noted with what `watched` held at that moment, so the test can tell that
// the folder was flushed after the new file took the old one's place.
namespace {
struct FolderSync {
    dev_t device;
    ino_t inode;
    QByteArray watched;
};
QList<FolderSync> folderSyncs;
QString watchedPath;
} // namespace

extern "C" int fsync(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        QFile file(watchedPath);
        folderSyncs.append(
            {st.st_dev, st.st_ino, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()});
    }
    return int(::syscall(SYS_fsync, fd));
}

namespace {

enum class Writer { Bookmark, Env, Item };

// Writes `path` with one of the writers; the message is what the user would be told.
bool writeWith(Writer writer, const QString& path, QString* message)
{
    switch (writer) {
    case Writer::Bookmark: {
        DataFile none;
        return reported::writeFile(path, QStringLiteral("Title"), none, 0, message);
    }
    case Writer::Env:
        return reported::writeEnvFile(path, 3, EnvTable::initial(), message);
    case Writer::Item: {
        ItemEntry entry;
        entry.title = QStringLiteral("Title");
        return reported::writeItemFile(path, entry, message);
    }
    }
    return false;
}

QString whatOf(Writer writer)
{
    switch (writer) {
    case Writer::Bookmark:
        return QStringLiteral("bookmark file");
    case Writer::Env:
        return QStringLiteral("environment file");
    case Writer::Item:
        return QStringLiteral("item entry file");
    }
    return {};
}

// The kind of node, links not followed, as `ls -l` tells it.
char kindOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? '0' : '?';
    if (S_ISLNK(st.st_mode))
        return 'l';
    if (S_ISCHR(st.st_mode))
        return 'c';
    if (S_ISFIFO(st.st_mode))
        return 'p';
    if (S_ISDIR(st.st_mode))
        return 'd';
    if (S_ISREG(st.st_mode))
        return 'f';
    return '?';
}

} // namespace

Q_DECLARE_METATYPE(Writer)

class TestWriteTargets : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refused_data();
    void refused();
    void linkToFileFollowed_data();
    void linkToFileFollowed();
    void folderFlushedAfterRename_data();
    void folderFlushedAfterRename();

private:
    QTemporaryDir* m_dir = nullptr;
};

void TestWriteTargets::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TestWriteTargets::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestWriteTargets::refused_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("node");   // what the target is
    QTest::addColumn<QString>("reason"); // the end of the message
    const QString notRegular = QStringLiteral("Not a regular file");
    for (Writer w : {Writer::Bookmark, Writer::Env, Writer::Item}) {
        const QByteArray what = whatOf(w).toLatin1();
        QTest::newRow(what + ", character device") << w << QStringLiteral("device") << notRegular;
        QTest::newRow(what + ", FIFO") << w << QStringLiteral("fifo") << notRegular;
        QTest::newRow(what + ", link to a device")
            << w << QStringLiteral("link to device") << notRegular;
        QTest::newRow(what + ", link to a FIFO")
            << w << QStringLiteral("link to fifo") << notRegular;
        QTest::newRow(what + ", folder")
            << w << QStringLiteral("folder") << QStringLiteral("Is a directory");
    }
}

void TestWriteTargets::refused()
{
    QFETCH(Writer, writer);
    QFETCH(QString, node);
    QFETCH(QString, reason);
    const QDir dir(m_dir->path());
    const QString device = dir.filePath(QStringLiteral("null"));
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // The device node is a copy of /dev/null made here, so a writer that replaced it would harm
    // nothing outside the test.
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        QSKIP("mknod of a character device needs root (CAP_MKNOD); CI runs as root");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    QVERIFY(dir.mkdir(QStringLiteral("folder")));

    QString path;
    char kind = '?';
    if (node == QStringLiteral("device")) {
        path = device;
        kind = 'c';
    } else if (node == QStringLiteral("fifo")) {
        path = fifo;
        kind = 'p';
    } else if (node == QStringLiteral("folder")) {
        path = dir.filePath(QStringLiteral("folder"));
        kind = 'd';
    } else {
        path = dir.filePath(QStringLiteral("target.htm"));
        QVERIFY(QFile::link(node == QStringLiteral("link to device") ? device : fifo, path));
        kind = 'l';
    }
    const QStringList before =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

    QString message;
    QVERIFY(!writeWith(writer, path, &message));
    QCOMPARE(message,
             QStringLiteral("Cannot write %1 \"%2\": %3").arg(whatOf(writer), path, reason));
    QCOMPARE(kindOf(path), kind);
    QCOMPARE(kindOf(device), 'c');
    QCOMPARE(kindOf(fifo), 'p');
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
    QVERIFY(QDir(dir.filePath(QStringLiteral("folder"))).isEmpty());
}

void TestWriteTargets::linkToFileFollowed_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::newRow("bookmark file") << Writer::Bookmark;
    QTest::newRow("environment file") << Writer::Env;
    QTest::newRow("item entry file") << Writer::Item;
}

void TestWriteTargets::linkToFileFollowed()
{
    QFETCH(Writer, writer);
    const QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(QStringLiteral("real")));
    const QString target = dir.filePath(QStringLiteral("real/file.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    putFile(target, "old bytes\r\n");
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    QVERIFY(QFile::link(QStringLiteral("real/file.txt"), link));

    QString message;
    QVERIFY2(writeWith(writer, link, &message), qPrintable(message));
    QCOMPARE(kindOf(link), 'l');
    QCOMPARE(QFile::symLinkTarget(link), target);
    QCOMPARE(kindOf(target), 'f');
    const QByteArray written = fileBytes(target);
    QVERIFY(written != "old bytes\r\n");
    QVERIFY(written.contains("Title") || writer == Writer::Env);
    if (writer == Writer::Env)
        QVERIFY(written.startsWith("Current Environment Data File = 3\r\nenv001.zvl\r\n"));
    // The file replaced keeps its permissions, and nothing else is left in either folder.
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("file.txt")});
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("link.txt")});
}

void TestWriteTargets::folderFlushedAfterRename_data()
{
    linkToFileFollowed_data();
}

// A power cut after "written" must not bring the old file back: the rename is made lasting by a
// flush of the folder that holds the file, after the rename.
void TestWriteTargets::folderFlushedAfterRename()
{
    QFETCH(Writer, writer);
    const QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(QStringLiteral("sub")));
    const QString path = dir.filePath(QStringLiteral("sub/file.txt"));
    putFile(path, "old bytes\r\n");
    watchedPath = path;
    folderSyncs.clear();
    QString message;
    QVERIFY2(writeWith(writer, path, &message), qPrintable(message));
    const QByteArray written = fileBytes(path);
    QVERIFY(written != "old bytes\r\n");
    struct stat folder {};
    QCOMPARE(::stat(QFile::encodeName(dir.filePath(QStringLiteral("sub"))).constData(), &folder),
             0);
    bool flushedAfter = false;
    for (const FolderSync& sync : folderSyncs)
        flushedAfter = flushedAfter || (sync.device == folder.st_dev &&
                                        sync.inode == folder.st_ino && sync.watched == written);
    watchedPath.clear();
    QVERIFY2(flushedAfter, "the folder was not flushed after the rename");
}

QTEST_GUILESS_MAIN(TestWriteTargets)
#include "tst_write_targets.moc"
