#pragma once

#include "commands/command_error.h"
#include "commands/storability.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

struct SafetyOpening;

// Every sentence the program shows about a failure is composed here from the error data, so the
// wording stays consistent and is translated in one place (the catalogue's context "Messages").
// The context of the command layer's sentences in the translation catalogues: Messages::tr().
class Messages {
    Q_DECLARE_TR_FUNCTIONS(Messages)
};

namespace messages {

// The notice of a file command confirmed without a file name (the Message dialog).
QString no_filename();

QString text(const StoreError& error);
// Why a file could not be written, without the file's name: "Out of memory", the system's words.
QString writeReason(const StoreError& error);
QString text(const CommandError& error);
// SET DATA's refusal: the reason, then that the environment was not changed.
QString environmentNotChanged(const CommandError& error);
// The system's words for an errno value.
QString reason(int systemError);

// A path as the messages show it: in double quotes.
QString quoted(const QString& path);

// RECORD UNDO and RECORD REDO with nothing to take back or to write again.
QString nothingToUndo();
QString nothingToRedo();

// What opening a data file's journal found and did, one warning each: damaged records skipped
// ("record 21 of 271 is damaged and was skipped; 250 later records kept"), a last record cut
// short, a journal read from its end only, a slot or an import put back as it was before a write
// that was stopped.
QStringList safetyOpening(const SafetyOpening& opening);
// A count as the messages write it: 1,204.
QString count(qint64 n);

// The running program's answer to a request over the hand-off that is not one.
QString handOffRequestUnreadable();

// MERGE: what the merge took from each side ("950 from this list, 950 from the other copy, 2
// conflicts kept both").
QString mergeSummary(int fromOurs, int fromTheirs, int conflicts, int keptBoth);

// The wait while the day's backup is made before the first write.
QString backupInProgress();

// FIND's count line: "1,234 of 50,000 entries"; for DUPLICATES "3 groups of the same address: 7
// of 50,000 entries".
QString findCount(qsizetype hits, qsizetype entries);
// The count line while a search goes on: the hits so far.
QString findCountSoFar(qsizetype hits, qsizetype entries);
QString duplicatesCount(qsizetype groups, qsizetype members, qsizetype entries);

// IMPORT BOOKMARK's summary line: the prompt before a file is read; what the preview holds and how
// many entries will be written; the same after the list changed and the preview was read again;
// what IMPORT wrote from `file`.
QString importPrompt();
struct ImportTally {
    QString file;
    QString encoding;
    int total = 0;        // entries in the file
    int fresh = 0;        // new addresses
    int inList = 0;       // already in the list, or earlier in the file
    int longAddress = 0;  // an address longer than 120 bytes
    int notAnAddress = 0; // empty, or an address that runs or embeds content
    int unmappable = 0;   // characters Shift-JIS cannot hold in what is written
    int namesCut = 0;     // the name cut to 120 bytes
    int written = 0;      // written under the choices
};
QString importSummary(const ImportTally& tally);
// The preview's notes on one entry: why an address that runs or embeds content is refused
// ("javascript: RUNS A SCRIPT, NOT AN ADDRESS"); that a place: or about: address is kept though
// OPEN SITE does not open it; that the folder path COMMENT is to hold has characters Shift-JIS
// cannot hold.
QString importRefusedScheme(const QString& scheme);
QString importKeptScheme(const QString& scheme);
QString importFolderUnmappable();
QString importReadAgain(const QString& summary);
QString importWritten(int written, const QString& file);
// The import's entries could not all be read back from their temporary file: those are written
// as deleted slots.
QString importNotReadBack(int systemError);
// The progress bar's text while a bookmark file is read ("%p" is the percentage).
QString importReading();

// CHECK LINKS: the question before a run, its box to skip entries checked lately, the status
// line while it runs and when it ends, and the count of each outcome (its name and count, in the
// order shown).
QString linkCheckQuestion(int addresses);
QString linkSkipRecent(int entries, int days);
QString linkChecking(int addresses, const QString& dataPath);
QString linkRunEnd(bool stopped, int done, int total);
QString linkSummary(const QList<std::pair<QString, int>>& counts);
// Why a redirect was not followed: "not followed: file:" for a scheme other than http and https,
// the host for a local one reached from a host that is not, and an address with no host.
QString linkNotFollowedScheme(const QString& scheme);
QString linkNotFollowedLocal(const QString& host);
QString linkNotFollowedNoHost();

// main's status line: what a command did that shows nowhere else.
// "Wrote 1,204 entries to bookmark.html" (the file's name; its folder is in `path` as typed).
QString bookmarkWritten(qsizetype entries, const QString& path);
// A record command that wrote slot `slot`: "RECORD APPEND: slot 3 is written".
QString slotWritten(const QString& command, int slot);
// RECORD DELETE: "RECORD DELETE: slot 2 is deleted".
QString slotDeleted(int slot);
// RECORD UNDO, RECORD REDO and RESTORE, from what the slot holds now: "RECORD UNDO: slot 2 is
// deleted again", "RECORD UNDO: slot 2 is back as it was", "RESTORE: slot 2 is live again".
QString slotWrittenBack(const QString& command, int slot, bool deletedNow);
// RECORD UNDO or RECORD REDO of an import: "RECORD UNDO: the import is taken back".
QString importWrittenBack(const QString& command);
// The data file opened read-only: the standing note, and its reason when it is not another copy.
QString readOnlyInUse();
QString readOnlyNotWritable(const QString& path, int systemError);
// A data file whose length is not a whole number of slots, said once when it opens; empty for one
// that is. 501 bytes: "Data file "a.dat": the last 117 bytes fill no slot; they are kept as they
// are and not shown".
QString dataFileTail(const QString& path, qint64 length);
// A link dropped onto main that will not be stored as shown: its storage note, on one line.
QString droppedNotStoredWhole(const QString& note);
// Starting in a folder that holds none of the program's files.
QString noProgramFiles(const QString& folder, const QString& sampleFolder);

// What the program is: the ABOUT box's text (rich text), and --help and --version.
QString programVersion();
QString aboutText(const QString& folder, const QString& dataFile);
QString commandLineHelp(const QString& program);
QString versionLine();
// MANUAL when no manual is installed.
QString manualMissing();

// What will happen to a box's text when it is stored, one sentence a line; empty when it is
// stored as shown. "157 bytes in code page 932: only the first 120 are stored", "é and 😀 cannot
// be stored and are written as ?".
QString storageNote(const storability::Result& result);

// What a screen reader says for a cell of a deleted entry in FIND's table.
QString deletedEntryCell(const QString& text);

// TOOLS LANGUAGE: the windows speak the chosen language (named in its own words) from the next
// start; the settings file could not be written.
QString languageAtNextStart(const QString& language);
QString settingsNotSaved(const QString& path);

// MERGE: a conflict copy left where it is (of the list, of the item entry file or of env.dat);
// of the item entry file and env.dat, merged line by line: what a file's merge took ("env001.zvl: 3
// lines from the other copy, 2 differing lines kept from this list"); what the window offers of a
// file ("env001.zvl: 2 lines to choose, 1 line empty here taken from the other copy") and the
// window's lead sentence around those.
QString copyNotMoved(const QString& copy, const QString& folder, const QString& why);
QString lineMergeSummary(const QString& file, int fromTheirs, int keptOurs);
QString lineMergeOffer(const QString& file, int toChoose, int filled);
QString lineMergeLead(const QStringList& offers);

// zorval-cli merge: the program holds the data file; conflicts listed and nothing written without
// --keep-both.
QString mergeWhileHeld(const QString& path);
QString mergeConflictsNotWritten(int conflicts);

} // namespace messages
