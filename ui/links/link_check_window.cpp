/*
 * Checks the web addresses of the data file's entries and reports how they fared. A request flows
 * from check_links, which has the run prepare its entries and plan the contacts, through a
 * question box to begin, which starts the run. From there the run's signals drive the window:
 * onProgress moves the bar, and onFinished unlocks the closing buttons and writes the counts. The
 * run object comes from the list and holds the results, so the window keeps only its controls and
 * a guarded pointer to the question. Prepare has to come before plan, and plan before start.
 */
#include "ui/links/link_check_window.h"

#include "commands/link_run.h"
#include "commands/messages.h"
#include "commands/record_access.h"
#include "commands/settings.h"
#include "commands/site_list.h"
#include "ui/common/dialog_keys.h"
#include "ui/common/feedback.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

LinkCheckWindow::LinkCheckWindow(SiteList& list, Feedback& feedback, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_list(list), m_feedback(feedback), m_run(&list.linkRun())
{
    setObjectName(QStringLiteral("linkcheck"));
    setWindowTitle(tr("CHECK LINKS"));
    // Closing destroys the window, and Qt then drops its connections to the run, which is the
    // list's and not a child of this window.
    setAttribute(Qt::WA_DeleteOnClose);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText); // the data file's path as it is
    m_label->setMinimumWidth(560);
    // Room for the summary's lines from the start, so the window never has to grow.
    m_label->setMinimumHeight(m_label->fontMetrics().lineSpacing() * 3);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setFormat(QStringLiteral("%v / %m"));
    m_bar->setAccessibleName(tr("Addresses checked"));
    // A range of 0 to 0 would turn the bar into a busy indicator, so an idle bar spans 0 to 1.
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_stop = new QPushButton(tr("&STOP"), this);
    m_stop->setObjectName(QStringLiteral("Command1"));
    m_stop->setEnabled(false);
    connect(m_stop, &QPushButton::clicked, this, &LinkCheckWindow::Command1_Click);
    // Once the run is over: FIND over what it found, and the way out.
    m_showInFind = new QPushButton(tr("SHOW IN &FIND"), this);
    m_showInFind->setObjectName(QStringLiteral("Command3"));
    m_showInFind->setEnabled(false);
    m_showInFind->setToolTip(tr("List the entries found gone, failing, unreachable or moved in "
                                "FIND"));
    connect(m_showInFind, &QPushButton::clicked, this, &LinkCheckWindow::Command3_Click);
    m_close = new QPushButton(tr("&CLOSE"), this);
    m_close->setObjectName(QStringLiteral("Command2"));
    m_close->setEnabled(false);
    connect(m_close, &QPushButton::clicked, this, &LinkCheckWindow::Command2_Click);

    auto* row = new QHBoxLayout;
    row->addWidget(m_bar, 1);
    row->addWidget(m_stop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_showInFind);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addLayout(row);
    layout->addLayout(buttons);

    // Escape closes the window as its close box does, which stops a run.
    setDialogKeys(this, {});

    // Passed straight on as this window's own signal, so listeners need not know the run.
    connect(m_run, &LinkRun::resultChanged, this, &LinkCheckWindow::resultChanged);
    connect(m_run, &LinkRun::progress, this, &LinkCheckWindow::onProgress);
    connect(m_run, &LinkRun::finished, this, &LinkCheckWindow::onFinished);
}

QString LinkCheckWindow::questionText(int addresses)
{
    return messages::linkCheckQuestion(addresses);
}

QString LinkCheckWindow::statusText() const
{
    return m_label->text();
}

void LinkCheckWindow::check_links(const QList<int>& only)
{
    // The question counts as busy too: a second request would otherwise prepare the run anew
    // beneath a box whose numbers belong to the first.
    if (m_run->isRunning() || m_question) {
        show();
        raise();
        activateWindow();
        if (m_question)
            m_question->raise();
        return;
    }
    const RunState& state = m_list.run();
    if (const auto error = commands::dataFileUnready(state)) {
        m_feedback.warn(messages::text(*error));
        return;
    }
    // The plans below take no entries of their own; they work on what is prepared here, so a
    // failure has to end the request at this point.
    const LinkPrepared prepared = m_run->prepare(state.data_handle, state.rec_count, only);
    if (prepared.error) {
        m_feedback.warn(messages::text(*prepared.error));
        return;
    }
    m_run->setRecheckDays(linkRecheckDays(*openSettings()));
    // Both plans are made up front so that the box can switch between their counts. With 40
    // addresses in the full plan and 25 in the one that skips recent checks, the question opens
    // with 40 and reads 25 while the box is ticked.
    const LinkPlan every = m_run->plan(false);
    const LinkPlan fresh = m_run->plan(true);
    if (every.contact.isEmpty()) {
        // Nothing to contact, so nothing to ask: the entries are listed as not checked.
        begin(false);
        return;
    }

    // The box belongs to this window's parent, because this window may stay hidden until begin
    // shows it.
    auto* box = new QMessageBox(QMessageBox::Question, tr("CHECK LINKS"),
                                questionText(int(every.contact.size())),
                                QMessageBox::Yes | QMessageBox::No, parentWidget());
    box->setObjectName(QStringLiteral("link_check_question"));
    box->setDefaultButton(QMessageBox::Yes);
    // A damaged results file is no reason to stop, but the user should know why nothing shows
    // as checked.
    if (prepared.sideNote)
        box->setInformativeText(messages::text(*prepared.sideNote));
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (fresh.recent > 0) {
        auto* skip =
            new QCheckBox(messages::linkSkipRecent(fresh.recent, m_run->recheckDays()), box);
        skip->setObjectName(QStringLiteral("skip_recent"));
        box->setCheckBox(skip);
        const int all = int(every.contact.size());
        const int some = int(fresh.contact.size());
        // The counts are captured by value, since the box is still open after this function has
        // returned.
        connect(skip, &QCheckBox::toggled, box,
                [box, all, some](bool on) { box->setText(questionText(on ? some : all)); });
    }
    // Only the Yes button starts a run; No, Escape or closing the box leaves things as they are.
    // The check box exists only when something was checked recently, so its absence means nothing
    // is skipped.
    connect(box, &QMessageBox::finished, this, [this, box] {
        const bool yes = box->clickedButton() == box->button(QMessageBox::Yes);
        const bool skip = box->checkBox() && box->checkBox()->isChecked();
        if (yes)
            begin(skip);
    });
    // The guarded pointer turns null when the box deletes itself, which lets check_links ask
    // again.
    m_question = box;
    // Returns at once; the answer arrives in the handler above.
    box->open();
}

// Puts the controls into their running state before the run starts. Set afterwards, they could
// overwrite what onFinished had shown for a run that ended at once.
void LinkCheckWindow::begin(bool skipRecent)
{
    const int total = int(m_run->plan(skipRecent).contact.size());
    m_bar->setRange(0, qMax(1, total));
    m_bar->setValue(0);
    // With nothing to contact the range is 0 to 1, and the usual format would read "0 / 1"; the
    // fixed text shows "0 / 0" instead.
    m_bar->setFormat(total > 0 ? QStringLiteral("%v / %m") : QStringLiteral("0 / 0"));
    m_stop->setEnabled(true);
    m_close->setEnabled(false);
    m_showInFind->setEnabled(false);
    m_label->setText(messages::linkChecking(total, m_run->dataPath()));
    show();
    raise();
    m_run->start(skipRecent, LinkCheckOptions::fromSettings(*openSettings()));
}

// The maximum goes first because QProgressBar ignores a value outside its range: with the maximum
// still at 1, a value of 5 would be lost.
void LinkCheckWindow::onProgress(int done, int total)
{
    m_bar->setMaximum(qMax(1, total));
    m_bar->setValue(done);
}

void LinkCheckWindow::Command2_Click()
{
    close();
}

void LinkCheckWindow::Command3_Click()
{
    emit showInFindRequested();
}

// The counts are shown even when saving the results failed; that failure is told separately.
// Listeners hear of the end last, when the window is already up to date.
void LinkCheckWindow::onFinished(bool stopped, const std::optional<CommandError>& saveError)
{
    m_stop->setEnabled(false);
    m_close->setEnabled(true);
    m_showInFind->setEnabled(true);
    m_close->setDefault(true);
    // STOP has just been disabled, so the focus moves to a button that Enter can use.
    m_close->setFocus();
    m_label->setText(messages::linkRunEnd(stopped, m_run->done(), m_run->total()) +
                     QLatin1Char('\n') + summary());
    if (saveError) {
        // A copy is changed to the kind for unsaved results, which selects the message while the
        // error's other details stay.
        CommandError error = *saveError;
        error.kind = CommandError::Kind::LinkResultsNotSaved;
        m_feedback.warn(messages::text(error));
    }
    emit runFinished(stopped);
}

// Counts entries by outcome, using the outcome's number as the index, so the outcomes must number
// 0 to 5. A new one needs a longer list here and a place in the list below. An entry without a
// result counts as not checked: of 10 entries, 6 fine, 1 gone and 3 without a result give 6, 0, 1,
// 0, 0, 3 in the order shown.
QString LinkCheckWindow::summary() const
{
    QList<int> counts(6, 0);
    for (const LinkTarget& t : m_run->entries()) {
        const LinkResult* r = m_run->resultOf(t.slot);
        ++counts[int(r ? r->outcome : LinkOutcome::NotChecked)];
    }
    QList<std::pair<QString, int>> shown;
    for (LinkOutcome o : {LinkOutcome::Ok, LinkOutcome::Moved, LinkOutcome::Gone,
                          LinkOutcome::Error, LinkOutcome::Unreachable, LinkOutcome::NotChecked})
        shown.append({linkOutcomeText(o), counts[int(o)]});
    return messages::linkSummary(shown);
}

// Only asks the run to stop; the buttons and label change in onFinished.
void LinkCheckWindow::Command1_Click()
{
    m_run->stop();
}

// Stops the run without testing whether one is under way, so stop is also called on an idle run.
// CLOSE, Escape and the frame all come through here.
void LinkCheckWindow::closeEvent(QCloseEvent* event)
{
    m_run->stop();
    event->accept();
}
