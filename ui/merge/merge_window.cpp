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

enum Column { SlotColumn, OursColumn, TheirsColumn, KeepColumn, Columns };

} // namespace

MergeWindow::MergeWindow(SiteList& list, QWidget* parent)
    : QWidget(parent, Qt::Window), m_list(list)
{
    setObjectName(QStringLiteral("merge"));
    setWindowTitle(tr("MERGE"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setWordWrap(true);
    m_label1->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label1);

    m_list1 = new QTableWidget(0, Columns, this);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->setHorizontalHeaderLabels({tr("SLOT"), tr("THIS LIST"), tr("OTHER COPY"), tr("KEEP")});
    m_list1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list1->setWordWrap(true);
    m_list1->verticalHeader()->hide();
    m_list1->horizontalHeader()->setSectionResizeMode(OursColumn, QHeaderView::Stretch);
    m_list1->horizontalHeader()->setSectionResizeMode(TheirsColumn, QHeaderView::Stretch);
    setSpokenName(m_list1, tr("Entries both copies changed"));
    m_list1->installEventFilter(this);
    layout->addWidget(m_list1, 1);

    auto* picks = new QHBoxLayout;
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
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
    layout->addLayout(picks);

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

void MergeWindow::showMerge(const QString& path)
{
    merge::Plan plan = merge::planFor(m_list.run(), path);
    if (plan.error) {
        emit warned(messages::text(*plan.error));
        return;
    }
    m_path = path;
    m_plan = std::move(plan);
    m_choices.assign(m_plan.conflicts.size(), merge::Choice::Both);
    fill();
    show();
    raise();
    activateWindow();
    m_keepBoth->setFocus();
}

QString MergeWindow::describe(const QByteArray& bytes) const
{
    const SiteRecord record = slot::decode(bytes.constData(), bytes.size());
    QStringList categories;
    const std::array<QString, 24> names =
        m_categoryNames ? m_categoryNames() : std::array<QString, 24>{};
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
    const QString counts =
        (m_plan.conflicts.size() == 1
             ? tr("%1 from this list, %2 from the other copy, %3 conflict")
             : tr("%1 from this list, %2 from the other copy, %3 conflicts"))
            .arg(messages::count(m_plan.fromOurs),
                 messages::count(qint64(m_plan.theirs.size()) + m_plan.appended.size() / 384),
                 messages::count(qint64(m_plan.conflicts.size())));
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
    for (int row = 0; row < int(m_choices.size()); ++row) {
        const merge::Choice choice = m_choices[size_t(row)];
        m_list1->item(row, KeepColumn)
            ->setText(choice == merge::Choice::Ours     ? tr("THIS LIST")
                      : choice == merge::Choice::Theirs ? tr("OTHER COPY")
                                                        : tr("BOTH"));
    }
    m_list1->resizeRowsToContents();
    if (m_list1->rowCount() > 0 && !m_list1->currentIndex().isValid())
        m_list1->setCurrentCell(0, OursColumn);
}

void MergeWindow::choose(merge::Choice choice)
{
    const QModelIndexList rows = m_list1->selectionModel()->selectedRows();
    for (const QModelIndex& index : rows)
        m_choices[size_t(index.row())] = choice;
    if (rows.isEmpty() && m_list1->currentRow() >= 0)
        m_choices[size_t(m_list1->currentRow())] = choice;
    fill();
}

void MergeWindow::mergeKeepingBoth()
{
    run(std::vector<merge::Choice>(m_plan.conflicts.size(), merge::Choice::Both));
}

void MergeWindow::mergeAsChosen()
{
    run(m_choices);
}

void MergeWindow::run(const std::vector<merge::Choice>& choices)
{
    if (m_path.isEmpty())
        return;
    // One write of the list, announced to every view of it.
    const merge::Outcome outcome = m_list.writeBatch(
        [&](RunState& run) { return merge::apply(run, m_plan, choices, m_path); });
    for (const QString& warning : outcome.warnings)
        emit warned(warning);
    if (!outcome.written) {
        if (outcome.error)
            emit warned(messages::text(*outcome.error));
        // The list changed under the plan: it is read again.
        showMerge(m_path);
        return;
    }
    m_path.clear();
    hide();
    emit merged(merge::summary(outcome));
}

bool MergeWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the list of conflicts merges too, keeping both: it never loses an entry.
    if (watched == m_list1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_keepBoth->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
