#include "ui/main/record_commands.h"

#include "commands/slot_write.h"
#include "ui/main/app_context.h"
#include "ui/main/del_form.h"
#include "ui/main/main_window.h"

#include <QLineEdit>

namespace records {

namespace {

using Match = DataFile::Match;

QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// Every command needs the data file; when its opening failed, that was told then, and each
// command says again why it does nothing. A file shorter than rec_count was cut by another
// program: reading on would take its missing slots for the end of the list, and writing would
// put slots in the wrong place.
bool dataFileReady(AppContext& app)
{
    const RunState& run = app.run;
    const DataFile& file = run.data_handle;
    if (!file.isOpen()) {
        app.warn(run.data_file.isEmpty()
                     ? QStringLiteral("No data file is named for this environment; nothing was "
                                      "read or written. Choose one with ENVIRONMENT SET.")
                     : QStringLiteral("Data file %1 is not open; nothing was read or written")
                           .arg(quoted(run.data_file)));
        return false;
    }
    const int count = file.slotCount();
    if (count >= 0 && count < run.rec_count) {
        app.warn(QStringLiteral("Data file %1 now holds %2 slots instead of %3: another program "
                                "has changed it; nothing was read or written. Use SET DATA to "
                                "open it again.")
                     .arg(quoted(file.path()))
                     .arg(count)
                     .arg(run.rec_count));
        return false;
    }
    return true;
}

bool dataFileWritable(AppContext& app)
{
    if (!dataFileReady(app))
        return false;
    const DataFile& file = app.run.data_handle;
    if (!file.isReadOnly())
        return true;
    app.warn(QStringLiteral("Data file %1 is open read-only; nothing was written")
                 .arg(quoted(file.path())));
    return false;
}

// The slots from `from` towards `to`, read in order: the first that matches, 0 for none, -1 when
// the file cannot be read (told).
int findSlot(AppContext& app, int from, int to, Match match, SiteRecord* record)
{
    QString message;
    const int found = app.run.data_handle.scan(from, to, match, record, &message);
    if (found < 0)
        app.warn(message);
    return found;
}

bool writeSlot(AppContext& app, int n, const SiteRecord& record)
{
    QString message;
    if (::writeSlot(app.run.data_handle, n, record, &message))
        return true;
    app.warn(message);
    return false;
}

// Update and delete write the slot displayed; with none displayed there is nothing to write.
bool slotDisplayed(const RunState& run)
{
    return run.dsp_no >= 1 && run.dsp_no <= run.rec_count;
}

SiteRecord recordFromWindow(AppContext& app)
{
    app.main()->collect_flags();
    return app.main()->recordFromWindow();
}

void showSlot(AppContext& app, int n, const SiteRecord& record)
{
    app.main()->show_record(record);
    app.run.dsp_no = n;
    app.main()->refresh_caption();
}

void hideDelForm(AppContext& app)
{
    if (DelForm* form = app.delFormIfCreated())
        form->hide();
}

} // namespace

void view_next(AppContext& app)
{
    RunState& run = app.run;
    if (!dataFileReady(app))
        return;
    const int c = run.dsp_no + 1;
    if (c > run.rec_count) {
        // The end found before any read moves dsp_no onto the last slot.
        app.beep();
        run.dsp_no = run.rec_count;
        return;
    }
    SiteRecord record;
    const int found = findSlot(app, c, run.rec_count, Match::NotDeleted, &record);
    if (found == 0)
        app.beep(); // only deleted slots up to the end: the shown record stays current
    else if (found > 0)
        showSlot(app, found, record);
}

void view_back(AppContext& app)
{
    RunState& run = app.run;
    if (!dataFileReady(app))
        return;
    const int c = run.dsp_no - 1;
    if (c <= 0) {
        // The end found before any read moves dsp_no onto slot 1, even when nothing is shown.
        app.beep();
        run.dsp_no = 1;
        return;
    }
    SiteRecord record;
    const int found = findSlot(app, c, 1, Match::NotDeleted, &record);
    if (found == 0)
        app.beep();
    else if (found > 0)
        showSlot(app, found, record);
}

bool show_slot(AppContext& app, int n)
{
    RunState& run = app.run;
    if (!dataFileReady(app))
        return false;
    if (n < 1 || n > run.rec_count) {
        app.warn(QStringLiteral("Data file %1 has no slot %2: it holds %3 slots; nothing is shown")
                     .arg(quoted(run.data_handle.path()))
                     .arg(n)
                     .arg(run.rec_count));
        return false;
    }
    SiteRecord record;
    QString message;
    if (!run.data_handle.read(n, &record, &message)) {
        app.warn(message);
        return false;
    }
    showSlot(app, n, record);
    return true;
}

void append(AppContext& app)
{
    RunState& run = app.run;
    if (!dataFileWritable(app))
        return;
    // An empty file has no slot to reuse.
    const int reused =
        run.rec_count == 0 ? 0 : findSlot(app, 1, run.rec_count, Match::Deleted, nullptr);
    if (reused < 0)
        return;
    const SiteRecord record = recordFromWindow(app);
    if (reused > 0) {
        // The first deleted slot takes the entry; rec_count, dsp_no and the caption stay.
        if (writeSlot(app, reused, record))
            app.main()->clear_entry();
        return;
    }
    if (!writeSlot(app, run.rec_count + 1, record))
        return;
    ++run.rec_count;
    app.main()->refresh_caption();
    app.main()->clear_entry();
}

void update(AppContext& app)
{
    RunState& run = app.run;
    if (!dataFileWritable(app))
        return;
    if (!slotDisplayed(run)) {
        app.beep();
        return;
    }
    if (!writeSlot(app, run.dsp_no, recordFromWindow(app)))
        return;
    const int n = run.dsp_no + 1;
    if (n > run.rec_count) {
        // The updated slot was the last: it stays displayed and current.
        app.beep();
        return;
    }
    // Update passes over every slot whose first flag is '?', not only fully deleted ones.
    SiteRecord record;
    const int found = findSlot(app, n, run.rec_count, Match::FirstFlagNotQuestion, &record);
    if (found == 0) {
        app.beep(); // only deleted slots after it: the updated slot stays current
        return;
    }
    if (found < 0)
        return;
    app.main()->show_record(record);
    run.dsp_no = found;
    hideDelForm(app);
}

void delete_request(AppContext& app)
{
    app.del_form()->showRecordMode();
}

void delete_confirm(AppContext& app)
{
    RunState& run = app.run;
    if (!dataFileWritable(app))
        return;
    if (!slotDisplayed(run)) {
        app.beep();
        hideDelForm(app);
        return;
    }
    // The texts as they stand now, under the deleted marker.
    SiteRecord record = recordFromWindow(app);
    record.setFlags(deleted_marker);
    if (!writeSlot(app, run.dsp_no, record))
        return;
    run.dsp_no = 0;
    hideDelForm(app);
    MainWindow* main = app.main();
    for (int k = 1; k <= 3; ++k)
        main->text(k)->clear();
    main->clear_entry();
}

} // namespace records
