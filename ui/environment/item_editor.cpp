#include "ui/environment/item_editor.h"

#include "store/env_ops.h"
#include "store/item_file.h"
#include "ui/common/captions.h"
#include "ui/common/text_box.h"
#include "ui/environment/envcont.h"
#include "ui/main/app_context.h"
#include "ui/main/main_window.h"
#include "ui/main/twips.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ItemEditor::ItemEditor(AppContext& app, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_app(app)
{
    setObjectName(QStringLiteral("item"));
    setWindowTitle(QStringLiteral("ITEM CHANGE"));
    setFixedSize(twipsSize(6615, 4560));
    move(twipsToPixels(1170), twipsToPixels(5805));
    createControls();
    // The ITEM CHANGE that creates the window reads the file again at once; a failure is told
    // by that second read only.
    load_item_editor(false);
}

void ItemEditor::createControls()
{
    static const char* labels[2] = {"ENVIRONMENT NUMBER :", "DATA SAVE NAME :"};
    for (int k = 1; k <= 2; ++k) {
        auto* label = new QLabel(QLatin1String(labels[k - 1]), this);
        label->setObjectName(QStringLiteral("Label%1").arg(k));
        label->setGeometry(twipsRect(120, 120 + 240 * (k - 1), 6375, 255));
        m_label[k - 1] = label;
    }

    auto* frame2 = new QGroupBox(QStringLiteral("ITEM GROUP TITLE"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    frame2->setGeometry(twipsRect(120, 600, 6375, 615));
    auto* frame1 = new QGroupBox(QStringLiteral("ITEM CHANGE VALUE"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setGeometry(twipsRect(120, 1320, 6375, 2655));

    // Category k stands where the main window's check box k stands: down the columns, six each.
    static constexpr int columnLeft[4] = {120, 1680, 3240, 4800};
    for (int k = 1; k <= 25; ++k) {
        auto* box = new TextBox(k == 25 ? frame2 : frame1);
        box->checkStorage(0);
        box->setObjectName(QStringLiteral("Text%1").arg(k));
        if (k == 25)
            box->setGeometry(twipsRect(120, 240, 6015, 270));
        else
            box->setGeometry(
                twipsRect(columnLeft[(k - 1) / 6], 360 * (1 + (k - 1) % 6), 1455, 270));
        connect(box, &QLineEdit::textChanged, this, [this, k] { Text_Change(k); });
        m_text[k - 1] = box;
    }
    QWidget* previous = m_text[24];
    for (int k = 1; k <= 24; ++k) {
        QWidget::setTabOrder(previous, m_text[k - 1]);
        previous = m_text[k - 1];
    }

    static const char* captions[3] = {"DATA SAVE", "DATA RELOAD", "CANCEL"};
    static constexpr QRect places[3] = {
        {120, 4080, 1815, 375}, {2400, 4080, 1815, 375}, {4680, 4080, 1575, 375}};
    static void (ItemEditor::*handlers[3])() = {
        &ItemEditor::Command1_Click, &ItemEditor::Command2_Click, &ItemEditor::Command3_Click};
    for (int k = 1; k <= 3; ++k) {
        auto* button = new QPushButton(QLatin1String(captions[k - 1]), this);
        button->setObjectName(QStringLiteral("Command%1").arg(k));
        const QRect& p = places[k - 1];
        button->setGeometry(twipsRect(p.x(), p.y(), p.width(), p.height()));
        connect(button, &QPushButton::clicked, this, handlers[k - 1]);
        m_command[k - 1] = button;
    }
}

void ItemEditor::Text_Change(int k)
{
    MainWindow* main = m_app.main();
    if (!main)
        return;
    if (k == 25)
        main->setGroupTitle(m_text[24]->text());
    else
        main->setCategoryCaption(k, m_text[k - 1]->text());
}

void ItemEditor::putText(int k, const QString& value)
{
    if (m_text[k - 1]->text() == value)
        Text_Change(k);
    else
        setBoxValue(m_text[k - 1], value);
}

void ItemEditor::refreshLabels()
{
    setLabelText(m_label[0], QStringLiteral("ENVIRONMENT NUMBER :  ") + m_app.run.item_file);
    setLabelText(m_label[1], QStringLiteral("DATA SAVE NAME :  ") + m_app.run.data_file);
}

void ItemEditor::load_item_editor(bool tell)
{
    RunState& run = m_app.run;
    select_env_slot(run, m_app.envcont()->table());
    refreshLabels();
    // A file that cannot be read comes up as empty names, which DATA SAVE can then write as the
    // environment's new item entry file.
    ItemEntry entry;
    QString message;
    const bool read = readItemFile(run.item_file, &entry, &message);
    if (!read)
        entry = ItemEntry{};
    putText(25, entry.title);
    for (int k = 1; k <= 24; ++k)
        putText(k, entry.names[k - 1]);
    if (MainWindow* main = m_app.main())
        main->setCategoriesFile(run.item_file);
    if (tell && !message.isEmpty())
        m_app.warn(message); // not read, or a line was too long
}

void ItemEditor::save_item_file()
{
    RunState& run = m_app.run;
    MainWindow* main = m_app.main();
    select_env_slot(run, m_app.envcont()->table());
    // Before any SET DATA, RELOAD DATA can point item_file at another environment while the
    // main window still shows this one's names; they must not land in the other's file.
    if (run.env_no == 0 && run.item_file != main->categoriesFile()) {
        m_app.warn(QStringLiteral("The names shown come from item entry file \"%1\", but the "
                                  "current item entry file is now \"%2\". Nothing was saved; "
                                  "choose DATA RELOAD first.")
                       .arg(main->categoriesFile(), run.item_file));
        return;
    }
    refreshLabels();
    QString message;
    if (!writeItemFile(run.item_file, main->itemEntry(), &message)) {
        m_app.warn(message);
        return;
    }
    main->setCategoriesFile(run.item_file);
    hide();
}

void ItemEditor::item_change()
{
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
    hide();
}

// The close box is CANCEL: the window keeps its contents and is shown again by ITEM CHANGE.
void ItemEditor::closeEvent(QCloseEvent* event)
{
    event->ignore();
    Command3_Click();
}
