#include "ui/find/find_window.h"

#include "commands/duplicates.h"
#include "commands/find_listing.h"
#include "commands/memory_release.h"
#include "commands/messages.h"
#include "commands/settings.h"
#include "commands/site_list.h"
#include "commands/slot_table_model.h"
#include "commands/undo.h"
#include "ui/common/accessible_names.h"
#include "ui/common/captions.h"
#include "ui/common/dialog_keys.h"
#include "ui/common/feedback.h"
#include "ui/common/palette_colours.h"
#include "ui/common/text_box.h"
#include "ui/main/site_opener.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// A category condition box: any (unchecked), must be ticked (checked), must not be ticked
// (partly checked, its name struck through), in that order of clicks. Its caption is the
// category's name as typed, shortened with "…" to the width the row gives it; its tooltip then
// holds the whole name above what the state means.
class CategoryBox : public QCheckBox {
public:
    explicit CategoryBox(QWidget* parent) : QCheckBox(parent)
    {
        setTristate(true);
        // The three rows share the window's width; a long name is shortened, never widens it.
        setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
        setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("MMMM")) + 24);
        connect(this, &QCheckBox::stateChanged, this, [this] { showState(); });
        showState();
    }
    void setName(const QString& name)
    {
        m_name = name;
        showName();
    }
    Tick tick() const
    {
        switch (checkState()) {
        case Qt::Checked:
            return Tick::Ticked;
        case Qt::PartiallyChecked:
            return Tick::NotTicked;
        default:
            return Tick::Any;
        }
    }

protected:
    void nextCheckState() override
    {
        setCheckState(checkState() == Qt::Unchecked ? Qt::Checked
                      : checkState() == Qt::Checked ? Qt::PartiallyChecked
                                                    : Qt::Unchecked);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QCheckBox::resizeEvent(event);
        showName();
    }

private:
    void showName()
    {
        setUserCaption(this, m_name);
        showTip();
    }
    void showState()
    {
        QFont f = font();
        f.setStrikeOut(checkState() == Qt::PartiallyChecked);
        setFont(f);
        showTip();
    }
    void showTip()
    {
        const QString state =
            checkState() == Qt::Checked ? FindWindow::tr("Only entries with this category")
            : checkState() == Qt::PartiallyChecked
                ? FindWindow::tr("Only entries without this category")
                : FindWindow::tr("Any entry; click for only entries with this category");
        setToolTip(captionFits(this, m_name) ? state : plainToolTip(m_name + u'\n' + state));
    }

    QString m_name;
};

// Deleted entries are listed dimmed and in italics, with their texts as stored; selected, in the
// selection's own text colour, so that they read as well as any selected row.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A cell holds one line of text: drawn as the style draws an item's panel, focus and text,
    // the text elided in one line without the style's text layout, which took most of a full
    // table's paint.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (!opt.icon.isNull() || (opt.features & QStyleOptionViewItem::HasCheckIndicator) ||
            opt.text.contains(u'\n')) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget* widget = opt.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        painter->save();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active)
                                               ? QPalette::Normal
                                               : QPalette::Inactive;
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget)
                               .adjusted(margin, 0, -margin, 0);
        painter->setFont(opt.font);
        painter->setPen(
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QFontMetrics metrics(opt.font);
        painter->drawText(text, int(opt.displayAlignment) | Qt::TextSingleLine,
                          metrics.elidedText(opt.text, opt.textElideMode, text.width()));
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor =
                opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!index.data(SlotTableModel::DeletedRole).toBool())
            return;
        option->font.setItalic(true);
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            QPalette& p = option->palette;
            p.setColor(group, QPalette::Text,
                       palette_colours::dimmedText(p.color(group, QPalette::Text),
                                                   p.color(group, QPalette::Base)));
            p.setColor(group, QPalette::HighlightedText,
                       palette_colours::readableOn(p.color(group, QPalette::HighlightedText),
                                                   p.color(group, QPalette::Highlight)));
        }
    }
};

// The table of hits. A new list that keeps the rows in view where they are, when they fill it,
// leaves them as painted: the table is laid out (its scroll bar set) without painting its rows
// again.
class HitTable : public QTableView {
public:
    using QTableView::QTableView;
    // The next list keeps the rows in view, which fill it, where they are.
    void keepPaintedRows() { m_keepPainted = true; }
    // The layout the table would make before its next paint, made now.
    void layOutNow()
    {
        executeDelayedItemsLayout();
        m_keepPainted = false;
    }
    void doItemsLayout() override
    {
        if (std::exchange(m_keepPainted, false)) {
            updateGeometries();
            return;
        }
        QTableView::doItemsLayout();
    }
    // The repaint a new list asks for.
    void setRootIndex(const QModelIndex& index) override
    {
        if (m_keepPainted && index == rootIndex())
            return;
        QTableView::setRootIndex(index);
    }

private:
    bool m_keepPainted = false;
};

const QSize DefaultSize(960, 600);

// The LINK filter's choices, in order; the first lists every entry.
const std::array<std::pair<const char*, LinkOutcome>, 6> linkChoices = {{
    {"OK", LinkOutcome::Ok},
    {"MOVED", LinkOutcome::Moved},
    {"GONE", LinkOutcome::Gone},
    {"ERROR", LinkOutcome::Error},
    {"UNREACHABLE", LinkOutcome::Unreachable},
    {"NOT CHECKED", LinkOutcome::NotChecked},
}};

} // namespace

FindWindow::FindWindow(SiteList& list, Feedback& feedback, QWidget* parent)
    : QWidget(parent, Qt::Window), m_list(list), m_run(list.run()), m_feedback(feedback)
{
    setObjectName(QStringLiteral("find"));
    setWindowTitle(tr("FIND"));
    // A close from the frame discards the window; the next use creates it afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    m_pool.setMaxThreadCount(1);
    m_releases.setMaxThreadCount(1);
    createControls();
    observe();
    restoreSize();
}

FindWindow::~FindWindow()
{
    // The search thread posts to this window; it must be over first.
    if (m_running)
        m_running->cancel = true;
    m_pool.waitForDone();
}

void FindWindow::createControls()
{
    auto* layout = new QVBoxLayout(this);

    auto* searchRow = new QHBoxLayout;
    auto* label = new QLabel(tr("&FIND"), this);
    label->setObjectName(QStringLiteral("find_label"));
    m_text = new TextBox(this);
    m_text->setObjectName(QStringLiteral("find_text"));
    m_text->setClearButtonEnabled(true);
    for (QWidget* clear : m_text->findChildren<QToolButton*>())
        setSpokenName(clear, tr("Clear the search text"));
    m_text->setPlaceholderText(tr("text in the address, the name or the comment"));
    label->setBuddy(m_text);
    keepEnter(m_text); // Enter shows the first hit
    searchRow->addWidget(label);
    searchRow->addWidget(m_text, 1);
    layout->addLayout(searchRow);

    auto* optionRow = new QHBoxLayout;
    auto addOption = [this, optionRow](const char* name, const QString& caption, bool on) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QLatin1String(name));
        box->setChecked(on);
        connect(box, &QCheckBox::toggled, this, &FindWindow::startSearch);
        optionRow->addWidget(box);
        return box;
    };
    m_inAddress = addOption("find_address", tr("&ADDRESS"), true);
    m_inName = addOption("find_name", tr("HP &NAME"), true);
    m_inComment = addOption("find_comment", tr("CO&MMENT"), true);
    optionRow->addSpacing(16);
    m_kana = addOption("find_kana", tr("&HIRAGANA = KATAKANA"), true);
    m_deleted = addOption("find_deleted", tr("&DELETED ENTRIES"), false);
    auto* linkLabel = new QLabel(tr("&LINK"), this);
    m_linkFilter = new QComboBox(this);
    m_linkFilter->setObjectName(QStringLiteral("find_link"));
    m_linkFilter->addItem(tr("ANY"));
    for (const auto& choice : linkChoices)
        m_linkFilter->addItem(linkOutcomeText(choice.second), int(choice.second));
    m_linkFilter->addItem(tr("DEAD OR MOVED"));
    linkLabel->setBuddy(m_linkFilter);
    setSpokenName(m_linkFilter, tr("LINK"));
    connect(m_linkFilter, &QComboBox::currentIndexChanged, this, &FindWindow::startSearch);
    searchRow->addSpacing(16);
    searchRow->addWidget(linkLabel);
    searchRow->addWidget(m_linkFilter);
    optionRow->addStretch(1);
    m_duplicates = addOption("find_duplicates", tr("D&UPLICATES"), false);
    m_duplicates->setToolTip(
        tr("List the groups of entries with the same address, largest group first"));
    connect(m_duplicates, &QCheckBox::toggled, this, &FindWindow::find_duplicates_Toggled);
    layout->addLayout(optionRow);

    createCategoryRow(layout);

    m_model = new SlotTableModel(this);
    m_model->setDataFile(&m_run.data_handle);
    m_model->setLinkResults(&m_list.links());
    m_table = new HitTable(this);
    m_table->setObjectName(QStringLiteral("find_table"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new RowDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_model, &SlotTableModel::sortRequested, this, [this] {
        m_keepCurrent = true;
        if (isVisible())
            startSearch();
    });
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(SlotTableModel::SlotColumn, Qt::AscendingOrder);
    m_table->setWordWrap(false);
    setSpokenName(m_table, tr("Entries found"));
    // Tab moves on to the buttons; the arrow keys walk the cells.
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    // Fixed row heights: the view never asks a row's size, so it reads only the rows it paints.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->resizeSection(SlotTableModel::SlotColumn, 70);
    // At the default size every column, CATEGORIES last, is in view.
    header->resizeSection(SlotTableModel::NameColumn, 200);
    header->resizeSection(SlotTableModel::AddressColumn, 250);
    header->resizeSection(SlotTableModel::CommentColumn, 180);
    // The link check's result beside the address it is about.
    header->moveSection(header->visualIndex(SlotTableModel::LinkColumn),
                        header->visualIndex(SlotTableModel::AddressColumn) + 1);
    header->resizeSection(SlotTableModel::LinkColumn, 110);
    header->setStretchLastSection(true);
    connect(m_table, &QTableView::activated, this, &FindWindow::find_table_Activated);
    layout->addWidget(m_table, 1);

    auto* statusRow = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("find_count"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("find_progress"));
    m_progress->setMaximumWidth(240);
    setSpokenName(m_progress, tr("Search progress"));
    m_progress->hide();
    statusRow->addWidget(m_count, 1);
    statusRow->addWidget(m_progress);
    layout->addLayout(statusRow);

    m_buttons = new QHBoxLayout;
    auto addButton = [this](const char* name, const QString& caption,
                            void (FindWindow::*handler)()) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
        m_buttons->addWidget(button);
        return button;
    };
    addButton("find_show", tr("&SHOW"), &FindWindow::find_show_Click);
    addButton("open_site", tr("&OPEN SITE"), &FindWindow::open_site_Click);
    addButton("find_check_links", tr("CHEC&K LINKS"), &FindWindow::find_check_links_Click);
    m_newAddress = addButton("find_new_address", tr("use the ne&w address"),
                             &FindWindow::find_new_address_Click);
    m_newAddress->setEnabled(false);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &FindWindow::updateNewAddress);
    connect(m_model, &QAbstractItemModel::modelReset, this, &FindWindow::updateNewAddress);
    // Deleted entries are listed only with DELETED ENTRIES, and only those can be restored.
    m_restore = addButton("find_restore", tr("&RESTORE"), &FindWindow::find_restore_Click);
    m_restore->setVisible(false);
    connect(m_deleted, &QCheckBox::toggled, m_restore, &QWidget::setVisible);
    m_buttons->addStretch(1);
    QPushButton* close = addButton("find_close", tr("&CLOSE"), &FindWindow::find_close_Click);
    setDialogKeys(this, {{}, {close}});
    layout->addLayout(m_buttons);

    auto* openSite = new QAction(tr("OPEN SITE"), this);
    openSite->setObjectName(QStringLiteral("find_open_site"));
    openSite->setShortcut(QKeySequence(QStringLiteral("Ctrl+Return")));
    openSite->setShortcutContext(Qt::WindowShortcut);
    connect(openSite, &QAction::triggered, this, &FindWindow::open_site_Click);
    addAction(openSite);
    auto* focusSearch = new QAction(this);
    focusSearch->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    connect(focusSearch, &QAction::triggered, this, &FindWindow::find);
    addAction(focusSearch);

    connect(m_text, &QLineEdit::textChanged, this, &FindWindow::queryChanged);
    connect(m_text, &QLineEdit::returnPressed, this, &FindWindow::find_text_Return);

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(PauseMs);
    connect(m_pause, &QTimer::timeout, this, &FindWindow::startSearch);
    m_progressDelay = new QTimer(this);
    m_progressDelay->setSingleShot(true);
    m_progressDelay->setInterval(ProgressMs);
    connect(m_progressDelay, &QTimer::timeout, this, &FindWindow::showProgress);
    // A running check's results reach the table a few times a second, not at every answer.
    m_linkRefresh = new QTimer(this);
    m_linkRefresh->setSingleShot(true);
    m_linkRefresh->setInterval(250);
    connect(m_linkRefresh, &QTimer::timeout, this, [this] {
        m_model->linkResultsChanged();
        updateNewAddress();
    });
    m_progressPoll = new QTimer(this);
    m_progressPoll->setInterval(50);
    connect(m_progressPoll, &QTimer::timeout, this, [this] {
        if (m_running && m_running->total > 0) {
            m_progress->setMaximum(m_running->total);
            m_progress->setValue(m_running->done);
        }
    });
}

void FindWindow::createCategoryRow(QLayout* into)
{
    auto* group = new QGroupBox(tr("CATE&GORIES"), this);
    group->setObjectName(QStringLiteral("find_categories"));
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(0);
    // Three rows of eight, category 1 to 8 in the first.
    for (int k = 1; k <= 24; ++k) {
        auto* box = new CategoryBox(group);
        box->setObjectName(QStringLiteral("category%1").arg(k));
        connect(box, &QCheckBox::stateChanged, this, &FindWindow::startSearch);
        grid->addWidget(box, (k - 1) / 8, (k - 1) % 8);
        grid->setColumnStretch((k - 1) % 8, 1);
        m_category[std::size_t(k - 1)] = box;
    }
    into->addWidget(group);
}

void FindWindow::setCategoryNames(const std::array<QString, 24>& names)
{
    for (std::size_t k = 0; k < 24; ++k)
        static_cast<CategoryBox*>(m_category[k])->setName(names[k]);
    m_model->setCategoryNames(names);
}

void FindWindow::showLinkProblems()
{
    m_duplicates->setChecked(false);
    m_text->clear();
    m_linkFilter->setCurrentIndex(m_linkFilter->count() - 1);
    find();
}

void FindWindow::restoreSize()
{
    const auto settings = openSettings();
    const QSize size = settings->value(QStringLiteral("find/size")).toSize();
    // A missing or broken value means the default.
    resize(size.isValid() && size.width() >= 200 && size.height() >= 150 && size.width() <= 10000 &&
                   size.height() <= 10000
               ? size
               : DefaultSize);
}

void FindWindow::saveSize() const
{
    const auto settings = openSettings();
    settings->setValue(QStringLiteral("find/size"), size());
}

void FindWindow::find()
{
    if (!isVisible()) {
        // At first, beside main (its parent) rather than over it.
        if (const QWidget* main = parentWidget(); main && !property("placed").toBool()) {
            move(main->frameGeometry().topRight() + QPoint(8, 0));
            setProperty("placed", true);
        }
        show();
    }
    raise();
    activateWindow();
    m_text->setFocus();
    m_text->selectAll();
    startSearch();
}

FindQuery FindWindow::query() const
{
    FindQuery q;
    q.text = m_text->text();
    q.inAddress = m_inAddress->isChecked();
    q.inName = m_inName->isChecked();
    q.inComment = m_inComment->isChecked();
    q.kanaAsOne = m_kana->isChecked();
    q.includeDeleted = m_deleted->isChecked();
    for (int k = 0; k < 24; ++k)
        q.categories[std::size_t(k)] =
            static_cast<CategoryBox*>(m_category[std::size_t(k)])->tick();
    return q;
}

bool FindWindow::firstRowsPending() const
{
    return searchPending() && (m_pause->isActive() || m_firstRowsGeneration != m_generation);
}

bool FindWindow::searchPending() const
{
    return m_pause->isActive() || m_shownGeneration != m_generation;
}

bool FindWindow::waitingForTyping() const
{
    return m_pause->isActive();
}

void FindWindow::queryChanged()
{
    if (m_running)
        m_running->cancel = true;
    m_pause->start();
}

void FindWindow::startSearch()
{
    m_pause->stop();
    if (m_running)
        m_running->cancel = true;
    const int generation = ++m_generation;
    auto running = std::make_shared<Running>();
    m_running = running;
    const DataFile& file = m_run.data_handle;
    const QString path = file.isOpen() ? file.path() : QString();
    const quint64 device = file.device();
    const quint64 inode = file.inode();
    FindListing listing;
    listing.query = query();
    if (const int linkChoice = m_linkFilter->currentIndex(); linkChoice > int(linkChoices.size()))
        listing.linkOnly = {LinkOutcome::Gone, LinkOutcome::Error, LinkOutcome::Unreachable,
                            LinkOutcome::Moved};
    else if (linkChoice > 0)
        listing.linkOnly = {linkChoices[std::size_t(linkChoice - 1)].second};
    listing.column = m_table->horizontalHeader()->sortIndicatorSection();
    listing.ascending = m_table->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder;
    const bool duplicates = duplicatesMode();
    m_progressDelay->start();
    QPointer<FindWindow> self(this);
    m_pool.start([self, running, generation, path, device, inode, listing, links = m_list.links(),
                  duplicates] {
        // The first rows go to the window while the search goes on.
        const auto first = [self, generation](std::vector<int> hits, int, int total) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, total, hits = std::move(hits)]() mutable {
                    if (self)
                        self->firstRows(generation, std::move(hits), total);
                },
                Qt::QueuedConnection);
        };
        Found found = run(
            path, device, inode, listing, links, duplicates, &running->cancel,
            [&running](int done, int total) {
                running->done = done;
                running->total = total;
            },
            first);
        if (found.outcome.status == FindOutcome::Status::Cancelled)
            return;
        // The window waits for this thread before it goes, so it is still there.
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, found = std::move(found)]() mutable {
                if (self)
                    self->searchDone(generation, std::move(found));
            },
            Qt::QueuedConnection);
    });
}

FindWindow::Found FindWindow::run(const QString& path, quint64 device, quint64 inode,
                                  const FindListing& listing, const LinkResults& links,
                                  bool duplicates, const std::atomic<bool>* cancel,
                                  const FindProgress& progress, const FindFirstHits& firstHits)
{
    Found found;
    found.duplicates = duplicates;
    if (!duplicates) {
        found.outcome =
            findListing(path, device, inode, listing, links, cancel, progress, firstHits);
        return found;
    }
    DuplicateOutcome groups = findDuplicates(path, device, inode, cancel, progress);
    found.outcome.status =
        groups.status == DuplicateOutcome::Status::Done        ? FindOutcome::Status::Done
        : groups.status == DuplicateOutcome::Status::Cancelled ? FindOutcome::Status::Cancelled
                                                               : FindOutcome::Status::Failed;
    found.outcome.hits = std::move(groups.members);
    found.outcome.slotCount = groups.slotCount;
    found.outcome.error = groups.error;
    found.groupStarts = std::move(groups.groupStarts);
    found.workingMemory = std::move(groups.workingMemory);
    return found;
}

void FindWindow::firstRows(int generation, std::vector<int> hits, int total)
{
    // Out of date, or the whole result is already in (a new order keeps its row: it waits).
    if (generation != m_generation || m_shownGeneration == generation || m_keepCurrent ||
        !m_running || m_running->cancel)
        return;
    m_firstRowsGeneration = generation;
    const qsizetype count = qsizetype(hits.size());
    std::vector<int> replaced = m_model->setSlots(std::move(hits), total);
    // Laid out now rather than after the next paint, so the new rows are painted once.
    m_table->doItemsLayout();
    m_count->setText(messages::findCountSoFar(count, total));
    // Given back after the whole result is painted: a release now would wait in the pool for the
    // search and run beside the paint of its end.
    keepForRelease(std::move(replaced));
    if (m_showFirstWhenDone && m_model->rowCount() > 0) {
        // The first hit in slot order is the first of the whole list.
        m_showFirstWhenDone = false;
        showRow(0);
    }
}

void FindWindow::searchDone(int generation, Found found)
{
    // A later search is on its way; this one's hits are already out of date.
    if (generation != m_generation) {
        keepForRelease({}, std::move(found.workingMemory));
        return;
    }
    m_shownGeneration = generation;
    m_progressDelay->stop();
    m_progressPoll->stop();
    m_progress->hide();
    m_running.reset();

    FindOutcome& outcome = found.outcome;
    std::vector<int> hits = std::move(outcome.hits);
    const qsizetype hitCount = qsizetype(hits.size());
    // A new order of the same rows keeps the row the user was on.
    const QModelIndex current = m_table->currentIndex();
    const int currentSlot = std::exchange(m_keepCurrent, false) && current.isValid()
                                ? m_model->slotAt(current.row())
                                : 0;
    std::vector<int> replaced; // the rows the new ones replace
    if (found.duplicates) {
        replaced = m_model->setGroups(std::move(hits), found.groupStarts, outcome.slotCount);
        m_table->doItemsLayout();
    } else if (m_firstRowsGeneration == generation && outcome.status == FindOutcome::Status::Done) {
        // The first rows stay where they are, with the current row and the scrolling: a new list
        // rather than rows added, so the table's own record of its rows is made at its size (the
        // cheaper way). The whole list begins with them: when the rows in view fill the table,
        // they are not painted again.
        auto* table = static_cast<HitTable*>(m_table);
        const QModelIndex shown = m_table->currentIndex();
        const int scrolled = m_table->verticalScrollBar()->value();
        const bool same = shown.isValid() && std::size_t(shown.row()) < hits.size() &&
                          m_model->slotAt(shown.row()) == hits[std::size_t(shown.row())];
        if (m_model->continues(hits, outcome.slotCount) &&
            table->rowAt(table->viewport()->height() - 1) >= 0)
            table->keepPaintedRows();
        replaced = m_model->setSlots(std::move(hits), outcome.slotCount);
        if (same && currentSlot == 0)
            m_table->setCurrentIndex(m_model->index(shown.row(), shown.column()));
        m_table->verticalScrollBar()->setValue(scrolled);
        table->layOutNow();
    } else {
        replaced = m_model->setSlots(std::move(hits), outcome.slotCount);
        m_table->doItemsLayout();
    }
    if (currentSlot > 0) {
        const std::vector<int>& listed = m_model->slotList();
        const auto at = std::find(listed.begin(), listed.end(), currentSlot);
        if (at != listed.end())
            m_table->setCurrentIndex(m_model->index(int(at - listed.begin()), current.column()));
    }
    showCount(found, hitCount);
    releaseAfterPaint(std::move(replaced), std::move(found.workingMemory));
    if (m_showFirstWhenDone) {
        m_showFirstWhenDone = false;
        if (m_model->rowCount() > 0)
            showRow(0);
    }
}

void FindWindow::showCount(const Found& found, qsizetype hits)
{
    const FindOutcome& outcome = found.outcome;
    if (outcome.status == FindOutcome::Status::Failed) {
        m_count->setText(outcome.error ? messages::text(*outcome.error) : QString());
        return;
    }
    m_count->setText(found.duplicates
                         ? messages::duplicatesCount(qsizetype(found.groupStarts.size()), hits,
                                                     outcome.slotCount)
                         : messages::findCount(hits, outcome.slotCount));
}

bool FindWindow::duplicatesMode() const
{
    return m_duplicates->isChecked();
}

void FindWindow::find_duplicates_Toggled(bool on)
{
    // The groups are of live entries by address: the other conditions do not apply, and the
    // groups keep their order.
    for (QWidget* w : std::initializer_list<QWidget*>{m_text, m_inAddress, m_inName, m_inComment,
                                                      m_kana, m_deleted, m_linkFilter})
        w->setEnabled(!on);
    findChild<QWidget*>(QStringLiteral("find_categories"))->setEnabled(!on);
    m_table->setSortingEnabled(!on);
    // The entries listed are no groups: they go at once rather than wait under GROUP, numbered as
    // if they were, for the groups (and no paint of theirs runs beside the search).
    if (on)
        keepForRelease(m_model->setSlots({}, m_model->slotCount()));
    m_table->verticalHeader()->setVisible(on);
    // The group numbers stand in the row header, headed GROUP in the corner above them.
    if (auto* corner = m_table->findChild<QAbstractButton*>()) {
        corner->installEventFilter(this);
        corner->setAccessibleName(tr("GROUP"));
        corner->update();
    }
    m_table->verticalHeader()->setMinimumWidth(
        on ? m_table->fontMetrics().horizontalAdvance(tr("GROUP")) + 16 : 0);
}

namespace {
const QEvent::Type ReleaseEvent = QEvent::Type(QEvent::registerEventType());
}

void FindWindow::keepForRelease(std::vector<int> rows, std::shared_ptr<const void> memory)
{
    if (rows.capacity() > 0)
        m_releasedRows.push_back(std::move(rows));
    if (memory)
        m_releasedMemory.push_back(std::move(memory));
}

void FindWindow::releaseAfterPaint(std::vector<int> rows, std::shared_ptr<const void> memory)
{
    keepForRelease(std::move(rows), std::move(memory));
    if (m_releasePosted)
        return;
    m_releasePosted = true;
    // The paint's request is posted at this priority too, and earlier: this comes after it.
    QCoreApplication::postEvent(this, new QEvent(ReleaseEvent), Qt::LowEventPriority);
}

bool FindWindow::event(QEvent* event)
{
    if (event->type() != ReleaseEvent)
        return QWidget::event(event);
    m_releasePosted = false;
    // Freed, and what the C library then holds given back to the system.
    m_releases.start([rows = std::exchange(m_releasedRows, {}),
                      memory = std::exchange(m_releasedMemory, {})]() mutable {
        rows = {};
        memory = {};
        releaseFreedMemory();
    });
    return true;
}

bool FindWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* corner = qobject_cast<QAbstractButton*>(watched);
    if (corner && event->type() == QEvent::Paint && duplicatesMode()) {
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.rect = corner->rect();
        option.text = tr("GROUP");
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        QPainter painter(corner);
        corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FindWindow::showProgress()
{
    if (!m_running)
        return;
    m_progress->setRange(0, qMax(1, m_running->total.load()));
    m_progress->setValue(m_running->done);
    m_progress->show();
    m_progressPoll->start();
}

void FindWindow::find_text_Return()
{
    if (searchPending()) {
        // The hits of the query as typed, as soon as they are found.
        m_showFirstWhenDone = true;
        if (m_pause->isActive())
            startSearch();
        return;
    }
    if (m_model->rowCount() > 0)
        showRow(0);
    else
        m_feedback.beep();
}

void FindWindow::find_table_Activated(const QModelIndex& index)
{
    if (index.isValid())
        showRow(index.row());
}

int FindWindow::chosenRow() const
{
    const QModelIndex current = m_table->currentIndex();
    if (current.isValid())
        return current.row();
    return m_model->rowCount() > 0 ? 0 : -1;
}

void FindWindow::find_show_Click()
{
    const int row = chosenRow();
    if (row < 0) {
        m_feedback.beep();
        return;
    }
    showRow(row);
}

void FindWindow::showRow(int row)
{
    const int n = m_model->slotAt(row);
    if (n > 0)
        emit slotChosen(n);
}

void FindWindow::open_site_Click()
{
    const int row = chosenRow();
    if (row < 0) {
        m_feedback.warn(messages::text(CommandError::about(CommandError::Kind::NoEntryListed, {})));
        return;
    }
    const SlotTableModel::Row& entry = m_model->rowAt(row);
    if (!entry.readable) {
        m_feedback.warn(messages::text(entry.why));
        return;
    }
    open_site(m_feedback, entry.record.address);
}

void FindWindow::find_check_links_Click()
{
    std::vector<int> listed = m_model->slotList();
    if (listed.empty()) {
        m_feedback.beep();
        return;
    }
    emit checkLinksRequested(QList<int>(listed.begin(), listed.end()));
}

void FindWindow::find_new_address_Click()
{
    const int row = chosenRow();
    const LinkResult* result = row >= 0 ? m_model->linkResult(m_model->rowAt(row)) : nullptr;
    const QString address = result ? linkNewAddress(*result) : QString();
    if (address.isEmpty()) {
        m_feedback.beep();
        return;
    }
    emit newAddressRequested(m_model->slotAt(row), address);
}

void FindWindow::observe()
{
    // The rows read the slots again when they are shown; a list that grew or shrank, or another
    // data file, is searched again.
    connect(&m_list, &SiteList::slotsWritten, this, [this] {
        m_model->refreshRows();
        updateNewAddress();
    });
    connect(&m_list, &SiteList::countChanged, this, [this] {
        m_keepCurrent = true;
        if (isVisible())
            startSearch();
    });
    connect(&m_list, &SiteList::reopened, this, [this] {
        m_model->refreshRows();
        updateNewAddress();
        if (isVisible())
            startSearch();
    });
    // A running check's results reach the table a few times a second, not at every answer.
    connect(&m_list, &SiteList::linkResultChanged, this, [this] {
        if (!m_linkRefresh->isActive())
            m_linkRefresh->start();
    });
    connect(&m_list, &SiteList::linkCheckFinished, this, [this] {
        m_model->linkResultsChanged();
        updateNewAddress();
        // The filter picks rows by result: the list is made again.
        if (m_linkFilter->currentIndex() > 0 && isVisible())
            startSearch();
    });
}

void FindWindow::updateNewAddress()
{
    const QModelIndex current = m_table->currentIndex();
    const LinkResult* result =
        current.isValid() ? m_model->linkResult(m_model->rowAt(current.row())) : nullptr;
    m_newAddress->setEnabled(result && !linkNewAddress(*result).isEmpty());
}

void FindWindow::find_restore_Click()
{
    const int row = chosenRow();
    const int n = row < 0 ? 0 : m_model->slotAt(row);
    if (n <= 0) {
        m_feedback.beep();
        return;
    }
    const RecordOutcome outcome = m_list.restore(n);
    emit restored(outcome);
    m_model->refreshRows();
}

void FindWindow::find_close_Click()
{
    hide();
}

void FindWindow::closeEvent(QCloseEvent* event)
{
    saveSize();
    QWidget::closeEvent(event);
}

void FindWindow::hideEvent(QHideEvent* event)
{
    saveSize();
    QWidget::hideEvent(event);
}

void FindWindow::changeEvent(QEvent* event)
{
    // Back in the window after a record command: the rows shown are read again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_model->refreshRows();
    QWidget::changeEvent(event);
}
