/*
 * Builds the window that takes a bookmark file name and three export options and hands them to the
 * export command. Each option box carries its own settings key, so one slot can store a toggle
 * from whichever box sent it, and the constructor reads the values back when the dialog is next
 * built. A successful export hides the window and emits a sentence with the entry count; a failed
 * one warns and leaves it open. Choosing a file is left to the receiver of pickRequested, which
 * can put the result in through setFileName.
 */
#include "ui/export/bookmark_dialog.h"

#include "commands/bookmark_export.h"
#include "commands/messages.h"
#include "commands/settings.h"
#include "commands/site_list.h"
#include "ui/common/dialog_keys.h"
#include "ui/common/feedback.h"
#include "ui/common/text_box.h"
#include "ui/main/twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The list, its run state and the feedback object are held by reference and must outlive the
// dialog. The title function is only stored here and is called at each export, so it gives the
// title current at that moment.
BookMarkF::BookMarkF(SiteList& list, Feedback& feedback, std::function<QString()> groupTitle,
                     QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_list(list), m_run(list.run()), m_feedback(feedback), m_groupTitle(std::move(groupTitle))
{
    setObjectName(QStringLiteral("BookMark_F"));
    setWindowTitle(tr("BOOKMARK(NETSCAPE)"));
    // A close from the frame discards the dialog; the next use creates it afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    // The design's 1080 twips and a row for the export options below its buttons.
    setFixedSize(twipsSize(6810, 1440));
    move(twipsToPixels(1275), twipsToPixels(5805));

    auto* label = new QLabel(tr("BOOKMARK FILENAME"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(twipsRect(120, 120, 2055, 255));

    m_text1 = new TextBox(QStringLiteral("BookMark.htm"), this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(twipsRect(2280, 120, 4215, 270));
    label->setBuddy(m_text1);

    auto* generate = new QPushButton(tr("GENERATE BOOKMARK FILE"), this);
    generate->setObjectName(QStringLiteral("Command1"));
    generate->setGeometry(twipsRect(120, 600, 2775, 375));
    connect(generate, &QPushButton::clicked, this, &BookMarkF::Command1_Click);

    auto* pick = new QPushButton(tr("FILE MENU OPEN"), this);
    pick->setObjectName(QStringLiteral("Command3"));
    pick->setGeometry(twipsRect(3120, 600, 1935, 375));
    connect(pick, &QPushButton::clicked, this, &BookMarkF::Command3_Click);

    auto* cancel = new QPushButton(tr("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setGeometry(twipsRect(5280, 600, 1335, 375));
    connect(cancel, &QPushButton::clicked, this, &BookMarkF::Command2_Click);
    setDialogKeys(this, {{generate}, {cancel}});

    // Export options, all off by default: the file is then the design's, byte for byte.
    static const struct {
        const char* caption;
        const char* key;
        int left;
        int width;
    } options[3] = {{QT_TR_NOOP("&UTF-8"), "export/utf8", 120, 1335},
                    {QT_TR_NOOP("&LEAVE OUT DELETED"), "export/leaveOutDeleted", 1560, 2295},
                    {QT_TR_NOOP("&GROUP BY CATEGORY"), "export/groupByCategory", 4080, 2535}};
    const auto settings = openSettings();
    for (int i = 0; i < 3; ++i) {
        m_check[i] = new QCheckBox(tr(options[i].caption), this);
        m_check[i]->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        m_check[i]->setGeometry(twipsRect(options[i].left, 1080, options[i].width, 270));
        // The stored value is set before toggled is connected, so restoring a box does not write
        // the setting back.
        m_check[i]->setChecked(settings->value(QLatin1String(options[i].key), false).toBool());
        m_check[i]->setProperty("settingsKey", QLatin1String(options[i].key));
        connect(m_check[i], &QCheckBox::toggled, this, &BookMarkF::optionToggled);
    }
    m_check[0]->setToolTip(
        tr("Write the file in UTF-8, for tools that read only UTF-8; off: Shift_JIS"));
    m_check[1]->setToolTip(tr("Deleted entries give no line"));
    m_check[2]->setToolTip(
        tr("One folder per category, named after it; entries without a category at the top"));
}

// Finds the box through sender(), so it works only as a slot; called directly it finds no sender
// and returns. Ticking the second box, for example, stores true under export/leaveOutDeleted.
void BookMarkF::optionToggled()
{
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (!box)
        return;
    const auto settings = openSettings();
    settings->setValue(box->property("settingsKey").toString(), box->isChecked());
}

bookmark::Options BookMarkF::options() const
{
    bookmark::Options out;
    out.utf8 = m_check[0]->isChecked();
    out.leaveOutDeleted = m_check[1]->isChecked();
    out.groupByCategory = m_check[2]->isChecked();
    // The names are optional: until setCategoryNames has been called, the field keeps the default
    // of bookmark::Options.
    if (m_categoryNames)
        out.categoryNames = m_categoryNames();
    return out;
}

void BookMarkF::bookmark()
{
    // Showing alone does nothing for a dialog that is already visible behind another window, so it
    // is also raised and activated.
    show();
    raise();
    activateWindow();
}

void BookMarkF::setFileName(const QString& path)
{
    setBoxValue(m_text1, path);
}

QString BookMarkF::fileName() const
{
    return m_text1->text();
}

void BookMarkF::Command1_Click()
{
    show();
    qsizetype entries = 0;
    // Title and options are gathered at the click, the options from the boxes and not from the
    // settings file. The title function has to be set, since calling an empty std::function
    // throws.
    if (const auto error =
            commands::make_bookmark(fileName(), m_groupTitle(), m_run, options(), &entries)) {
        // The dialog stays up with the name, so the user can correct it and try again.
        m_feedback.warn(messages::text(*error));
        return;
    }
    hide();
    emit written(messages::bookmarkWritten(entries, fileName()));
}

void BookMarkF::Command2_Click()
{
    // Hiding is not a close, so WA_DeleteOnClose does not apply and the object lives on.
    hide();
}

void BookMarkF::Command3_Click()
{
    emit pickRequested();
}
