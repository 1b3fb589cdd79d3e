#pragma once

#include "commands/merge.h"

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class SiteList;
class QLabel;
class QPushButton;
class QTableWidget;

// merge, "MERGE": the open list and another copy of it side by side. What differs is merged slot
// by slot; what both copies changed differently is listed, one row a conflict, with what each
// copy holds there, and the user keeps this list's entry, the other copy's, or both (the other
// as a new entry). Enter merges with every conflict kept both, so that it never loses an entry;
// MERGE AS CHOSEN merges with the choices shown. After the merge a conflict copy is moved into
// the backup folder; CANCEL leaves everything as it was.
class MergeWindow : public QWidget {
    Q_OBJECT
public:
    MergeWindow(SiteList& list, QWidget* parent);

    // Reads the open list and the copy at `path` and shows what a merge would do; a copy that
    // cannot be read is told through `warned` and the window is not shown.
    void showMerge(const QString& path);
    const QString& otherPath() const { return m_path; }
    const merge::Plan& plan() const { return m_plan; }
    const std::vector<merge::Choice>& choices() const { return m_choices; }

    // Where the category names shown beside each conflict come from.
    void setCategoryNames(std::function<std::array<QString, 24>()> names)
    {
        m_categoryNames = std::move(names);
    }

    // The merge with every conflict kept both (Enter), or as chosen.
    void mergeKeepingBoth();
    void mergeAsChosen();

signals:
    void warned(const QString& text);
    // The merge was written: `summary` says what came from where.
    void merged(const QString& summary);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    void choose(merge::Choice choice);
    void run(const std::vector<merge::Choice>& choices);
    QString describe(const QByteArray& bytes) const;

    SiteList& m_list;
    QString m_path;
    merge::Plan m_plan;
    std::vector<merge::Choice> m_choices;
    std::function<std::array<QString, 24>()> m_categoryNames;
    QLabel* m_label1 = nullptr;
    QTableWidget* m_list1 = nullptr;
    QPushButton* m_keepBoth = nullptr;
    QPushButton* m_asChosen = nullptr;
};
