#pragma once

#include <QWidget>

class AppContext;
class QPushButton;

// The delete confirmation. Record mode shows "OK", which marks the displayed slot deleted; file
// mode shows "DELETE OK!." in the same place, which deletes the file named in fileaccess. Whoever
// opens it sets the mode first.
class DelForm : public QWidget {
    Q_OBJECT
public:
    DelForm(AppContext& app, QWidget* parent);
    void showRecordMode();
    void showFileMode();
    bool isFileMode() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showWithConfirm(QPushButton* confirm);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    AppContext& m_app;
    QPushButton* m_ok;
    QPushButton* m_deleteOk;
    QPushButton* m_cancel;
};
