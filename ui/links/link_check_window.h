#pragma once

#include "commands/command_error.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <optional>

class Feedback;
class SiteList;
class LinkRun;
class QLabel;
class QProgressBar;
class QPushButton;

// CHECK LINKS: asks before any site is contacted, then shows the run's progress, done / total,
// with STOP. The window stays usable throughout: the check runs on the event loop. Closing it
// from its frame during a run stops the run; what was found is kept in the side file.
class LinkCheckWindow : public QWidget {
    Q_OBJECT
public:
    LinkCheckWindow(SiteList& list, Feedback& feedback, QWidget* parent);

    // Every live entry of the data file, or only the slots given (the FIND table's rows). While
    // a run is under way, only brings this window to the front.
    void check_links(const QList<int>& only = {});

    LinkRun& run() const { return *m_run; }
    // The question box while it is up, for the window tests.
    QMessageBox* question() const { return m_question; }
    QString statusText() const;

    static QString questionText(int addresses);

signals:
    void resultChanged(int slot);
    void runFinished(bool stopped);
    // SHOW IN FIND: FIND is to list the entries found gone, failing, unreachable or moved.
    void showInFindRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void begin(bool skipRecent);
    void Command1_Click(); // STOP
    void Command2_Click(); // CLOSE
    void Command3_Click(); // SHOW IN FIND
    void onProgress(int done, int total);
    void onFinished(bool stopped, const std::optional<CommandError>& saveError);
    QString summary() const;

    SiteList& m_list;
    Feedback& m_feedback;
    LinkRun* m_run;
    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_stop;
    QPushButton* m_close;
    QPushButton* m_showInFind;
    QPointer<QMessageBox> m_question;
};
