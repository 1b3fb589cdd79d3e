#include "ui/import/import_dialog.h"

#include "commands/memory_release.h"
#include "commands/messages.h"
#include "commands/settings.h"
#include "commands/site_list.h"
#include "store/cp932.h"
#include "ui/common/accessible_names.h"
#include "ui/common/captions.h"
#include "ui/common/dialog_keys.h"
#include "ui/common/feedback.h"
#include "ui/common/palette_colours.h"
#include "ui/common/text_box.h"
#include "ui/common/user_text_combo.h"
#include "ui/main/twips.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

using namespace bookmark_in;

namespace {

// True for a row whose entry will not be written.
constexpr int SkippedRole = Qt::UserRole + 1;

// Rows that will not be written are listed dimmed.
class PreviewDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!index.data(SkippedRole).toBool())
            return;
        QPalette& p = option->palette;
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Text,
                       palette_colours::dimmedText(p.color(group, QPalette::Text),
                                                   p.color(group, QPalette::Base)));
            p.setColor(group, QPalette::HighlightedText,
                       palette_colours::readableOn(p.color(group, QPalette::HighlightedText),
                                                   p.color(group, QPalette::Highlight)));
        }
    }
};

// The preview: one row per entry of the file, made only for the rows on screen.
class PreviewModel : public QAbstractTableModel {
public:
    PreviewModel(const Plan& plan, const Choices& choices) : m_plan(plan), m_choices(choices) {}

    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    void changed()
    {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_plan.entries.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : 4;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const titles[4] = {QT_TRANSLATE_NOOP("ImportDialog", "WHAT HAPPENS"),
                                              QT_TRANSLATE_NOOP("ImportDialog", "ADDRESS"),
                                              QT_TRANSLATE_NOOP("ImportDialog", "HP NAME"),
                                              QT_TRANSLATE_NOOP("ImportDialog", "FOLDER")};
        return ImportDialog::tr(titles[section]);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const EntryRead read = m_plan.entries.at(size_t(index.row()));
        const Entry& e = read.entry;
        if (role == SkippedRole)
            return !writes(e, m_choices);
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        switch (index.column()) {
        case 0:
            return stateText(e, m_choices);
        case 1:
            // Why the entry's texts are missing, when they could not be read back.
            if (read.error)
                return messages::text(*read.error);
            // What the file holds where the stored form differs, as the user is to see it.
            return e.rawAddress.isEmpty() ? cp932::decode(e.address) : e.rawAddress;
        case 2:
            return e.rawName.isEmpty() ? cp932::decode(e.name) : e.rawName;
        case 3:
            return folderPathText(m_plan, e);
        }
        return {};
    }

private:
    const Plan& m_plan;
    const Choices& m_choices;
};

// A read waits this long before it shows its progress: a small file is read before then.
constexpr int ProgressDelayMs = 200;
constexpr int ProgressTickMs = 50;
constexpr int ProgressSteps = 1000;
// Rows of the folder and tag mapping made at once.
constexpr int MappingRowsAtOnce = 64;

} // namespace

// One read of a bookmark file: what the thread reading it fills in, and what the window is to do
// with it when it ends.
struct ImportDialog::Reading {
    ReadProgress progress;
    PlanRead read;
    SiteList::Stamp list; // the list the read compares against
    std::function<void(bool)> then;
    // IMPORT is disabled while a read lasts; its focus comes back unless the user moved it.
    bool importHadFocus = false;
    QPointer<QWidget> focusMovedTo;
};

ImportDialog::ImportDialog(SiteList& list, Feedback& feedback, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_list(list), m_run(list.run()), m_feedback(feedback)
{
    setObjectName(QStringLiteral("import"));
    setWindowTitle(tr("IMPORT BOOKMARK"));
    setAttribute(Qt::WA_DeleteOnClose);
    // At least the designed size; larger as the user makes it, kept in the settings file.
    setMinimumSize(twipsSize(DesignWidth, DesignHeight));
    move(twipsToPixels(1275), twipsToPixels(2400));

    auto* label1 = new QLabel(tr("&BOOKMARK FILE"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(twipsRect(120, 120, 1935, 255));
    m_text1 = new TextBox(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(twipsRect(2160, 120, 5160, 270));
    label1->setBuddy(m_text1);
    // Enter here reads the file named; it never imports.
    keepEnter(m_text1);
    connect(m_text1, &QLineEdit::returnPressed, this, &ImportDialog::Text1_Enter);
    auto* pick = new QPushButton(tr("&FILE MENU OPEN"), this);
    pick->setObjectName(QStringLiteral("Command3"));
    pick->setGeometry(twipsRect(7440, 90, 2040, 330));
    pick->setAutoDefault(false);
    connect(pick, &QPushButton::clicked, this, &ImportDialog::Command3_Click);

    m_model = std::make_unique<PreviewModel>(m_plan, m_choices);
    m_list1 = new QTableView(this);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->setGeometry(twipsRect(120, 540, 9360, 3000));
    m_list1->setModel(m_model.get());
    m_list1->setItemDelegate(new PreviewDelegate(m_list1));
    m_list1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list1->verticalHeader()->setDefaultSectionSize(twipsToPixels(270));
    m_list1->horizontalHeader()->setStretchLastSection(true);
    m_list1->setColumnWidth(0, twipsToPixels(3600));
    m_list1->setColumnWidth(1, twipsToPixels(2400));
    m_list1->setColumnWidth(2, twipsToPixels(2040));
    m_list1->setWordWrap(false);
    setSpokenName(m_list1, tr("Bookmarks in the file"));

    m_label2 = new QLabel(this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setGeometry(twipsRect(120, 3600, 9360, 480));
    m_label2->setWordWrap(true);
    m_label2->setTextFormat(Qt::PlainText); // file names and folder names as they are

    static const char* const checks[4] = {QT_TR_NOOP("&ALSO ENTRIES ALREADY IN THE LIST"),
                                          QT_TR_NOOP("C&UT ADDRESSES LONGER THAN 120 BYTES"),
                                          QT_TR_NOOP("&WRITE \"?\" FOR WHAT SHIFT-JIS CANNOT HOLD"),
                                          QT_TR_NOOP("F&OLDER PATH INTO COMMENT")};
    for (int i = 0; i < 4; ++i) {
        m_check[i] = new QCheckBox(tr(checks[i]), this);
        m_check[i]->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        m_check[i]->setGeometry(twipsRect(120, 4140 + 300 * i, 4800, 270));
        connect(m_check[i], &QCheckBox::toggled, this, &ImportDialog::optionsChanged);
    }

    m_list2 = new QTableWidget(0, 2, this);
    m_list2->setObjectName(QStringLiteral("List2"));
    m_list2->setGeometry(twipsRect(5040, 4140, 4440, 1800));
    m_list2->setHorizontalHeaderLabels({tr("FOLDER OR TAG"), tr("CATEGORY")});
    m_list2->horizontalHeader()->setStretchLastSection(true);
    m_list2->setColumnWidth(0, twipsToPixels(2280));
    m_list2->verticalHeader()->hide();
    m_list2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSpokenName(m_list2, tr("Category of each folder and tag"));

    m_label3 = new QLabel(
        tr("Spaces are kept here; MAKE BOOKMARK leaves them out of addresses and names."), this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setGeometry(twipsRect(120, 5400, 4800, 480));
    m_label3->setWordWrap(true);

    m_import = new QPushButton(tr("&IMPORT"), this);
    m_import->setObjectName(QStringLiteral("Command1"));
    m_import->setGeometry(twipsRect(5520, 6120, 1815, 435));
    m_import->setDefault(true);
    connect(m_import, &QPushButton::clicked, this, &ImportDialog::Command1_Click);
    auto* cancel = new QPushButton(tr("&CANCEL"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setGeometry(twipsRect(7560, 6120, 1815, 435));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &ImportDialog::Command2_Click);

    // While a read lasts, under the options.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("import_progress"));
    setSpokenName(m_progress, tr("Reading the bookmark file"));
    m_progress->setGeometry(twipsRect(120, 6120, 3600, 435));
    m_progress->setRange(0, ProgressSteps);
    m_progress->setFormat(messages::importReading());
    m_progress->hide();
    m_cancelReading = new QPushButton(tr("CA&NCEL"), this);
    m_cancelReading->setObjectName(QStringLiteral("import_cancel"));
    // Told apart from the window's own CANCEL by what it stops.
    m_cancelReading->setAccessibleName(tr("CANCEL READING"));
    m_cancelReading->setGeometry(twipsRect(3840, 6120, 1560, 435));
    m_cancelReading->setAutoDefault(false);
    m_cancelReading->hide();
    connect(m_cancelReading, &QPushButton::clicked, this, &ImportDialog::cancelReading);
    m_progressDelay = new QTimer(this);
    m_progressDelay->setSingleShot(true);
    m_progressDelay->setInterval(ProgressDelayMs);
    connect(m_progressDelay, &QTimer::timeout, this, &ImportDialog::showProgress);
    m_progressTick = new QTimer(this);
    m_progressTick->setInterval(ProgressTickMs);
    connect(m_progressTick, &QTimer::timeout, this, [this] {
        if (!m_reading)
            return;
        const qint64 total = m_reading->progress.total.load();
        const qint64 done = m_reading->progress.done.load();
        m_progress->setValue(total > 0 ? int(qMin(done, total) * ProgressSteps / total) : 0);
    });

    m_mappingFill = new QTimer(this);
    m_mappingFill->setSingleShot(true);
    m_mappingFill->setInterval(0);
    connect(m_mappingFill, &QTimer::timeout, this, &ImportDialog::fillMappingRows);

    // Escape stops a read whose progress is shown, else it is CANCEL (which stops a read too).
    setDialogKeys(this, {{m_import}, {m_cancelReading, cancel}});

    QWidget::setTabOrder(m_text1, pick);
    QWidget::setTabOrder(pick, m_list1);

    // How each control follows a larger window: the preview takes the extra room; what is
    // below it moves down; the file box, the notes and the folder list widen.
    enum Follow { Stay = 0, Wider = 1, Taller = 2, Right = 4, Down = 8 };
    const std::pair<QWidget*, int> follow[] = {{m_text1, Wider},          {pick, Right},
                                               {m_list1, Wider | Taller}, {m_label2, Wider | Down},
                                               {m_list2, Wider | Down},   {m_label3, Down},
                                               {m_import, Right | Down},  {cancel, Right | Down},
                                               {m_progress, Down},        {m_cancelReading, Down}};
    for (const auto& [widget, how] : follow)
        m_follow.push_back({widget, widget->geometry(), how});
    for (QCheckBox* box : m_check)
        m_follow.push_back({box, box->geometry(), Down});
    restoreSize();
    refresh();
}

ImportDialog::~ImportDialog()
{
    // Every read still running (the one under way, and any given up) ends before the window goes.
    if (m_reading)
        m_reading->progress.cancel = true;
    for (QThread* thread : findChildren<QThread*>()) {
        thread->disconnect(this);
        thread->wait();
    }
}

void ImportDialog::resizeEvent(QResizeEvent* event)
{
    const int dx = qMax(0, width() - twipsToPixels(DesignWidth));
    const int dy = qMax(0, height() - twipsToPixels(DesignHeight));
    for (const Follower& f : m_follow) {
        QRect r = f.design;
        if (f.how & 1)
            r.setWidth(r.width() + dx);
        if (f.how & 2)
            r.setHeight(r.height() + dy);
        if (f.how & 4)
            r.translate(dx, 0);
        if (f.how & 8)
            r.translate(0, dy);
        f.widget->setGeometry(r);
    }
    QWidget::resizeEvent(event);
}

void ImportDialog::restoreSize()
{
    const QSize size = openSettings()->value(QStringLiteral("import/size")).toSize();
    // A missing or broken value means the designed size.
    if (size.isValid() && size.width() <= 10000 && size.height() <= 10000)
        resize(size.expandedTo(minimumSize()));
    else
        resize(minimumSize());
}

void ImportDialog::saveSize() const
{
    openSettings()->setValue(QStringLiteral("import/size"), size());
}

void ImportDialog::hideEvent(QHideEvent* event)
{
    saveSize();
    QWidget::hideEvent(event);
}

std::array<QString, 24> ImportDialog::categoryNames() const
{
    return m_categoryNames ? m_categoryNames() : std::array<QString, 24>();
}

void ImportDialog::showImport()
{
    show();
    raise();
    activateWindow();
    m_text1->setFocus();
}

void ImportDialog::setFileName(const QString& path)
{
    setBoxValue(m_text1, path);
    Text1_Enter();
}

QString ImportDialog::fileName() const
{
    return m_text1->text();
}

void ImportDialog::readPreview()
{
    startReading({});
}

void ImportDialog::startReading(std::function<void(bool)> then)
{
    if (m_reading)
        m_reading->progress.cancel = true; // given up: its thread ends on its own
    auto reading = std::make_shared<Reading>();
    reading->list = m_list.stamp();
    reading->then = std::move(then);
    const QString path = fileName();
    const ListSnapshot list = ListSnapshot::of(m_run.data_handle);
    QThread* thread = QThread::create(
        [reading, path, list] { reading->read = readPlan(path, list, &reading->progress); });
    thread->setParent(this);
    connect(thread, &QThread::finished, this, [this, thread] { readingEnded(thread); });
    m_reading = reading;
    m_readingThread = thread;
    const bool importHadFocus = m_import->hasFocus();
    m_import->setEnabled(false);
    if (importHadFocus)
        reading->focusMovedTo = QApplication::focusWidget();
    reading->importHadFocus = importHadFocus;
    m_progress->setValue(0);
    m_progressDelay->start();
    thread->start();
}

void ImportDialog::showProgress()
{
    if (!m_reading)
        return;
    m_progress->show();
    m_cancelReading->show();
    m_progressTick->start();
}

void ImportDialog::cancelReading()
{
    // The thread stops at its next part; the preview, the options and the list stay as they were.
    if (m_reading)
        m_reading->progress.cancel = true;
    const bool hadFocus = m_cancelReading->hasFocus();
    m_reading.reset();
    m_readingThread = nullptr;
    m_progressDelay->stop();
    m_progressTick->stop();
    m_progress->hide();
    m_cancelReading->hide();
    m_import->setEnabled(true);
    if (hadFocus)
        m_text1->setFocus();
}

void ImportDialog::readingEnded(QThread* thread)
{
    thread->deleteLater();
    if (thread != m_readingThread)
        return; // given up or cancelled: nothing of it is used
    const std::shared_ptr<Reading> reading = m_reading;
    cancelReading();
    if (!reading)
        return;
    const bool ok = !reading->read.error;
    m_plan = ok ? std::move(reading->read.plan) : Plan();
    m_planned = ok;
    m_plannedStamp = reading->list;
    Choices choices = defaultChoices(m_plan, categoryNames());
    choices.includeInList = m_check[0]->isChecked();
    choices.cutLongAddresses = m_check[1]->isChecked();
    choices.acceptUnmappable = m_check[2]->isChecked();
    choices.folderInComment = m_check[3]->isChecked();
    m_choices = choices;
    static_cast<PreviewModel*>(m_model.get())->reset();
    fillMapping();
    refresh();
    if (!ok) {
        const QString message = messages::text(*reading->read.error);
        m_label2->setText(message);
        m_feedback.warn(message);
    }
    if (reading->importHadFocus && QApplication::focusWidget() == reading->focusMovedTo)
        m_import->setFocus();
    if (reading->then)
        reading->then(ok);
}

void ImportDialog::fillMapping()
{
    m_mappingFill->stop();
    m_list2->setRowCount(0);
    m_mappingNames = categoryNames();
    m_list2->setRowCount(int(m_plan.folders.size() + m_plan.tags.size()));
    m_mappingRows = 0;
    fillMappingRows();
}

void ImportDialog::fillMappingRows()
{
    // A file of thousands of folders has its rows made a few at a time, the window answering in
    // between.
    const int total = m_list2->rowCount();
    const int end = qMin(total, m_mappingRows + MappingRowsAtOnce);
    const int folders = int(m_plan.folders.size());
    for (int row = m_mappingRows; row < end; ++row) {
        const bool folder = row < folders;
        const int i = folder ? row : row - folders;
        const QString caption =
            folder ? tr("FOLDER %1").arg(m_plan.folders[i]) : tr("TAG %1").arg(m_plan.tags[i]);
        QList<int>* target = folder ? &m_choices.folderCategory : &m_choices.tagCategory;
        // Folder and tag names as typed; a cut one is whole in its tooltip.
        auto* item = new QTableWidgetItem(caption);
        item->setToolTip(plainToolTip(caption));
        m_list2->setItem(row, 0, item);
        auto* combo = new UserTextCombo;
        combo->setObjectName(QStringLiteral("Combo%1").arg(row + 1));
        combo->addItem(tr("(NONE)"));
        for (int k = 1; k <= 24; ++k)
            combo->addItem(QStringLiteral("%1 %2").arg(k).arg(m_mappingNames[size_t(k - 1)]));
        combo->setCurrentIndex((*target)[i]);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, target, i](int k) {
            (*target)[i] = k;
            refresh();
        });
        m_list2->setCellWidget(row, 1, combo);
    }
    m_mappingRows = end;
    if (end < total)
        m_mappingFill->start();
}

void ImportDialog::optionsChanged()
{
    m_choices.includeInList = m_check[0]->isChecked();
    m_choices.cutLongAddresses = m_check[1]->isChecked();
    m_choices.acceptUnmappable = m_check[2]->isChecked();
    m_choices.folderInComment = m_check[3]->isChecked();
    refresh();
}

void ImportDialog::refresh()
{
    static_cast<PreviewModel*>(m_model.get())->changed();
    m_label2->setText(m_planned ? messages::importSummary(tally(m_plan, m_choices))
                                : messages::importPrompt());
}

void ImportDialog::Text1_Enter()
{
    startReading([this](bool ok) {
        if (ok)
            m_import->setFocus();
    });
}

void ImportDialog::Command1_Click()
{
    // Nothing is written that the preview has not shown: a new name is read first, and so is
    // the same file when the list has changed since (another data file, or entries added).
    const bool listChanged = m_planned && m_plannedStamp != m_list.stamp();
    if (!m_planned || m_plan.file != fileName() || listChanged) {
        startReading([this, listChanged](bool ok) {
            if (!ok)
                return;
            m_import->setFocus();
            if (listChanged)
                m_label2->setText(messages::importReadAgain(m_label2->text()));
        });
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Written written =
        m_list.writeBatch([&](RunState& run) { return write(run, m_plan, m_choices); });
    QApplication::restoreOverrideCursor();
    for (const QString& warning : written.warnings)
        m_feedback.warn(warning);
    if (written.error) {
        const QString message = messages::text(*written.error);
        m_label2->setText(message);
        m_feedback.warn(message);
        return;
    }
    emit listWritten();
    const QString file = m_plan.file;
    const QString note = messages::importWritten(written.count, file);
    // What the preview said is no longer so (the entries just written are now in the list): it
    // goes, and the file is read again against the list.
    m_plan = Plan();
    m_planned = false;
    static_cast<PreviewModel*>(m_model.get())->reset();
    fillMapping();
    refresh();
    // The preview's rows and the table's sections for them are gone: their memory goes back
    // before the file is read again.
    releaseFreedMemory();
    m_label2->setText(note);
    startReading([this, note](bool ok) {
        if (ok)
            m_label2->setText(note);
    });
}

void ImportDialog::Command2_Click()
{
    cancelReading();
    hide();
}

void ImportDialog::Command3_Click()
{
    emit pickRequested();
}
