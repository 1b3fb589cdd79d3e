#pragma once

#include <QWidget>

class AppContext;

// The splash window: the picture, START and CANCEL.
class Opening : public QWidget {
    Q_OBJECT
public:
    explicit Opening(AppContext& app);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Command1_Click();
    void Command2_Click();

    AppContext& m_app;
    bool m_started = false;
};
