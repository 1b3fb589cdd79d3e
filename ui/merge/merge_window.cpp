/*
 * Lets the user settle how this list and another copy differ before anything is written:
 * conflicting slots of the data file in one table, differing lines of text files in the other.
 * showMerge takes in the plans and gives each difference a default choice, the choose methods
 * change choices and redraw, and both merge buttons end in run, which applies the plans. Plans and
 * choices are matched by index only, so they must be replaced together. An empty m_path means that
 * there is no data file to merge, and the methods test it for that.
 */
#include "ui/merge/merge_window.h"

#include "commands/messages.h"
#include "commands/site_list.h"
#include "store/site_record.h"
#include "ui/common/accessible_names.h"
#include "ui/common/dialog_keys.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The last enumerator is the column count given to the table, so a new column goes before it and
// needs a header label at the same place.
enum Column { SlotColumn, OursColumn, TheirsColumn, KeepColumn, Columns };
enum LineColumn {
    FileColumn,
    LineNameColumn,
    LineOursColumn,
    LineTheirsColumn,
    LineKeepColumn,
    LineColumns
};

} // namespace

MergeWindow::MergeWindow(SiteList& list, QWidget* parent)
    : QWidget(parent, Qt::Window), m_list(list)
{
    setObjectName(QStringLiteral("merge"));
    setWindowTitle(tr("MERGE"));
    // Closing the window deletes it, while CANCEL and a finished merge only hide it, ready for
    // another showMerge. A pointer kept elsewhere must allow for both.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };

    // The data file's part: its conflicts and what to keep of each.
    m_dataPart = new QWidget(this);
    auto* dataLayout = new QVBoxLayout(m_dataPart);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    m_label1 = new QLabel(m_dataPart);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setWordWrap(true);
    // The label shows a file name; with Qt's automatic detection, a name that looks like markup
    // would be rendered as rich text.
    m_label1->setTextFormat(Qt::PlainText);
    dataLayout->addWidget(m_label1);

    m_list1 = new QTableWidget(0, Columns, m_dataPart);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->setHorizontalHeaderLabels({tr("SLOT"), tr("THIS LIST"), tr("OTHER COPY"), tr("KEEP")});
    m_list1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list1->setWordWrap(true);
    m_list1->verticalHeader()->hide();
    m_list1->horizontalHeader()->setSectionResizeMode(OursColumn, QHeaderView::Stretch);
    m_list1->horizontalHeader()->setSectionResizeMode(TheirsColumn, QHeaderView::Stretch);
    setSpokenName(m_list1, tr("Entries both copies changed"));
    // Key presses go to the table while it has the focus, so the window sees Enter there only
    // through this filter.
    m_list1->installEventFilter(this);
    dataLayout->addWidget(m_list1, 1);

    auto* picks = new QHBoxLayout;
    QPushButton* ours = button("Command3", tr("KEEP &THIS LIST'S"));
    QPushButton* theirs = button("Command4", tr("KEEP THE &OTHER COPY'S"));
    QPushButton* both = button("Command5", tr("KEEP &BOTH"));
    connect(ours, &QPushButton::clicked, this, [this] { choose(merge::Choice::Ours); });
    connect(theirs, &QPushButton::clicked, this, [this] { choose(merge::Choice::Theirs); });
    connect(both, &QPushButton::clicked, this, [this] { choose(merge::Choice::Both); });
    picks->addWidget(ours);
    picks->addWidget(theirs);
    picks->addWidget(both);
    picks->addStretch(1);
    // Adding the row to a layout already installed on m_dataPart makes that part the parent of the
    // three buttons, so they hide along with it.
    dataLayout->addLayout(picks);
    layout->addWidget(m_dataPart, 3);

    // The text files' part: the lines this list and the other copies hold differently.
    m_linePart = new QWidget(this);
    auto* lineLayout = new QVBoxLayout(m_linePart);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    m_label2 = new QLabel(m_linePart);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setWordWrap(true);
    m_label2->setTextFormat(Qt::PlainText);
    lineLayout->addWidget(m_label2);

    m_list2 = new QTableWidget(0, LineColumns, m_linePart);
    m_list2->setObjectName(QStringLiteral("List2"));
    m_list2->setHorizontalHeaderLabels(
        {tr("FILE"), tr("LINE"), tr("THIS LIST"), tr("OTHER COPY"), tr("KEEP")});
    m_list2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list2->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list2->verticalHeader()->hide();
    m_list2->horizontalHeader()->setSectionResizeMode(LineOursColumn, QHeaderView::Stretch);
    m_list2->horizontalHeader()->setSectionResizeMode(LineTheirsColumn, QHeaderView::Stretch);
    setSpokenName(m_list2, tr("Lines the copies hold differently"));
    m_list2->installEventFilter(this);
    lineLayout->addWidget(m_list2, 1);

    auto* linePicks = new QHBoxLayout;
    QPushButton* ourLine = button("Command7", tr("KEEP THIS LIST'S &LINE"));
    QPushButton* theirLine = button("Command8", tr("KEEP THE OTHER COPY'S LI&NE"));
    connect(ourLine, &QPushButton::clicked, this, [this] { chooseLine(line_merge::Choice::Ours); });
    connect(theirLine, &QPushButton::clicked, this,
            [this] { chooseLine(line_merge::Choice::Theirs); });
    linePicks->addWidget(ourLine);
    linePicks->addWidget(theirLine);
    linePicks->addStretch(1);
    lineLayout->addLayout(linePicks);
    // Only a starting stretch: fillLines sets it again for each merge, depending on whether the
    // data part is shown.
    layout->addWidget(m_linePart, 1);

    auto* actions = new QHBoxLayout;
    m_keepBoth = button("Command1", tr("&MERGE, KEEPING BOTH OF EVERY CONFLICT"));
    m_asChosen = button("Command2", tr("MERGE AS C&HOSEN"));
    QPushButton* cancel = button("Command6", tr("&CANCEL"));
    connect(m_keepBoth, &QPushButton::clicked, this, &MergeWindow::mergeKeepingBoth);
    connect(m_asChosen, &QPushButton::clicked, this, &MergeWindow::mergeAsChosen);
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
    actions->addWidget(m_keepBoth);
    actions->addWidget(m_asChosen);
    actions->addStretch(1);
    actions->addWidget(cancel);
    layout->addLayout(actions);

    setDialogKeys(this, {{m_keepBoth}, {cancel}});
    resize(900, 480);
}

// An empty path asks for a merge of text files alone. If the data file cannot be planned, the
// error is told and the lines are still offered; with no lines either, the window and its earlier
// plan stay as they were.
void MergeWindow::showMerge(const QString& path, std::vector<line_merge::Plan> lines)
{
    merge::Plan plan;
    if (!path.isEmpty()) {
        plan = merge::planFor(m_list.run(), path);
        if (plan.error) {
            emit warned(messages::text(*plan.error));
            if (lines.empty())
                return;
        }
    }
    // run passes m_path itself as path, so path must not be read after this assignment. plan.error
    // is also tested here, before the next line moves the plan away.
    m_path = path.isEmpty() || plan.error ? QString() : path;
    m_plan = m_path.isEmpty() ? merge::Plan{} : std::move(plan);
    // Every conflict starts as Both and every differing line as Ours. A plan without differing
    // lines still gets its empty inner vector, because m_lineChoices is indexed by the plan's
    // place in m_lines.
    m_choices.assign(m_plan.conflicts.size(), merge::Choice::Both);
    m_lines = std::move(lines);
    m_lineChoices.clear();
    for (const line_merge::Plan& p : m_lines)
        m_lineChoices.emplace_back(p.differing.size(), line_merge::Choice::Ours);
    // The visibility must be set before fillLines, which sizes the line table by whether the data
    // part is shown.
    m_dataPart->setVisible(!m_path.isEmpty());
    m_linePart->setVisible(!m_lines.empty());
    m_keepBoth->setText(m_path.isEmpty() ? tr("&MERGE, KEEPING THIS LIST'S LINES")
                                         : tr("&MERGE, KEEPING BOTH OF EVERY CONFLICT"));
    fill();
    fillLines();
    // Two parts need more height than the 480 set at construction. The window only grows here, so
    // a taller one keeps its size.
    if (!m_path.isEmpty() && !m_lines.empty() && height() < 600)
        resize(width(), 600);
    show();
    raise();
    activateWindow();
    m_keepBoth->setFocus();
}

// Gives one table cell up to four lines of text: address, name, comment, and the categories or the
// deleted mark. A category without a name appears by its number counted from 1, so '@' at index 4
// shows as 5. With no m_categoryNames set, all of them appear as numbers.
QString MergeWindow::describe(const QByteArray& bytes) const
{
    const SiteRecord record = slot::decode(bytes.constData(), bytes.size());
    QStringList categories;
    const std::array<QString, 24> names =
        m_categoryNames ? m_categoryNames() : std::array<QString, 24>{};
    // A deleted record's flags are a marker and not a set of categories, so the loop below is
    // skipped for it.
    const bool deleted = record.flags == deleted_marker;
    for (int k = 0; !deleted && k < 24 && k < record.flags.size(); ++k)
        if (record.flags[k] == QLatin1Char('@'))
            categories.append(names[size_t(k)].trimmed().isEmpty() ? QString::number(k + 1)
                                                                   : names[size_t(k)].trimmed());
    QStringList lines{record.address.trimmed(), record.hp_name.trimmed(), record.comment.trimmed()};
    lines.append(deleted ? tr("(deleted)") : categories.join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n'));
}

void MergeWindow::fill()
{
    // Drops the rows of an earlier merge; the label can keep its old text because its part is
    // hidden.
    if (m_path.isEmpty()) {
        m_list1->setRowCount(0);
        return;
    }
    // The middle figure adds the whole 384-byte units in appended to the entries in theirs: 3
    // entries and 768 bytes give 5.
    const QString counts =
        (m_plan.conflicts.size() == 1
             ? tr("%1 from this list, %2 from the other copy, %3 conflict")
             : tr("%1 from this list, %2 from the other copy, %3 conflicts"))
            .arg(messages::count(m_plan.fromOurs),
                 messages::count(qint64(m_plan.theirs.size()) + m_plan.appended.size() / 384),
                 messages::count(qint64(m_plan.conflicts.size())));
    // Stays empty when the journals were enough. The other texts begin with a space because they
    // follow the full stop of the lead sentence.
    QString base;
    switch (m_plan.base) {
    case merge::BaseSource::Journals:
        break;
    case merge::BaseSource::Backups:
        base = tr(" Where the journals do not reach, an older backup was compared.");
        break;
    case merge::BaseSource::None:
        base = tr(" Where neither the journals nor a backup tell what both copies held, every "
                  "difference is shown as a conflict.");
        break;
    }
    // Both values go in with one arg call, so a file name that contains %2 is not itself taken for
    // a place to fill.
    m_label1->setText(
        tr("Merging %1 into this list: %2.").arg(QFileInfo(m_path).fileName(), counts) + base);
    m_list1->setRowCount(int(m_plan.conflicts.size()));
    for (int row = 0; row < int(m_plan.conflicts.size()); ++row) {
        const merge::Conflict& c = m_plan.conflicts[size_t(row)];
        m_list1->setItem(row, SlotColumn, new QTableWidgetItem(QString::number(c.slot)));
        m_list1->setItem(row, OursColumn, new QTableWidgetItem(describe(c.ours)));
        m_list1->setItem(row, TheirsColumn, new QTableWidgetItem(describe(c.theirs)));
        m_list1->setItem(row, KeepColumn, new QTableWidgetItem);
    }
    // Relies on m_choices having one entry per conflict: the KEEP items written here exist only
    // for the rows made just above.
    for (int row = 0; row < int(m_choices.size()); ++row) {
        const merge::Choice choice = m_choices[size_t(row)];
        m_list1->item(row, KeepColumn)
            ->setText(choice == merge::Choice::Ours     ? tr("THIS LIST")
                      : choice == merge::Choice::Theirs ? tr("OTHER COPY")
                                                        : tr("BOTH"));
    }
    m_list1->resizeRowsToContents();
    // A row that is already current stays so through a redraw, which lets the user go on from the
    // same place. Otherwise the first row becomes current, so the KEEP buttons have something to
    // act on.
    if (m_list1->rowCount() > 0 && !m_list1->currentIndex().isValid())
        m_list1->setCurrentCell(0, OursColumn);
}

// Redraws the line table and its lead text from m_lines and m_lineChoices. Each plan adds a
// sentence to the lead, even one with no differing lines and therefore no row.
void MergeWindow::fillLines()
{
    QStringList told;
    // Maps each table row to a plan and a place in its differing list. Two plans with 2 and 1
    // differing lines give (0,0), (0,1), (1,0), so row 2 is the first difference of the second
    // file.
    m_lineRows.clear();
    for (int p = 0; p < int(m_lines.size()); ++p) {
        const line_merge::Plan& plan = m_lines[size_t(p)];
        const QString file = QFileInfo(plan.path).fileName();
        const int choose = int(plan.differing.size());
        told.append(messages::lineMergeOffer(file, choose, int(plan.filled.size())));
        for (int k = 0; k < choose; ++k)
            m_lineRows.emplace_back(p, k);
    }
    m_label2->setText(messages::lineMergeLead(told));
    m_list2->setRowCount(int(m_lineRows.size()));
    for (int row = 0; row < int(m_lineRows.size()); ++row) {
        const auto [p, k] = m_lineRows[size_t(row)];
        const line_merge::Plan& plan = m_lines[size_t(p)];
        const int line = plan.differing[size_t(k)];
        const line_merge::Choice choice = m_lineChoices[size_t(p)][size_t(k)];
        const auto cell = [&](int column, const QString& text) {
            if (!m_list2->item(row, column))
                m_list2->setItem(row, column, new QTableWidgetItem);
            m_list2->item(row, column)->setText(text);
        };
        cell(FileColumn, QFileInfo(plan.path).fileName());
        cell(LineNameColumn, line_merge::lineName(plan.kind, line));
        cell(LineOursColumn, plan.ours[line]);
        cell(LineTheirsColumn, plan.theirs[line]);
        cell(LineKeepColumn,
             choice == line_merge::Choice::Theirs ? tr("OTHER COPY") : tr("THIS LIST"));
    }
    m_list2->resizeColumnToContents(FileColumn);
    m_list2->resizeColumnToContents(LineNameColumn);
    // Below the data file's conflicts the lines take no more room than up to six rows need; alone
    // they fill the window.
    static_cast<QBoxLayout*>(layout())->setStretchFactor(m_linePart,
                                                         m_dataPart->isVisibleTo(this) ? 0 : 1);
    // isVisibleTo gives the right answer even before the window itself is shown, when isVisible
    // would still be false.
    if (m_dataPart->isVisibleTo(this)) {
        int height = m_list2->horizontalHeader()->sizeHint().height() + 2 * m_list2->frameWidth();
        // Ten rows count as six and the rest scroll; an empty table still gets the height of one
        // default row.
        for (int row = 0; row < qMax(1, qMin(6, m_list2->rowCount())); ++row)
            height += row < m_list2->rowCount() ? m_list2->rowHeight(row)
                                                : m_list2->verticalHeader()->defaultSectionSize();
        m_list2->setMaximumHeight(height);
    } else {
        // Lifts the limit that an earlier merge with a data file may have left.
        m_list2->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    if (m_list2->rowCount() > 0 && !m_list2->currentIndex().isValid())
        m_list2->setCurrentCell(0, LineOursColumn);
}

void MergeWindow::chooseLine(line_merge::Choice choice)
{
    QList<int> rows;
    for (const QModelIndex& index : m_list2->selectionModel()->selectedRows())
        rows.append(index.row());
    // The current row can be unselected, for instance after a Ctrl+click; it then stands in for
    // the selection.
    if (rows.isEmpty() && m_list2->currentRow() >= 0)
        rows.append(m_list2->currentRow());
    for (int row : rows) {
        const auto [p, k] = m_lineRows[size_t(row)];
        m_lineChoices[size_t(p)][size_t(k)] = choice;
    }
    fillLines();
}

void MergeWindow::choose(merge::Choice choice)
{
    // Gives each selected row once, so one button press can settle several conflicts together.
    const QModelIndexList rows = m_list1->selectionModel()->selectedRows();
    for (const QModelIndex& index : rows)
        m_choices[size_t(index.row())] = choice;
    if (rows.isEmpty() && m_list1->currentRow() >= 0)
        m_choices[size_t(m_list1->currentRow())] = choice;
    fill();
}

// Ignores the choices made in the tables: every conflict is passed as Both and every differing
// line as Ours.
void MergeWindow::mergeKeepingBoth()
{
    std::vector<std::vector<line_merge::Choice>> ours;
    for (const line_merge::Plan& plan : m_lines)
        ours.emplace_back(plan.differing.size(), line_merge::Choice::Ours);
    run(std::vector<merge::Choice>(m_plan.conflicts.size(), merge::Choice::Both), ours);
}

void MergeWindow::mergeAsChosen()
{
    run(m_choices, m_lineChoices);
}

// Writes the data file first and the text files after it, so a data file that is not written
// leaves the text files untouched. The choices may be the window's own members, which showMerge
// resets, so they must not be read after it is called.
void MergeWindow::run(const std::vector<merge::Choice>& choices,
                      const std::vector<std::vector<line_merge::Choice>>& lineChoices)
{
    // Both are cleared after a finished merge, so a further click or Enter does nothing until
    // showMerge brings new plans.
    if (m_path.isEmpty() && m_lines.empty())
        return;
    QStringList told;
    if (!m_path.isEmpty()) {
        // One write of the list, announced to every view of it.
        const merge::Outcome outcome = m_list.writeBatch(
            [&](RunState& run) { return merge::apply(run, m_plan, choices, m_path); });
        // Warnings are passed on whether or not the list was written.
        for (const QString& warning : outcome.warnings)
            emit warned(warning);
        if (!outcome.written) {
            if (outcome.error)
                emit warned(messages::text(*outcome.error));
            // The list changed under the plan: it is read again, the lines with it.
            std::vector<line_merge::Plan> again;
            for (const line_merge::Plan& plan : m_lines)
                again.push_back(line_merge::planFor(plan.kind, plan.path, plan.copyPath));
            // Shows the window with fresh plans and default choices, since the old ones may no
            // longer fit the new conflicts. The user has to confirm again.
            showMerge(m_path, std::move(again));
            return;
        }
        told.append(merge::summary(outcome));
    }
    // Each text file on its own: one that cannot be written leaves the others merged.
    QStringList changed;
    for (size_t p = 0; p < m_lines.size(); ++p) {
        const line_merge::Plan& plan = m_lines[p];
        const line_merge::Outcome outcome = line_merge::apply(
            plan, p < lineChoices.size() ? lineChoices[p] : std::vector<line_merge::Choice>{});
        for (const QString& warning : outcome.warnings)
            emit warned(warning);
        if (outcome.error) {
            emit warned(messages::text(*outcome.error));
            continue;
        }
        told.append(line_merge::summary(plan, outcome));
        // Only files that took lines from the other copy are announced as changed.
        if (outcome.fromTheirs > 0)
            changed.append(plan.path);
    }
    // The state is cleared before the signals go out, so a receiver that calls showMerge at once
    // does not have its new plans wiped. The signals use only the local lists.
    m_path.clear();
    m_lines.clear();
    hide();
    if (!changed.isEmpty())
        emit textFilesMerged(changed);
    if (!told.isEmpty())
        emit merged(told.join(QLatin1Char('\n')));
}

bool MergeWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the list of conflicts merges too, keeping both: it never loses an entry.
    if ((watched == m_list1 || watched == m_list2) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_keepBoth->click();
            // Consumes the key, so that neither the table nor the window handles the same Enter
            // again.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
