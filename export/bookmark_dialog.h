#pragma once


#include <QWidget>

class AppContext;

class BookMarkF : public QWidget {
    Q_OBJECT
public:
    BookMarkF(AppContext& app, QWidget* parent);
    // MAKE BOOKMARK
    void bookmark();
    // The bookmark file name (Text1), set by the file access dialog's pick mode.
    void setFileName(const QString& path);

private:
    AppContext& m_app;
};
