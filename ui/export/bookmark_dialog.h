#pragma once

#include "store/bookmark_writer.h"

#include <QWidget>
#include <array>
#include <functional>

class Feedback;
class SiteList;
struct RunState;
class QCheckBox;
class QLineEdit;

// BookMark_F: names the bookmark file and writes it. Hidden by its buttons it keeps Text1;
// closed from its frame it is discarded, and the next MAKE BOOKMARK shows it afresh.
class BookMarkF : public QWidget {
    Q_OBJECT
public:
    // `groupTitle` gives the main window's group title, the bookmark file's title.
    BookMarkF(SiteList& list, Feedback& feedback, std::function<QString()> groupTitle,
              QWidget* parent);
    // MAKE BOOKMARK: shows the dialog, modeless, with Text1 as last left.
    void bookmark();
    // The bookmark file name (Text1), set by the file access dialog's pick mode.
    void setFileName(const QString& path);
    QString fileName() const;

    // The export options, as the three boxes show them; remembered in the settings file.
    bookmark::Options options() const;
    // Where the names of the category folders come from (the main window's 24 captions).
    void setCategoryNames(std::function<std::array<QString, 24>()> names)
    {
        m_categoryNames = std::move(names);
    }

signals:
    // FILE MENU OPEN: the file access dialog in pick mode.
    void pickRequested();
    // GENERATE wrote the bookmark file: the sentence for main's status line.
    void written(const QString& said);

private:
    void Command1_Click(); // GENERATE BOOKMARK FILE
    void Command2_Click(); // CANCEL
    void Command3_Click(); // FILE MENU OPEN

    SiteList& m_list;

    RunState& m_run; // the list's
    Feedback& m_feedback;
    void optionToggled();

    std::function<QString()> m_groupTitle;
    std::function<std::array<QString, 24>()> m_categoryNames;
    QLineEdit* m_text1 = nullptr;
    QCheckBox* m_check[3] = {};
};
