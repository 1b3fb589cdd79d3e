#pragma once

#include "commands/link_check.h"
#include "commands/link_results.h"

#include <QObject>
#include <QString>

class DataFile;

// What LinkRun::prepare() found: why the data file could not be read, or, when it could, why the
// side file's results were not used (no failure: the run goes on without them).
struct LinkPrepared {
    std::optional<CommandError> error;
    std::optional<CommandError> sideNote;
};

// CHECK LINKS over one data file: the entries read from it, the results remembered in its side
// file, the check, and the side file written again as results come in. The data file is only
// ever read.
class LinkRun : public QObject {
    Q_OBJECT
public:
    // The results are kept in `results` (the list's own, which every view reads).
    LinkRun(LinkResults& results, QObject* parent);
    // A run still going is stopped and what it found so far is written to the side file.
    ~LinkRun() override;

    // Reads the live entries of slots 1 .. count and the side file beside the file, keeping only
    // the results whose slot still holds the same bytes. `only`, when not empty, names the slots
    // the run is to check (results of the others are kept as they are). A damaged side file is
    // no failure, but the outcome's `sideNote` says so.
    LinkPrepared prepare(const DataFile& file, int count, const QList<int>& only);

    // The addresses a run contacts: all of the checkable ones, or only those not checked in the
    // last recheckDays days (the entries are as prepare() read them).
    LinkPlan plan(bool skipRecent) const;
    int recheckDays() const { return m_recheckDays; }
    void setRecheckDays(int days) { m_recheckDays = days; }

    // Runs the plan: NOT CHECKED results of addresses that are not http/https are recorded at
    // once, from inside this call; the contacted ones (total()) as the answers come. The side file
    // is written every SaveEvery results and at the end.
    void start(bool skipRecent, const LinkCheckOptions& options);
    void stop();
    bool isRunning() const { return m_checker && m_checker->isRunning(); }

    const LinkResults& results() const { return m_results; }
    const QList<LinkTarget>& entries() const { return m_entries; }
    // The result of an entry as read by prepare(), nullptr when it has none.
    const LinkResult* resultOf(int slot) const;
    QString sidePath() const { return m_sidePath; }
    QString dataPath() const { return m_dataPath; }
    int done() const { return m_checker ? m_checker->done() : 0; }
    int total() const { return m_checker ? m_checker->total() : 0; }

    static constexpr int SaveEvery = 500;

signals:
    void resultChanged(int slot);
    void progress(int done, int total);
    // The run is over; `saveError` says why the side file could not be written, if it could not.
    void finished(bool stopped, const std::optional<CommandError>& saveError);

private:
    // Writes the side file; returns why not when it cannot be written.
    std::optional<CommandError> save();

    QString m_dataPath;
    QString m_sidePath;
    QList<LinkTarget> m_entries; // every live entry
    QList<int> m_only;
    QHash<int, QByteArray> m_hashes;
    LinkResults& m_results;
    LinkChecker* m_checker = nullptr;
    int m_unsaved = 0;
    int m_recheckDays = 30;
};
