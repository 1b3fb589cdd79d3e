#include "commands/append_record.h"
#include "commands/delete_record.h"
#include "commands/messages.h"
#include "commands/slot_write.h"
#include "commands/undo.h"
#include "commands/update_record.h"
#include "store/backup.h"
#include "store/posix_io.h"
#include "store/run_state.h"
#include "store/store_fixture.h"
#include "store_reports.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A crash at any system call of any write costs nothing acknowledged. A child process runs a
// fixed sequence of commands (APPEND, UPDATE, DELETE, UNDO, REDO, an import's batch, its UNDO and
// REDO, an APPEND at the end and its UNDO) and is stopped at its k-th write, flush, change of
// length or rename, for every k in turn (a write stopped there puts down half its bytes first).
// The parent then starts the program on what is left, as a user would, and checks: the file is
// exactly as after the last command the child saw finish, or as after the one it was in (that
// write had landed), byte for byte, every slot; the next RECORD UNDO gives exactly what it
// gives after that command in a run that was not stopped; and an APPEND after it takes the first
// deleted slot. The start that finds an unfinished
// write is stopped at each of its own calls in turn too, and the start after that must come to
// the same.

namespace {

QByteArray slotOf(char flag, const QByteArray& address, const QByteArray& name)
{
    return QByteArray(24, flag) + address.leftJustified(120, ' ') + name.leftJustified(120, ' ') +
           QByteArray(120, ' ');
}

// Six slots, the third and the fifth deleted (they keep their texts).
QByteArray initialFile()
{
    return slotOf('.', "http://one/", "One") + slotOf('@', "http://two/", "Two") +
           slotOf('?', "http://gone3/", "Gone 3") + slotOf('.', "http://four/", "Four") +
           slotOf('?', "http://gone5/", "Gone 5") + slotOf('.', "http://six/", "Six");
}

EntryFields entry(const QString& address, const QString& name)
{
    EntryFields fields;
    fields.checked[1] = true;
    fields.address = address;
    fields.hp_name = name;
    return fields;
}

bool succeeded(const RecordOutcome& outcome)
{
    return !outcome.error && !outcome.beep;
}

using Step = std::function<bool(RunState&)>;

const std::vector<Step>& steps()
{
    static const std::vector<Step> all{
        [](RunState& run) {
            return succeeded(
                commands::append(run, entry(QStringLiteral("http://a/"), QStringLiteral("A"))));
        },
        [](RunState& run) {
            run.dsp_no = 1;
            return succeeded(
                commands::update(run, entry(QStringLiteral("http://b/"), QStringLiteral("B"))));
        },
        [](RunState& run) {
            run.dsp_no = 2;
            return succeeded(commands::delete_record(
                run, entry(QStringLiteral("http://two/"), QStringLiteral("Two"))));
        },
        [](RunState& run) { return succeeded(commands::record_undo(run)); },
        [](RunState& run) { return succeeded(commands::record_redo(run)); },
        [](RunState& run) {
            return succeeded(
                commands::append(run, entry(QStringLiteral("http://c/"), QStringLiteral("C"))));
        },
        [](RunState& run) {
            // The import: slot 5 reused, three slots added at the end.
            QByteArray batch;
            for (int i = 1; i <= 4; ++i)
                batch += slotOf('.', "http://import" + QByteArray::number(i) + "/", "Imported");
            QString message;
            if (!reported::done(writeSlots(run, batch, nullptr), &message))
                return false;
            run.rec_count = run.data_handle.slotCount();
            return true;
        },
        [](RunState& run) { return succeeded(commands::record_undo(run)); },
        [](RunState& run) { return succeeded(commands::record_redo(run)); },
        [](RunState& run) {
            return succeeded(
                commands::append(run, entry(QStringLiteral("http://d/"), QStringLiteral("D"))));
        },
        [](RunState& run) { return succeeded(commands::record_undo(run)); },
    };
    return all;
}

// The program's start on `folder`: the data file opened, its safety net with it.
bool openRun(RunState& run, const QString& folder, QStringList* warnings)
{
    run.data_file = folder + QStringLiteral("/sites.dat");
    if (run.data_handle.open(run.data_file, nullptr) != DataFile::OpenResult::Opened)
        return false;
    run.rec_count = run.data_handle.slotCount();
    openSafetyNet(run, warnings);
    return true;
}

// A folder ready for a run: the data file, a journal of six records at most (so that it is cut
// back during the run), and today's backup already made (so that no backup thread runs).
void prepare(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/backup"));
    putFile(folder + QStringLiteral("/sites.dat"), initialFile());
    putFile(folder + QStringLiteral("/zorval.ini"), "[journal]\nrecords=6\n");
    putFile(folder + QStringLiteral("/backup/sites.dat.2026-12-20"), initialFile());
}

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QStringList names = QDir(from).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
    QDir().mkpath(to + QStringLiteral("/backup"));
    putFile(to + QStringLiteral("/backup/sites.dat.2026-12-20"), initialFile());
}

// Runs the steps in a child in `folder`, stopped at call `stopAt` (0: not stopped). Returns the
// steps that finished; `calls` receives the calls a whole run made. With `snapshots`, the folder
// is copied after each step to snapshots/<step>.
int runChild(const QString& folder, long stopAt, long* calls, const QString& snapshots = {})
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (!QDir::setCurrent(folder))
            ::_exit(2);
        RunState run;
        if (!openRun(run, folder, nullptr))
            ::_exit(2);
        posix_io::calls().made = 0;
        posix_io::calls().stopAt = stopAt;
        for (size_t i = 0; i < steps().size(); ++i) {
            if (!steps()[i](run))
                ::_exit(3);
            const char done = char(i + 1);
            if (::write(pipeFds[1], &done, 1) != 1)
                ::_exit(2);
            if (!snapshots.isEmpty())
                copyFolder(folder, snapshots + QLatin1Char('/') + QString::number(i + 1));
        }
        const long made = posix_io::calls().made;
        if (::write(pipeFds[1], &made, sizeof made) != sizeof made)
            ::_exit(2);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    int finished = 0;
    char byte;
    while (finished < int(steps().size()) && ::read(pipeFds[0], &byte, 1) == 1)
        finished = byte;
    long made = 0;
    if (finished == int(steps().size()) && ::read(pipeFds[0], &made, sizeof made) == sizeof made &&
        calls)
        *calls = made;
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    if (code != 0 && code != posix_io::StoppedExitCode)
        return -1 - code;
    return finished;
}

// The program's start on `folder` in a child, stopped at call `stopAt` of the repair it makes
// (0: not stopped); `calls` receives the calls a whole start made.
bool startInChild(const QString& folder, long stopAt, long* calls)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (!QDir::setCurrent(folder))
            ::_exit(2);
        posix_io::calls().made = 0;
        posix_io::calls().stopAt = stopAt;
        RunState run;
        if (!openRun(run, folder, nullptr))
            ::_exit(2);
        const long made = posix_io::calls().made;
        if (::write(pipeFds[1], &made, sizeof made) != sizeof made)
            ::_exit(2);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    long made = 0;
    const bool told = ::read(pipeFds[0], &made, sizeof made) == sizeof made;
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (told && calls)
        *calls = made;
    return WIFEXITED(status) &&
           (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == posix_io::StoppedExitCode);
}

// What the program finds in `folder` when it starts, then what RECORD UNDO makes of it.
struct AfterStart {
    QByteArray data;
    QStringList warnings;
    QByteArray afterUndo;
    bool undone = false;
    // APPEND after that went to the first deleted slot (read here from the bytes), else the end.
    bool appendedByTheRule = false;
};

int firstDeletedSlot(const QByteArray& data)
{
    const qsizetype count = data.size() / slot::Size;
    for (qsizetype i = 0; i < count; ++i) {
        if (data.mid(i * slot::Size, 24) == QByteArray(24, '?'))
            return int(i + 1);
    }
    return int(count + 1);
}
AfterStart startOn(const QString& folder)
{
    AfterStart seen;
    const QString old = QDir::currentPath();
    QDir::setCurrent(folder);
    {
        RunState run;
        if (openRun(run, folder, &seen.warnings)) {
            seen.data = fileBytes(run.data_file);
            const RecordOutcome undone = commands::record_undo(run);
            seen.undone = succeeded(undone);
            if (undone.error)
                seen.warnings.append(QStringLiteral("UNDO: ") + messages::text(*undone.error));
            seen.afterUndo = fileBytes(run.data_file);
            const RecordOutcome appended =
                commands::append(run, entry(QStringLiteral("http://e/"), QStringLiteral("E")));
            seen.appendedByTheRule =
                succeeded(appended) && appended.written == firstDeletedSlot(seen.afterUndo);
        }
        run.safety.close();
    }
    QDir::setCurrent(old);
    return seen;
}

} // namespace

class TestCrashPoints : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        backup::setToday([] { return QDate(2026, 12, 20); });
    }
    void cleanupTestCase() { backup::setToday({}); }
    void everyCallOfEveryWrite();
};

void TestCrashPoints::everyCallOfEveryWrite()
{
    QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                          ? QStringLiteral("/dev/shm/zorval-crash-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/zorval-crash-XXXXXX"));
    QVERIFY(dir.isValid());
    const int stepCount = int(steps().size());

    // The run that is not stopped: the file after each step, and what UNDO gives there.
    const QString reference = dir.filePath(QStringLiteral("reference"));
    const QString snapshots = dir.filePath(QStringLiteral("snapshots"));
    prepare(reference);
    copyFolder(reference, snapshots + QStringLiteral("/0"));
    long total = 0;
    QCOMPARE(runChild(reference, 0, &total, snapshots), stepCount);
    QVERIFY(total > 0);
    std::vector<AfterStart> expected;
    for (int i = 0; i <= stepCount; ++i) {
        const QString snapshot = snapshots + QLatin1Char('/') + QString::number(i);
        expected.push_back(startOn(snapshot));
        QVERIFY2(expected.back().warnings.isEmpty(),
                 qPrintable(expected.back().warnings.join(u'\n')));
        QVERIFY(expected.back().appendedByTheRule);
    }
    QCOMPARE(expected[0].data, initialFile());
    QVERIFY(expected[7].data.size() == 9 * 384); // the import grew the file by three slots
    QCOMPARE(expected[8].data.size(), 6 * 384);  // and its undo cut it back

    int recovered = 0;
    int importsTakenBack = 0;
    int repairsTried = 0;
    QStringList failures;
    for (long k = 1; k <= total; ++k) {
        const QString folder = dir.filePath(QStringLiteral("k%1").arg(k));
        prepare(folder);
        const int finished = runChild(folder, k, nullptr);
        if (finished < 0 || finished >= stepCount) {
            failures.append(
                QStringLiteral("stop at call %1: the child ended with %2").arg(k).arg(finished));
            continue;
        }
        // The start that repairs may itself be stopped at any of its calls: each of those is
        // tried on a copy, and the start after it must come to the same.
        long repairCalls = 0;
        const QString probe = folder + QStringLiteral("-probe");
        copyFolder(folder, probe);
        if (!startInChild(probe, 0, &repairCalls))
            failures.append(QStringLiteral("stop at call %1: the start failed").arg(k));
        QDir(probe).removeRecursively();
        for (long j = 1; j <= repairCalls; ++j) {
            const QString again = folder + QStringLiteral("-r%1").arg(j);
            copyFolder(folder, again);
            startInChild(again, j, nullptr);
            const AfterStart seen = startOn(again);
            ++repairsTried;
            const bool same = (seen.data == expected[size_t(finished)].data &&
                               seen.afterUndo == expected[size_t(finished)].afterUndo) ||
                              (seen.data == expected[size_t(finished + 1)].data &&
                               seen.afterUndo == expected[size_t(finished + 1)].afterUndo);
            if (!same)
                failures.append(QStringLiteral("stop at call %1, then at call %2 of the start's "
                                               "repair: not as before or after step %3")
                                    .arg(k)
                                    .arg(j)
                                    .arg(finished + 1));
            QDir(again).removeRecursively();
        }
        const AfterStart seen = startOn(folder);
        // Acknowledged: `finished` steps. The one it was in may have landed whole.
        int state = -1;
        if (seen.data == expected[size_t(finished)].data)
            state = finished;
        else if (seen.data == expected[size_t(finished + 1)].data)
            state = finished + 1;
        if (state < 0) {
            failures.append(QStringLiteral("stop at call %1 (in step %2): the file is neither as "
                                           "before nor as after the step")
                                .arg(k)
                                .arg(finished + 1));
            continue;
        }
        if (seen.undone != expected[size_t(state)].undone ||
            seen.afterUndo != expected[size_t(state)].afterUndo) {
            failures.append(QStringLiteral("stop at call %1 (in step %2): RECORD UNDO after the "
                                           "start is not what it is after step %3: %4")
                                .arg(k)
                                .arg(finished + 1)
                                .arg(state)
                                .arg(seen.warnings.join(u' ')));
            continue;
        }
        if (!seen.appendedByTheRule) {
            failures.append(QStringLiteral("stop at call %1 (in step %2): APPEND after the start "
                                           "did not take the first deleted slot")
                                .arg(k)
                                .arg(finished + 1));
            continue;
        }
        if (seen.warnings.contains(
                QStringLiteral("The import of 4 entries was interrupted and has been taken back.")))
            ++importsTakenBack;
        ++recovered;
        QDir(folder).removeRecursively();
    }
    qInfo("stopped at %ld calls, %d recovered exactly, %d during the import taken back; the "
          "start's repair stopped at %d calls",
          total, recovered, importsTakenBack, repairsTried);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(u'\n')));
    QVERIFY(importsTakenBack > 0);
}

QTEST_GUILESS_MAIN(TestCrashPoints)
#include "tst_crash_points.moc"
