#pragma once


#include <QWidget>

class AppContext;

class FileEntry : public QWidget {
    Q_OBJECT
public:
    FileEntry(AppContext& app, QWidget* parent);


private:
    AppContext& m_app;
};
