#pragma once

#include "store/env_file.h"
#include "store/item_file.h"

#include <QWidget>
#include <array>
#include <functional>

class Feedback;
class SiteList;
struct RunState;
class QLabel;
class QLineEdit;
class QPushButton;

// The category editor: the group title and the 24 category names of the current environment.
// Every change of a box is published at once (the main window mirrors it), and DATA SAVE writes
// what the main window shows.
class ItemEditor : public QWidget {
    Q_OBJECT
public:
    // What the editor reads from elsewhere, given by whoever wires it: the environment table as
    // the environment dialog holds it now, and the names the main window shows.
    struct Sources {
        std::function<EnvTable()> table;
        std::function<ItemEntry()> shownNames;
    };
    ItemEditor(SiteList& list, Feedback& feedback, Sources sources, QWidget* parent);

    // ITEM CHANGE
    void item_change();
    // Reads item_file into the 25 boxes; a file that cannot be read leaves them empty and, when
    // `tell`, is told.
    void load_item_editor(bool tell);

    QLineEdit* text(int k) const { return m_text[k - 1]; } // Text1..Text24, Text25 the title
    QLabel* label(int k) const { return m_label[k - 1]; }  // Label1, Label2
    QPushButton* command(int k) const { return m_command[k - 1]; }

signals:
    // Box k changed: k 1..24 a category name, 25 the group title.
    void categoryEdited(int k, const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void refreshLabels();
    void save_item_file();
    // Puts a value into box k as a change of it, so the mirror runs even when the text is equal.
    void putText(int k, const QString& value);

    // The mirror of box k (Text1..Text24 -> Check1..Check24, Text25 -> Text4).
    void Text_Change(int k);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    SiteList& m_list;

    RunState& m_run; // the list's
    Feedback& m_feedback;
    Sources m_sources;
    std::array<QLineEdit*, 25> m_text{};
    std::array<QLabel*, 2> m_label{};
    std::array<QPushButton*, 3> m_command{};
};
