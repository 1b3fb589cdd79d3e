#pragma once

#include "store/bookmark_writer.h"

#include <QWidget>

class AppContext;
class QCheckBox;
class QLineEdit;

// BookMark_F: names the bookmark file and writes it. Hidden by its buttons it keeps Text1;
// closed from its frame it is discarded, and the next MAKE BOOKMARK shows it afresh.
class BookMarkF : public QWidget {
    Q_OBJECT
public:
    BookMarkF(AppContext& app, QWidget* parent);
    // MAKE BOOKMARK: shows the dialog, modeless, with Text1 as last left.
    void bookmark();
    // The bookmark file name (Text1), set by the file access dialog's pick mode.
    void setFileName(const QString& path);
    QString fileName() const;

    // The export options, as the three boxes show them; remembered in the settings file.
    bookmark::Options options() const;

private:
    void Command1_Click(); // GENERATE BOOKMARK FILE
    void Command2_Click(); // CANCEL
    void Command3_Click(); // FILE MENU OPEN

    AppContext& m_app;
    void optionToggled();

    QLineEdit* m_text1 = nullptr;
    QCheckBox* m_check[3] = {};
};
