#pragma once


#include <QWidget>

class AppContext;

class FileAccess : public QWidget {
    Q_OBJECT
public:
    FileAccess(AppContext& app, QWidget* parent);
    void openInOpenMode();
    void openInDeleteMode();
    void openInPickMode();

private:
    AppContext& m_app;
};
