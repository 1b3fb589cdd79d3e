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
    // del_form's "DELETE OK!." in file mode: deletes the file named by the joined path.
    void delete_ok();

private:
    AppContext& m_app;
};
