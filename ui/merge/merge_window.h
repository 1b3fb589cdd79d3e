#pragma once

#include "commands/line_merge.h"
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
// Below, the lines that conflict copies of the item entry file and of env.dat hold differently
// from this list's, one row a line: Enter keeps this list's line, the user may pick the other
// copy's; a line empty here takes the other copy's by itself.
class MergeWindow : public QWidget {
    Q_OBJECT
public:
    MergeWindow(SiteList& list, QWidget* parent);

    // Reads the open list and the copy at `path` and shows what a merge would do, with the line
    // merges `lines` below; a copy that cannot be read is told through `warned` and left out, and
    // the window is not shown when nothing is left. An empty `path` shows the lines alone.
    void showMerge(const QString& path, std::vector<line_merge::Plan> lines = {});
    const std::vector<line_merge::Plan>& linePlans() const { return m_lines; }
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
    // Text files that may hold other lines now (env.dat, an item entry file).
    void textFilesMerged(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    void fillLines();
    void choose(merge::Choice choice);
    void chooseLine(line_merge::Choice choice);
    void run(const std::vector<merge::Choice>& choices,
             const std::vector<std::vector<line_merge::Choice>>& lineChoices);
    QString describe(const QByteArray& bytes) const;

    SiteList& m_list;
    QString m_path;
    merge::Plan m_plan;
    std::vector<merge::Choice> m_choices;
    std::function<std::array<QString, 24>()> m_categoryNames;
    std::vector<line_merge::Plan> m_lines;
    std::vector<std::vector<line_merge::Choice>> m_lineChoices; // per plan, per differing line
    std::vector<std::pair<int, int>> m_lineRows;                // List2's row: plan, differing line
    QWidget* m_dataPart = nullptr;
    QWidget* m_linePart = nullptr;
    QLabel* m_label1 = nullptr;
    QTableWidget* m_list1 = nullptr;
    QLabel* m_label2 = nullptr;
    QTableWidget* m_list2 = nullptr;
    QPushButton* m_keepBoth = nullptr;
    QPushButton* m_asChosen = nullptr;
};
