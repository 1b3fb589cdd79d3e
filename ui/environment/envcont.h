#pragma once

#include "commands/set_data.h"
#include "store/env_file.h"

#include <QWidget>
#include <array>

class Feedback;
class SiteList;
struct RunState;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The environment dialog: its 16 text boxes and 8 option buttons are the environment table
// itself, so whatever the user types is at once the table's value. Created once, never destroyed.
class EnvCont : public QWidget {
    Q_OBJECT
public:
    EnvCont(SiteList& list, Feedback& feedback, QWidget* parent);

    // The table as the controls hold it at this moment, and written back into them.
    EnvTable table() const;
    void setTable(const EnvTable& table);

    // ENVIRONMENT SET
    void initenv();
    // Locked mode: only OK; the slots cannot be edited or switched.
    void setLockedMode(bool locked);
    bool isLockedMode() const { return m_locked; }

    QLineEdit* text(int k) const { return m_text[k - 1]; }         // Text1..Text16
    QRadioButton* option(int k) const { return m_option[k - 1]; }  // Option1..Option8
    QPushButton* command(int k) const { return m_command[k - 1]; } // Command1..Command4

signals:
    // SET DATA has switched the environment: the main window shows the outcome.
    void environmentSet(const commands::SetDataOutcome& outcome);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

    SiteList& m_list;

    RunState& m_run; // the list's
    Feedback& m_feedback;
    std::array<QLineEdit*, 16> m_text{};
    std::array<QRadioButton*, 8> m_option{};
    std::array<QPushButton*, 4> m_command{};
    QButtonGroup* m_group = nullptr;
    bool m_locked = false;
};
