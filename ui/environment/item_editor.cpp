/*
 * Runs the window that edits a group title and 24 category names. Opening it or pressing DATA
 * RELOAD loads the entry through the commands into the boxes, and each box reports its text
 * through categoryEdited, whether typed or loaded. Saving takes the environment table and the
 * names from the m_sources callbacks rather than from the boxes, so whoever receives
 * categoryEdited has to keep those names current.
 */
#include "ui/environment/item_editor.h"

#include "commands/item_editing.h"
#include "commands/messages.h"
#include "commands/site_list.h"
#include "ui/common/captions.h"
#include "ui/common/dialog_keys.h"
#include "ui/common/feedback.h"
#include "ui/common/text_box.h"
#include "ui/main/twips.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ItemEditor::ItemEditor(SiteList& list, Feedback& feedback, Sources sources, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_list(list), m_run(list.run()), m_feedback(feedback), m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("item"));
    setWindowTitle(tr("ITEM CHANGE"));
    setFixedSize(twipsSize(6615, 4560));
    move(twipsToPixels(1170), twipsToPixels(5805));
    createControls();
}

void ItemEditor::createControls()
{
    static const char* labels[2] = {QT_TR_NOOP("ENVIRONMENT NUMBER :"),
                                    QT_TR_NOOP("DATA SAVE NAME :")};
    for (int k = 1; k <= 2; ++k) {
        auto* label = new QLabel(tr(labels[k - 1]), this);
        label->setObjectName(QStringLiteral("Label%1").arg(k));
        label->setGeometry(twipsRect(120, 120 + 240 * (k - 1), 6375, 255));
        m_label[k - 1] = label;
    }

    auto* frame2 = new QGroupBox(tr("ITEM GROUP TITLE"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    frame2->setGeometry(twipsRect(120, 600, 6375, 615));
    auto* frame1 = new QGroupBox(tr("ITEM CHANGE VALUE"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setGeometry(twipsRect(120, 1320, 6375, 2655));

    // Category k stands where the main window's check box k stands: down the columns, six each.
    static constexpr int columnLeft[4] = {120, 1680, 3240, 4800};
    // Box 25 is the group title in its own frame; 1 to 24 are the categories.
    for (int k = 1; k <= 25; ++k) {
        auto* box = new TextBox(k == 25 ? frame2 : frame1);
        box->checkStorage(0);
        box->setObjectName(QStringLiteral("Text%1").arg(k));
        // Columns fill downwards. Box 8, for example, has (8 - 1) / 6 = 1, so left 1680, and (8 -
        // 1) % 6 = 1, so top 360 * 2 = 720.
        if (k == 25)
            box->setGeometry(twipsRect(120, 240, 6015, 270));
        else
            box->setGeometry(
                twipsRect(columnLeft[(k - 1) / 6], 360 * (1 + (k - 1) % 6), 1455, 270));
        if (k < 25)
            box->setAccessibleName(tr("CATEGORY %1").arg(k));
        // textChanged also fires when the program sets the text, which is how loaded values are
        // announced; textEdited would report typing only.
        connect(box, &QLineEdit::textChanged, this, [this, k] { Text_Change(k); });
        m_text[k - 1] = box;
    }
    // The title was made last but stands at the top, so Tab is made to go from it to category 1
    // and on to 24.
    QWidget* previous = m_text[24];
    for (int k = 1; k <= 24; ++k) {
        QWidget::setTabOrder(previous, m_text[k - 1]);
        previous = m_text[k - 1];
    }

    static const char* captions[3] = {QT_TR_NOOP("DATA SAVE"), QT_TR_NOOP("DATA RELOAD"),
                                      QT_TR_NOOP("CANCEL")};
    // These rectangles hold twips, not pixels; twipsRect() converts them when the buttons are
    // placed.
    static constexpr QRect places[3] = {
        {120, 4080, 1815, 375}, {2400, 4080, 1815, 375}, {4680, 4080, 1575, 375}};
    static void (ItemEditor::*handlers[3])() = {
        &ItemEditor::Command1_Click, &ItemEditor::Command2_Click, &ItemEditor::Command3_Click};
    for (int k = 1; k <= 3; ++k) {
        auto* button = new QPushButton(tr(captions[k - 1]), this);
        button->setObjectName(QStringLiteral("Command%1").arg(k));
        const QRect& p = places[k - 1];
        button->setGeometry(twipsRect(p.x(), p.y(), p.width(), p.height()));
        connect(button, &QPushButton::clicked, this, handlers[k - 1]);
        m_command[k - 1] = button;
    }
    // DATA SAVE and DATA RELOAD weigh the same: Enter presses neither.
    setDialogKeys(this, {{}, {m_command[2]}});
}

void ItemEditor::Text_Change(int k)
{
    emit categoryEdited(k, m_text[k - 1]->text());
}

// Makes sure a loaded value is announced even if the box already shows it. QLineEdit sends
// textChanged only for a real change, so an equal value calls Text_Change() directly; a different
// one is reported through the signal.
void ItemEditor::putText(int k, const QString& value)
{
    if (m_text[k - 1]->text() == value)
        Text_Change(k);
    else
        setBoxValue(m_text[k - 1], value);
}

void ItemEditor::refreshLabels()
{
    setLabelText(m_label[0], tr("ENVIRONMENT NUMBER :  %1").arg(m_run.item_file));
    setLabelText(m_label[1], tr("DATA SAVE NAME :  %1").arg(m_run.data_file));
}

// The returned entry goes into the boxes even when there is an error, so they match the outcome
// either way. With `tell` false the same load runs without the warning box.
void ItemEditor::load_item_editor(bool tell)
{
    const commands::ItemEditorOutcome outcome =
        commands::load_item_editor(m_run, m_sources.table());
    refreshLabels();
    putText(25, outcome.entry.title);
    for (int k = 1; k <= 24; ++k)
        putText(k, outcome.entry.names[k - 1]);
    if (outcome.error && tell)
        m_feedback.warn(messages::text(*outcome.error));
}

void ItemEditor::save_item_file()
{
    const auto error = commands::save_item_file(m_run, m_sources.table(), m_sources.shownNames());
    // This refusal leaves both the labels and the window as they are. Any other error still
    // refreshes the labels before the warning, and only a save without error hides the window.
    if (error && error->kind == CommandError::Kind::NamesFromAnotherFile) {
        m_feedback.warn(messages::text(*error));
        return;
    }
    refreshLabels();
    if (error) {
        m_feedback.warn(messages::text(*error));
        return;
    }
    hide();
}

void ItemEditor::item_change()
{
    // Loaded afresh at each opening, so text left in the boxes by an earlier CANCEL does not come
    // back.
    load_item_editor(true);
    show();
    activateWindow();
}

void ItemEditor::Command1_Click()
{
    save_item_file();
}

void ItemEditor::Command2_Click()
{
    load_item_editor(true);
}

void ItemEditor::Command3_Click()
{
    // Edits were already sent out through categoryEdited as they were typed; hiding the window
    // does not take them back.
    hide();
}

// The close box is CANCEL: the window keeps its contents and is shown again by ITEM CHANGE.
void ItemEditor::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from closing the window, so it is only hidden.
    event->ignore();
    Command3_Click();
}
