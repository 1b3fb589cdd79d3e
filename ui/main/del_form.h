#pragma once

#include <QWidget>

class QPushButton;

// The delete confirmation. Record mode shows "OK", which marks the displayed slot deleted; file
// mode shows "DELETE OK!." in the same place, which deletes the file named in fileaccess. Whoever
// opens it sets the mode first.
class DelForm : public QWidget {
    Q_OBJECT
public:
    explicit DelForm(QWidget* parent);
    void showRecordMode();
    void showFileMode();
    bool isFileMode() const;

signals:
    // The visible confirm button was clicked: OK in record mode, DELETE OK!. in file mode.
    void recordDeleteConfirmed();
    void fileDeleteConfirmed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showWithConfirm(QPushButton* confirm);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    QPushButton* m_ok;
    QPushButton* m_deleteOk;
    QPushButton* m_cancel;
};
