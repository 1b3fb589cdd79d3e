// CHECK LINKS as the user runs it: the question before anything is contacted, the progress
// window with STOP, the results remembered beside the data file, and the data file never
// written.

#include "commands/http_fixture.h"
#include "commands/link_results.h"
#include "commands/link_run.h"
#include "commands/messages.h"
#include "commands/slot_table_model.h"
#include "gui_fixture.h"
#include "ui/find/find_window.h"
#include "ui/links/link_check_window.h"

#include <QComboBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>

using namespace fixture;

namespace {

// Runs the link check of the program against a local HTTP server and looks at what the user would
// see and what ends up on disk. Each test gets a new server and entry list, writes a data file
// whose addresses point at that server, starts the program and asks for a check. Helpers wait for
// the question box, answer it and wait for the end of the run, handing back null on failure so
// that the test itself reports it. Expected values are worked out from the entry list, so its
// order and the slot numbers derived from it must stay in step.
const QString dataName = QStringLiteral("sites.dat");

// One live entry of the data file and the result a check of it has to give. Exactly one of the two
// addresses is used: a path becomes a full address once the server's port is known, anything else
// is written unchanged.
struct Entry {
    QByteArray path; // on the test server; empty for `address` as it is
    QByteArray address;
    LinkOutcome outcome;
};

} // namespace

// The server and the entries are rebuilt before every test, so no test sees another's requests.
// Each test keeps its own folder and program, and the helpers take the program as an argument for
// that reason.
class TestLinkCheckWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void checksEveryEntry_data();
    void checksEveryEntry();
    void noContactWithoutYes();
    // The finished run offers CLOSE and SHOW IN FIND, which lists just the entries found gone,
    // failing, unreachable or moved.
    void finishedRunLeadsToFind();
    void stopEndsTheRun();
    void skipRecentlyChecked();
    void closedDataFile();
    void damagedResultsFile();
    void resultsFileNotWritten();
    void quitDuringRun();
    void findTableShowsResults();
    void findChecksTheRowsItShows();
    void findOffersNoRedirectNotFollowed();

private:
    QByteArray dataFile(const QList<Entry>& entries) const;
    QMessageBox* waitForQuestion(Program& program) const;
    LinkCheckWindow* runToEnd(Program& program, bool skip = false) const;

    // Replaced for each test; addresses built from an earlier server would carry the wrong port.
    std::unique_ptr<http::Server> m_server;
    // Tests take the first 2 or 6 entries and compute slots from positions here, so a new entry
    // belongs at the end, and the totals written out in the tests change with it.
    QList<Entry> m_entries;
};

// Qt Test calls this before each test function and again for each data row, so both rows of
// checksEveryEntry start with an empty request log.
void TestLinkCheckWindow::init()
{
    m_server = std::make_unique<http::Server>();
    QVERIFY(m_server->isListening());
    using http::Route;
    m_server->route("/ok", Route::answer(200));
    // Both redirects count as MOVED; the pair exists because 301 is remembered as permanent and
    // 302 is not.
    m_server->route("/moved", Route::redirect(301, "/ok"));
    m_server->route("/found", Route::redirect(302, "/ok"));
    m_server->route("/missing", Route::answer(404));
    m_server->route("/removed", Route::answer(410));
    m_server->route("/broken", Route::answer(500));
    // HEAD is refused with 405 while GET answers 200. The entry is expected to be OK, which holds
    // only if a refused HEAD is followed by a GET.
    Route noHead = Route::answer(200);
    noHead.headStatus = 405;
    m_server->route("/nohead", noHead);
    m_entries = {
        {"/ok", {}, LinkOutcome::Ok},
        {"/moved", {}, LinkOutcome::Moved},
        {"/found", {}, LinkOutcome::Moved},
        {"/missing", {}, LinkOutcome::Gone},
        {"/removed", {}, LinkOutcome::Gone},
        {"/broken", {}, LinkOutcome::Error},
        {"/nohead", {}, LinkOutcome::Ok},
        {{}, "ftp://files.example/", LinkOutcome::NotChecked},
        {{},
         "http://127.0.0.1:" + QByteArray::number(http::closedPort()) + "/",
         LinkOutcome::Unreachable},
        {"/ok?second", {}, LinkOutcome::Ok},
        {{}, "http://", LinkOutcome::NotChecked},
        {"/missing?again", {}, LinkOutcome::Gone},
    };
    // The server knows an address with a query as a route of its own, so these two need their own
    // answers besides /ok and /missing.
    m_server->route("/ok?second", Route::answer(200));
    m_server->route("/missing?again", Route::answer(404));
}

// Lays the slots one after another, numbered from 1. With three or more entries a deleted slot
// follows the third and becomes slot 4, so entry index 2 is slot 3 but index 3 is slot 5. With two
// entries there is no gap. The titles count entries, not slots: slot 5 is "Site 4".
QByteArray TestLinkCheckWindow::dataFile(const QList<Entry>& entries) const
{
    QByteArray bytes;
    for (int i = 0; i < entries.size(); ++i) {
        const QByteArray address = entries[i].path.isEmpty()
                                       ? entries[i].address
                                       : m_server->url(entries[i].path).toLatin1();
        bytes += slotBytes(liveFlags(), address, "Site " + QByteArray::number(i + 1));
        // Its address would answer 200, so a check that failed to pass it over would show up as an
        // eleventh address.
        if (i == 2) // a deleted slot is passed over
            bytes += slotBytes(deletedFlags, m_server->url("/ok").toLatin1(), "deleted");
    }
    return bytes;
}

// Looks the box up by name under main again and again until it is visible, because it need not be
// there when the shortcut returns. Gives null when the wait runs out; callers test for that before
// touching the box.
QMessageBox* TestLinkCheckWindow::waitForQuestion(Program& program) const
{
    QMessageBox* box = nullptr;
    (void)QTest::qWaitFor([&] {
        box = program.main->findChild<QMessageBox*>(QStringLiteral("link_check_question"));
        return box && box->isVisible();
    });
    return box && box->isVisible() ? box : nullptr;
}

// Answers a question that is already on its way, so the caller must have asked for the check
// first. Null means that no question came or that the run did not end within 20 seconds.
LinkCheckWindow* TestLinkCheckWindow::runToEnd(Program& program, bool skip) const
{
    QMessageBox* box = waitForQuestion(program);
    if (!box)
        return nullptr;
    if (skip)
        QTest::mouseClick(box->checkBox(), Qt::LeftButton, {},
                          QPoint(8, box->checkBox()->height() / 2));
    LinkCheckWindow* window = program.app.linkcheck();
    // The spy has to listen before Return is sent, or a run that ends quickly would go unnoticed
    // and the wait would run its full time.
    QSignalSpy finished(window, &LinkCheckWindow::runFinished);
    QTest::keyClick(box, Qt::Key_Return); // Yes is the default button
    // QTest::qWaitFor rather than QSignalSpy::wait: an earlier test's end of the program has
    // asked every event loop to exit, and a spy's loop would end at once.
    if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, 20'000)) {
        qWarning("no end of the run: %s", qPrintable(window->statusText()));
        return nullptr;
    }
    return window;
}

// The whole test runs twice, since the shortcut and the menu item must lead to the same question
// and the same run.
void TestLinkCheckWindow::checksEveryEntry_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("Ctrl+T") << QStringLiteral("shortcut");
    QTest::newRow("TOOLS menu") << QStringLiteral("menu");
}

void TestLinkCheckWindow::checksEveryEntry()
{
    QFETCH(QString, trigger);
    WorkFolder folder;
    folder.writeStandard(dataName);
    const QByteArray bytes = dataFile(m_entries);
    folder.write(dataName, bytes);
    Program program;
    QVERIFY(program.start());

    if (trigger == QLatin1String("shortcut"))
        program.shortcut(Qt::Key_T);
    else
        program.menuItem("TOOLS_MAIN", Qt::Key_T, "check_links");
    QMessageBox* box = waitForQuestion(program);
    QVERIFY(box);
    QCOMPARE(box->text(),
             QStringLiteral("This contacts every site in the list (10 addresses). Go on?"));
    // The helper answers with Return, which means Yes only as long as this holds.
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
    QVERIFY(!box->checkBox()); // nothing checked before, so nothing to skip
    // The question is still open here, and the server must not have been asked for anything yet.
    QVERIFY(m_server->heads().isEmpty());

    // The box found above is still open, so the helper finds the same one and answers it.
    LinkCheckWindow* window = runToEnd(program);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    auto* bar = window->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    QCOMPARE(bar->value(), 10);
    QCOMPARE(bar->maximum(), 10);
    QCOMPARE(bar->text(), QStringLiteral("10 / 10"));
    QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("Command1"))->isEnabled());
    // The first line counts addresses contacted, the second counts entries: 3 + 2 + 3 + 1 + 1 + 2
    // = 12, the ten checked and the two that cannot be.
    QCOMPARE(window->statusText(),
             QStringLiteral("Done: 10 addresses checked.\nIn the list: OK 3, MOVED 2, GONE 3, "
                            "ERROR 1, UNREACHABLE 1, NOT CHECKED 2."));

    // Each entry's result, remembered beside the data file for the slot's present bytes.
    QCOMPARE(folder.read(dataName), bytes);
    LinkResults saved;
    StoreError error;
    QVERIFY2(saved.load(folder.path(dataName + QStringLiteral(".links")), &error),
             qPrintable(messages::text(error)));
    // The two NOT CHECKED entries are remembered as well; the deleted slot is not.
    QCOMPARE(saved.size(), 12);
    for (int i = 0; i < m_entries.size(); ++i) {
        // Steps over the deleted slot 4: index 2 gives slot 3, index 3 gives slot 5 and the last
        // index, 11, gives slot 13.
        const int slot = i < 3 ? i + 1 : i + 2;
        const LinkResult* r = window->run().resultOf(slot);
        QVERIFY2(r, qPrintable(QString::number(slot)));
        QCOMPARE(r->outcome, m_entries[i].outcome);
        // A stored result is found by slot and hash together. The hash is taken from the loaded
        // file, and the result under it must equal the one the window holds in memory.
        QCOMPARE(*saved.find(slot, saved.entries()[slot].hash), *r);
    }
    QCOMPARE(window->run().resultOf(2)->finalAddress, m_server->url("/ok"));
    // Slot 2 was moved by a 301 and slot 3 by a 302, so just the first may be marked permanent.
    QVERIFY(window->run().resultOf(2)->permanent);
    QVERIFY(!window->run().resultOf(3)->permanent);
    QVERIFY(!window->run().resultOf(4)); // the deleted slot
}

void TestLinkCheckWindow::noContactWithoutYes()
{
    WorkFolder folder;
    folder.writeStandard(dataName);
    folder.write(dataName, dataFile(m_entries));
    Program program;
    QVERIFY(program.start());
    program.shortcut(Qt::Key_T);
    QMessageBox* box = waitForQuestion(program);
    QVERIFY(box);
    QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    QTRY_VERIFY(!program.main->findChild<QMessageBox*>(QStringLiteral("link_check_question")));
    // A request sent in spite of No would need a moment to arrive; without this pause the empty
    // log would prove little.
    QTest::qWait(200);
    QVERIFY(m_server->heads().isEmpty());
    QVERIFY(!folder.exists(dataName + QStringLiteral(".links")));
    QVERIFY(!program.app.linkcheck()->isVisible());
}

void TestLinkCheckWindow::stopEndsTheRun()
{
    WorkFolder folder;
    folder.writeStandard(dataName);
    folder.write(dataName, dataFile(m_entries));
    // The server holds back its answers, so the run cannot finish before STOP is pressed.
    m_server->hold(true);
    Program program;
    QVERIFY(program.start());
    program.shortcut(Qt::Key_T);
    QMessageBox* box = waitForQuestion(program);
    QVERIFY(box);
    QTest::keyClick(box, Qt::Key_Return);
    LinkCheckWindow* window = program.app.linkcheck();
    QTRY_COMPARE(m_server->waiting(), 2); // one host: two at once
    // The main window goes on working meanwhile.
    program.type(2, QStringLiteral("typed during the check"));
    QCOMPARE(program.text(2)->text(), QStringLiteral("typed during the check"));
    auto* stop = window->findChild<QPushButton*>(QStringLiteral("Command1"));
    QVERIFY(stop->isEnabled());
    QSignalSpy finished(window, &LinkCheckWindow::runFinished);
    QTest::mouseClick(stop, Qt::LeftButton);
    // Checked without waiting: the run has to end within the click itself, although two requests
    // are still unanswered.
    QCOMPARE(finished.size(), 1);
    // The two requests under way do not count as checked, hence 0 of 10.
    QVERIFY2(window->statusText().startsWith(QStringLiteral("Stopped after 0 of 10 addresses.")),
             qPrintable(window->statusText()));
    QVERIFY(!stop->isEnabled());
    // The held answers go out now, and the pause gives a run that had not really stopped the time
    // to send more. The log must still hold just the two requests from before STOP.
    m_server->release();
    QTest::qWait(100);
    QCOMPARE(m_server->heads().size(), 2);
    // What was found is remembered: here the two entries that are not checked.
    LinkResults saved;
    StoreError error;
    QVERIFY(saved.load(folder.path(dataName + QStringLiteral(".links")), &error));
    QVERIFY(saved.size() >= 2);
}

void TestLinkCheckWindow::skipRecentlyChecked()
{
    WorkFolder folder;
    folder.writeStandard(dataName);
    folder.write(dataName, dataFile(m_entries.mid(0, 6)));
    Program program;
    QVERIFY(program.start());
    program.shortcut(Qt::Key_T);
    QVERIFY(runToEnd(program));
    // Six HEAD requests, one more HEAD to /ok for each of the two redirects, and a GET for each of
    // 404, 410 and 500: 6 + 2 + 3 = 11.
    QCOMPARE(m_server->requestLines().size(), 11); // 6 entries, 2 redirects, 3 GET after errors

    // A new entry at the end: a later run may check it alone.
    folder.write(dataName, folder.read(dataName) +
                               slotBytes(liveFlags(), m_server->url("/ok?second").toLatin1()));
    program.app.linkcheck()->close();
    // The file was changed on disk behind the program, so it is opened again for the new slot to
    // be seen.
    program.app.open_data_file();
    // Clears the first run's requests, so that the log compared below belongs to the second run
    // alone.
    m_server->clearLog();
    program.shortcut(Qt::Key_T);
    QMessageBox* box = waitForQuestion(program);
    QVERIFY(box);
    QCOMPARE(box->text(),
             QStringLiteral("This contacts every site in the list (7 addresses). Go on?"));
    QVERIFY(box->checkBox());
    QCOMPARE(box->checkBox()->text(),
             QStringLiteral("Skip the 6 entries checked in the last 30 days"));
    // The click lands near the left edge, on the box itself; the middle of a wide check box may
    // lie beyond its text and do nothing.
    QTest::mouseClick(box->checkBox(), Qt::LeftButton, {},
                      QPoint(8, box->checkBox()->height() / 2));
    // Ticking the box changes the count at once, while the question is open: 7 addresses less the
    // 6 already checked leaves 1.
    QCOMPARE(box->text(),
             QStringLiteral("This contacts every site in the list (1 addresses). Go on?"));
    LinkCheckWindow* window = program.app.linkcheck();
    QSignalSpy finished(window, &LinkCheckWindow::runFinished);
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20'000);
    QCOMPARE(m_server->requestLines(), QList<QByteArray>{"HEAD /ok?second"});
    // Six entries and the deleted slot fill slots 1 to 7, so the added entry is slot 8.
    QCOMPARE(window->run().resultOf(8)->outcome, LinkOutcome::Ok);
    QCOMPARE(window->run().resultOf(5)->outcome, LinkOutcome::Gone); // kept from the first run
}

void TestLinkCheckWindow::closedDataFile()
{
    WorkFolder folder;
    folder.writeStandard(dataName);
    folder.write(dataName, dataFile(m_entries));
    Program program;
    QVERIFY(program.start());
    // Closes the file underneath the running program. Asking for a check must then bring a warning
    // in place of the question, with nothing contacted.
    program.app.run.data_handle.close();
    program.shortcut(Qt::Key_T);
    QTRY_VERIFY(!program.app.warnings().isEmpty());
    QCOMPARE(program.app.warnings().last(),
             QStringLiteral("Data file \"sites.dat\" is not open; nothing was read or written"));
    QVERIFY(!program.main->findChild<QMessageBox*>(QStringLiteral("link_check_question")));
    QVERIFY(m_server->heads().isEmpty());
}

// A damaged results file is said in the question, ignored, and replaced by the run's.
void TestLinkCheckWindow::damagedResultsFile()
{
    WorkFolder folder;
    folder.writeStandard(dataName);
    folder.write(dataName, dataFile(m_entries.mid(0, 2)));
    const QString side = dataName + QStringLiteral(".links");
    // The second line is not a usable record. One such line is enough for the whole file to be set
    // aside, as the message expected below says.
    folder.write(side, QByteArray("FELDO ZORVAL LINKS 1\r\n1\tgarbage\r\n"));
    Program program;
    QVERIFY(program.start());
    program.shortcut(Qt::Key_T);
    QMessageBox* box = waitForQuestion(program);
    QVERIFY(box);
    QCOMPARE(box->informativeText(),
             QStringLiteral("Cannot use the link check results file \"%1\": The file is damaged; "
                            "every entry reads as not checked yet")
                 .arg(side));
    QVERIFY(!box->checkBox()); // nothing counts as checked
    LinkCheckWindow* window = runToEnd(program);
    QVERIFY(window);
    LinkResults saved;
    StoreError error;
    QVERIFY2(saved.load(folder.path(side), &error), qPrintable(messages::text(error)));
    // Both entries of the run are in the file and it loads without error, so the damaged line was
    // replaced and not added to.
    QCOMPARE(saved.size(), 2);
}

// A results file that is a symbolic link is neither followed nor replaced: the question says it
// is not used, and the end of the run warns that its results are not remembered.
void TestLinkCheckWindow::resultsFileNotWritten()
{
    WorkFolder folder;
    folder.writeStandard(dataName);
    folder.write(dataName, dataFile(m_entries.mid(0, 2)));
    const QString side = dataName + QStringLiteral(".links");
    folder.write(QStringLiteral("elsewhere.links"), QByteArray("kept as it is"));
    // A relative target is resolved from the link's own folder, so this points at the file written
    // just above.
    QVERIFY(QFile::link(QStringLiteral("elsewhere.links"), folder.path(side)));
    Program program;
    QVERIFY(program.start());
    program.shortcut(Qt::Key_T);
    QMessageBox* box = waitForQuestion(program);
    QVERIFY(box);
    QCOMPARE(box->informativeText(),
             QStringLiteral("Cannot use the link check results file \"sites.dat.links\": it is a "
                            "symbolic link, which FELDO ZORVAL never follows; every entry reads as "
                            "not checked yet"));
    QVERIFY(runToEnd(program));
    QTRY_VERIFY(!program.app.warnings().isEmpty());
    QCOMPARE(program.app.warnings().last(),
             QStringLiteral("Cannot write the link check results file \"sites.dat.links\": it is "
                            "a symbolic link. The results of this run are not remembered."));
    // Both halves matter: the target keeps its bytes, so the link was not written through, and the
    // link is still a link, so it was not replaced by a plain file.
    QCOMPARE(folder.read(QStringLiteral("elsewhere.links")), QByteArray("kept as it is"));
    QVERIFY(QFileInfo(folder.path(side)).isSymLink());
}

// QUIT while a check is under way: the run ends and what it found is written beside the data file.
void TestLinkCheckWindow::quitDuringRun()
{
    WorkFolder folder;
    folder.writeStandard(dataName);
    const QByteArray bytes = dataFile(m_entries);
    folder.write(dataName, bytes);
    m_server->hold(true);
    {
        // The inner block ends the program before its results file is read and before the server
        // is asked about dropped connections.
        Program program;
        QVERIFY(program.start());
        program.shortcut(Qt::Key_T);
        QMessageBox* box = waitForQuestion(program);
        QVERIFY(box);
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_COMPARE(m_server->waiting(), 2);
        QApplication::setActiveWindow(program.main); // the user clicks main, then QUIT
        program.shortcut(Qt::Key_Q);
        QVERIFY(program.app.ended());
        QTest::qWait(50); // main and its windows go with the next turn of the event loop
    }
    // Both held requests must be seen as dropped by the client, which shows that quitting does not
    // leave them open.
    QTRY_COMPARE(m_server->abandoned(), 2);
    LinkResults saved;
    StoreError error;
    QVERIFY2(saved.load(folder.path(dataName + QStringLiteral(".links")), &error),
             qPrintable(messages::text(error)));
    QCOMPARE(saved.entries().keys().size(), 2); // the two that are not http or https
    for (const auto& entry : saved.entries())
        QCOMPARE(entry.result.outcome, LinkOutcome::NotChecked);
    QCOMPARE(folder.read(dataName), bytes);
}

namespace {

// Ctrl+F from main, and the FIND window once its search is done; null when none came up.
FindWindow* openFind(Program& program)
{
    program.shortcut(Qt::Key_F);
    FindWindow* find = program.app.findIfCreated();
    // A window that was not created is returned as null, and one still hidden or searching when
    // the wait ends is turned into null, so a non-null result has a settled table.
    if (find && !QTest::qWaitFor([&] { return find->isVisible() && !find->searchPending(); }))
        return nullptr;
    return find;
}

QTableView* tableOf(FindWindow* find)
{
    return find->findChild<QTableView*>(QStringLiteral("find_table"));
}

// The LINK cell of each listed row, by slot.
QMap<int, QString> linkColumn(FindWindow* find)
{
    QMap<int, QString> out;
    const QAbstractItemModel* model = tableOf(find)->model();
    // Keyed by slot, the result does not depend on the order of the rows, and its keys come out
    // ascending, ready to compare with a plain list of slots.
    for (int r = 0; r < model->rowCount(); ++r)
        out.insert(model->index(r, 0).data(SlotTableModel::SlotRole).toInt(),
                   model->index(r, SlotTableModel::LinkColumn).data().toString());
    return out;
}

// The row counts what the table lists at the moment, after filtering, and is not a slot number.
// The click goes to the viewport because that is the widget a table's cells receive the mouse
// through.
void clickRow(FindWindow* find, int row)
{
    QTableView* table = tableOf(find);
    const QRect cell = table->visualRect(table->model()->index(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// The list of a dozen entries, checked: the FIND table's LINK column shows each result, its
// filter lists the MOVED ones, and one click puts a new address into main's Text1, with its
// entry shown there and nothing written.
void TestLinkCheckWindow::findTableShowsResults()
{
    WorkFolder folder;
    folder.writeStandard(dataName);
    const QByteArray bytes = dataFile(m_entries);
    folder.write(dataName, bytes);
    Program program;
    QVERIFY(program.start());
    FindWindow* find = openFind(program);
    QVERIFY(find);
    QCOMPARE(tableOf(find)->model()->headerData(SlotTableModel::LinkColumn, Qt::Horizontal),
             QVariant(QStringLiteral("LINK")));
    for (const QString& cell : linkColumn(find))
        QCOMPARE(cell, QStringLiteral("NOT CHECKED"));

    // Back in main, as a click on it does (the offscreen platform moves no activation by itself).
    QApplication::setActiveWindow(program.main);
    program.shortcut(Qt::Key_T);
    QVERIFY(runToEnd(program));
    // The table follows the run without a new search.
    QMap<int, QString> expected;
    for (int i = 0; i < m_entries.size(); ++i)
        expected.insert(i < 3 ? i + 1 : i + 2, linkOutcomeText(m_entries[i].outcome));
    // The cells are filled in as the table catches up with the run, so the comparison is repeated
    // until it holds.
    QTRY_COMPARE(linkColumn(find), expected);
    const QAbstractItemModel* model = tableOf(find)->model();
    // Row 1 of the unfiltered table is slot 2, the entry moved by a 301.
    QCOMPARE(model->index(1, SlotTableModel::LinkColumn).data(Qt::ToolTipRole).toString(),
             QStringLiteral("MOVED (permanent) to ") + m_server->url("/ok"));

    auto* filter = find->findChild<QComboBox*>(QStringLiteral("find_link"));
    QVERIFY(filter);
    filter->setFocus();
    QTest::keyClicks(filter, QStringLiteral("MOVED"));
    QCOMPARE(filter->currentText(), QStringLiteral("MOVED"));
    QTRY_VERIFY(!find->searchPending());
    QCOMPARE(linkColumn(find).keys(), (QList<int>{2, 3}));

    auto* useNew = find->findChild<QPushButton*>(QStringLiteral("find_new_address"));
    QCOMPARE(useNew->text(), QStringLiteral("use the ne&w address"));
    QVERIFY(!useNew->isEnabled()); // no row chosen yet
    clickRow(find, 1);             // slot 3, moved by a 302
    QVERIFY(useNew->isEnabled());
    QTest::mouseClick(useNew, Qt::LeftButton);
    // The click has to bring up the entry itself, not just its address: slot 3 is shown, with its
    // own title and the redirect's target in place of the stored address.
    QCOMPARE(program.app.run.dsp_no, 3);
    QCOMPARE(program.text(1)->text(), m_server->url("/ok"));
    QCOMPARE(program.text(2)->text().trimmed(), QStringLiteral("Site 3"));
    QCOMPARE(folder.read(dataName), bytes);

    filter->setCurrentIndex(filter->findText(QStringLiteral("GONE")));
    QTRY_VERIFY(!find->searchPending());
    // Entries at index 3, 4 and 11 are GONE, which are slots 5, 6 and 13 past the deleted slot.
    QCOMPARE(linkColumn(find).keys(), (QList<int>{5, 6, 13}));
    // A GONE entry has no new address to offer, so choosing one must turn the button off again.
    clickRow(find, 0);
    QVERIFY(!useNew->isEnabled());
}

// A redirect to a file: address is MOVED with its reason, and "use the new address" stays off
// for it while it works for the followed one beside it.
void TestLinkCheckWindow::findOffersNoRedirectNotFollowed()
{
    m_server->route("/to-file", http::Route::redirect(301, "file:///etc/passwd"));
    WorkFolder folder;
    folder.writeStandard(dataName);
    // Just two entries, so there is no deleted slot and the rows 0 and 1 are slots 1 and 2.
    const QByteArray bytes =
        dataFile({{"/to-file", {}, LinkOutcome::Moved}, {"/moved", {}, LinkOutcome::Moved}});
    folder.write(dataName, bytes);
    Program program;
    QVERIFY(program.start());
    FindWindow* find = openFind(program);
    QVERIFY(find);
    QApplication::setActiveWindow(program.main);
    program.shortcut(Qt::Key_T);
    QVERIFY(runToEnd(program));
    QTRY_COMPARE(linkColumn(find),
                 (QMap<int, QString>{{1, QStringLiteral("MOVED")}, {2, QStringLiteral("MOVED")}}));
    const QAbstractItemModel* model = tableOf(find)->model();
    QCOMPARE(model->index(0, SlotTableModel::LinkColumn).data(Qt::ToolTipRole).toString(),
             QStringLiteral("MOVED (permanent) to file:///etc/passwd (not followed: file:)"));
    auto* useNew = find->findChild<QPushButton*>(QStringLiteral("find_new_address"));
    clickRow(find, 0);
    QVERIFY(!useNew->isEnabled());
    // Kept to show that a click on the disabled button leaves the address in main as it was.
    const QString before = program.text(1)->text();
    QTest::mouseClick(useNew, Qt::LeftButton);
    QCOMPARE(program.text(1)->text(), before);
    clickRow(find, 1);
    QVERIFY(useNew->isEnabled());
    QTest::mouseClick(useNew, Qt::LeftButton);
    QCOMPARE(program.text(1)->text(), m_server->url("/ok"));
    QCOMPARE(folder.read(dataName), bytes);
}

// FIND's CHECK LINKS asks about and checks only the rows the table lists.
void TestLinkCheckWindow::findChecksTheRowsItShows()
{
    WorkFolder folder;
    folder.writeStandard(dataName);
    folder.write(dataName, dataFile(m_entries));
    Program program;
    QVERIFY(program.start());
    FindWindow* find = openFind(program);
    QVERIFY(find);
    auto* text = find->findChild<QLineEdit*>(QStringLiteral("find_text"));
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("missing"));
    QTRY_VERIFY(!find->searchPending());
    // The text is found in the addresses of /missing and /missing?again, at index 3 and 11.
    QCOMPARE(linkColumn(find).keys(), (QList<int>{5, 13}));

    QTest::mouseClick(find->findChild<QPushButton*>(QStringLiteral("find_check_links")),
                      Qt::LeftButton);
    QMessageBox* box = waitForQuestion(program);
    QVERIFY(box);
    QCOMPARE(box->text(),
             QStringLiteral("This contacts every site in the list (2 addresses). Go on?"));
    LinkCheckWindow* window = program.app.linkcheck();
    QSignalSpy finished(window, &LinkCheckWindow::runFinished);
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20'000);
    // The two rows are checked side by side, so both HEAD requests come before the GET requests
    // that confirm the 404 answers. Any request for an unlisted row would make the list longer.
    QCOMPARE(m_server->requestLines(), (QList<QByteArray>{"HEAD /missing", "HEAD /missing?again",
                                                          "GET /missing", "GET /missing?again"}));
    QTRY_COMPARE(linkColumn(find),
                 (QMap<int, QString>{{5, QStringLiteral("GONE")}, {13, QStringLiteral("GONE")}}));
    // Entries the table did not list are left unchecked.
    QVERIFY(!window->run().resultOf(1));
}

void TestLinkCheckWindow::finishedRunLeadsToFind()
{
    WorkFolder folder;
    folder.writeStandard(dataName);
    folder.write(dataName, dataFile(m_entries));
    Program program;
    QVERIFY(program.start());
    program.shortcut(Qt::Key_T);
    LinkCheckWindow* window = runToEnd(program);
    QVERIFY(window);
    auto* close = window->findChild<QPushButton*>(QStringLiteral("Command2"));
    auto* show = window->findChild<QPushButton*>(QStringLiteral("Command3"));
    QVERIFY(close && show && close->isEnabled() && show->isEnabled());

    QTest::mouseClick(show, Qt::LeftButton);
    // The button opens FIND with its filter already set, so there is no shortcut and no choice in
    // the filter here.
    FindWindow* find = program.app.findIfCreated();
    QVERIFY(find && find->isVisible());
    QCOMPARE(find->findChild<QComboBox*>(QStringLiteral("find_link"))->currentText(),
             QStringLiteral("DEAD OR MOVED"));
    QTRY_VERIFY(!find->searchPending());
    QMap<int, QString> expected;
    for (int i = 0; i < m_entries.size(); ++i) {
        const LinkOutcome o = m_entries[i].outcome;
        // Leaves seven entries: slots 2, 3, 5, 6, 7, 10 and 13.
        if (o != LinkOutcome::Ok && o != LinkOutcome::NotChecked)
            expected.insert(i < 3 ? i + 1 : i + 2, linkOutcomeText(o));
    }
    // Guards the comparison below, which would also hold for an empty table if the entry list ever
    // lost its failing entries.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(linkColumn(find), expected);

    QTest::mouseClick(close, Qt::LeftButton);
    // CLOSE does away with the window and does not just hide it. That may take a turn of the event
    // loop, hence the repeated check.
    QTRY_VERIFY(!program.app.linkcheckIfCreated());
}

QTEST_MAIN(TestLinkCheckWindow)
#include "tst_link_check_window.moc"
