#pragma once


#include <QWidget>

class AppContext;

class DelForm : public QWidget {
    Q_OBJECT
public:
    DelForm(AppContext& app, QWidget* parent);
    void showRecordMode();
    void showFileMode();

private:
    AppContext& m_app;
};
