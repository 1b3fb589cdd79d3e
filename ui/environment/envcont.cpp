/*
 * Builds the environment window and passes its contents to the commands and back. The controls are
 * the only store: table() gathers an EnvTable from them for each command, and setTable() writes
 * one back after a reload. SET DATA announces its outcome through environmentSet, while failures
 * go to Feedback and leave the window open. A locked mode swaps the three normal buttons for OK;
 * leaving through OK or the close box ends it.
 */
#include "ui/environment/envcont.h"

#include "commands/environment_table.h"
#include "commands/messages.h"
#include "commands/site_list.h"
#include "ui/common/captions.h"
#include "ui/common/dialog_keys.h"
#include "ui/common/feedback.h"
#include "ui/common/text_box.h"
#include "ui/main/twips.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

EnvCont::EnvCont(SiteList& list, Feedback& feedback, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_list(list), m_run(list.run()), m_feedback(feedback)
{
    setObjectName(QStringLiteral("envcont"));
    setWindowTitle(tr("Environment File Control"));
    setFixedSize(twipsSize(9000, 3825));
    move(twipsToPixels(3330), twipsToPixels(2760));
    createControls();
    // Needs the controls made just before, since it shows, hides and enables them through the
    // member arrays.
    setLockedMode(false);
}

void EnvCont::createControls()
{
    auto addFrame = [this](const char* name, const QString& caption, QRect geometry) {
        auto* frame = new QGroupBox(caption, this);
        frame->setObjectName(QLatin1String(name));
        frame->setGeometry(geometry);
        return frame;
    };
    QGroupBox* frame1 = addFrame("Frame1", tr("ENVIRONMENT "), twipsRect(120, 120, 1695, 3135));
    QGroupBox* frame2 = addFrame("Frame2", tr("ITEM ENTRY FILE"), twipsRect(1920, 120, 1815, 3135));
    QGroupBox* frame3 = addFrame("Frame3", tr("HP DATA FILE"), twipsRect(3840, 120, 5055, 3135));

    const EnvTable initial = EnvTable::initial();
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (int k = 1; k <= 8; ++k) {
        // Rows are 360 twips apart, the same in all three frames, so a slot reads straight across:
        // slot 1 is at 240, slot 8 at 2760.
        const int top = 240 + 360 * (k - 1);
        auto* option = new QRadioButton(commands::placeholder_caption(k), frame1);
        option->setObjectName(QStringLiteral("Option%1").arg(k));
        // 240 twips high rather than the design's 180 (Option7: 255), so the 13-pixel mark and the
        // 9 pt caption are not cut at the bottom.
        option->setGeometry(twipsRect(120, top, 1455, k == 7 ? 255 : 240));
        // The button's id is its slot number, which lets table() take checkedId() as the slot
        // without a search.
        m_group->addButton(option, k);
        m_option[k - 1] = option;

        auto* name = new TextBox(initial.item_name[k - 1], frame2);
        name->checkStorage(0);
        name->setObjectName(QStringLiteral("Text%1").arg(k));
        name->setGeometry(twipsRect(120, top, 1575, 270));
        name->setAccessibleName(tr("ITEM ENTRY FILE %1").arg(k));
        m_text[k - 1] = name;

        auto* path = new TextBox(initial.data_path[k - 1], frame3);
        path->checkStorage(0);
        path->setObjectName(QStringLiteral("Text%1").arg(k + 8));
        path->setGeometry(twipsRect(120, top, 4815, 270));
        path->setAccessibleName(tr("HP DATA FILE %1").arg(k));
        // Item names fill indexes 0 to 7 of m_text and data paths 8 to 15. Slot 3, for example, is
        // Text3 at index 2 and Text11 at index 10; table() and setTable() rely on this layout.
        m_text[k + 7] = path;
    }
    m_option[initial.selected_slot - 1]->setChecked(true);

    // QT_TR_NOOP only marks the captions for the translation tools; tr() in the loop looks them
    // up. Captions, lefts and handlers share one index and must stay in the same order.
    static const char* captions[4] = {QT_TR_NOOP("SET DATA"), QT_TR_NOOP("RELOAD DATA"),
                                      QT_TR_NOOP("CANCEL"), QT_TR_NOOP("OK")};
    static constexpr int lefts[4] = {120, 2160, 4200, 7080};
    static void (EnvCont::*handlers[4])() = {&EnvCont::Command1_Click, &EnvCont::Command2_Click,
                                             &EnvCont::Command3_Click, &EnvCont::Command4_Click};
    for (int k = 1; k <= 4; ++k) {
        auto* button = new QPushButton(tr(captions[k - 1]), this);
        button->setObjectName(QStringLiteral("Command%1").arg(k));
        button->setGeometry(twipsRect(lefts[k - 1], 3360, 1695, 375));
        connect(button, &QPushButton::clicked, this, handlers[k - 1]);
        m_command[k - 1] = button;
    }
    // OK of the locked mode; CANCEL of the normal one. Locked, Escape closes the window, which
    // acts as OK.
    setDialogKeys(this, {{m_command[3]}, {m_command[2]}});
}

EnvTable EnvCont::table() const
{
    EnvTable table;
    for (int k = 1; k <= 8; ++k) {
        table.item_name[k - 1] = m_text[k - 1]->text();
        table.data_path[k - 1] = m_text[k + 7]->text();
    }
    const int checked = m_group->checkedId();
    // checkedId() is -1 when no button is checked; slot 1 then stands in, so the table leaves here
    // with a slot from 1 to 8.
    table.selected_slot = checked >= 1 && checked <= 8 ? checked : 1;
    return table;
}

void EnvCont::setTable(const EnvTable& table)
{
    for (int k = 1; k <= 8; ++k) {
        setBoxValue(m_text[k - 1], table.item_name[k - 1]);
        setBoxValue(m_text[k + 7], table.data_path[k - 1]);
    }
    // A slot outside 1 to 8 is passed over and the button checked before stays checked.
    if (table.selected_slot >= 1 && table.selected_slot <= 8)
        m_option[table.selected_slot - 1]->setChecked(true);
}

// Sets every control either way, so it can be called repeatedly or in any order. CANCEL and OK are
// never offered together.
void EnvCont::setLockedMode(bool locked)
{
    m_locked = locked;
    m_command[0]->setVisible(!locked);
    m_command[1]->setVisible(!locked);
    m_command[2]->setVisible(!locked);
    m_command[3]->setVisible(locked);
    for (QRadioButton* option : m_option)
        option->setEnabled(!locked);
    for (QLineEdit* text : m_text)
        text->setEnabled(!locked);
}

// Captions are worked out from the boxes as they stand, so names typed since the last showing
// appear on the option buttons. The mode is left alone: a caller that wants the window locked sets
// that itself.
void EnvCont::initenv()
{
    const std::array<QString, 8> captions = commands::option_captions(table());
    for (int k = 1; k <= 8; ++k) {
        setUserCaption(m_option[k - 1], captions[size_t(k - 1)]);
    }
    show();
    activateWindow();
}

// SET DATA: the command, then the main window takes the new environment (environmentSet).
void EnvCont::Command1_Click()
{
    const commands::SetDataOutcome outcome = m_list.set_data(table());
    // A refusal leaves the window open with the entries as typed, so the user can correct them and
    // try again.
    if (outcome.refused) {
        m_feedback.warn(messages::environmentNotChanged(*outcome.refused));
        return;
    }
    emit environmentSet(outcome);
    hide();
}

void EnvCont::Command2_Click()
{
    // The command works on a copy of the table, so a failed read leaves the boxes as they were.
    EnvTable reloaded = table();
    const commands::ReloadOutcome outcome = commands::reload_data(m_run, reloaded);
    if (!outcome.read) {
        // Relies on reload_data() giving a warning whenever it reports that nothing was read.
        m_feedback.warn(messages::text(*outcome.warning));
        return;
    }
    setTable(reloaded);
    if (outcome.warning)
        m_feedback.warn(messages::text(*outcome.warning)); // read, but a line was too long
}

void EnvCont::Command3_Click()
{
    // Nothing is put back: what was typed stays in the boxes, and table() goes on returning it.
    hide();
}

void EnvCont::Command4_Click()
{
    // The lock is lifted here because initenv() does not do it; otherwise the next ENVIRONMENT SET
    // would still show only OK.
    setLockedMode(false);
    hide();
}

// The close box acts as OK: the window and everything in it stay for the next ENVIRONMENT SET.
void EnvCont::closeEvent(QCloseEvent* event)
{
    // An accepted close event would let Qt close the window itself; ignored, it leaves the hiding
    // to the OK handler.
    event->ignore();
    Command4_Click();
}
