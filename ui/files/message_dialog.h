#pragma once

#include <QWidget>

class QLabel;

// The notice dialog Message: one line of text, OK and CANCEL, both of which only hide it.
class MessageDialog : public QWidget {
    Q_OBJECT
public:
    explicit MessageDialog(QWidget* parent);
    void show_notice(const QString& text);
    QString text() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Command1_Click();
    void Command2_Click();

    QLabel* m_label;
};
