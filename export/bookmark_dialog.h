#pragma once


#include <QWidget>

class AppContext;

class BookMarkF : public QWidget {
    Q_OBJECT
public:
    BookMarkF(AppContext& app, QWidget* parent);
    // MAKE BOOKMARK
    void bookmark();

private:
    AppContext& m_app;
};
