#pragma once

#include "commands/command_error.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// MERGE of the small text files, line by line: the open environment's item entry file (the group
// title and the 24 category names) and env.dat (the current environment and the eight pairs of
// item entry file and data file), when a sync tool put a conflict copy of one beside it.
// A line both hold alike stays; a line one of them leaves empty takes the other's; a line both
// fill differently is the user's choice, this list's unless the other copy's is chosen.
namespace line_merge {

enum class Kind {
    Categories,  // an item entry file
    Environment, // env.dat
};

// The conflict copies of the file at `path`, oldest first (see merge::conflictCopiesOf).
QStringList copiesOf(const QString& path);

// What one line holds, as the window names it: "TITLE", "CATEGORY 5", "CURRENT ENVIRONMENT",
// "ENVIRONMENT 3 ITEM FILE", "ENVIRONMENT 3 DATA FILE". `line` counts from 0 in the file's order.
QString lineName(Kind kind, int line);

struct Plan {
    Kind kind = Kind::Categories;
    QString path;     // the file merged into
    QString copyPath; // the other copy
    // Every line of each, in the file's order: 25 for an item entry file, 17 for env.dat (the
    // first of env.dat as its slot number, empty when it names none).
    QStringList ours;
    QStringList theirs;
    std::vector<int> differing; // lines both fill differently: the user's choice
    std::vector<int> filled;    // lines empty here and filled in the other copy: taken from it
    std::optional<CommandError> error;
};

// Reads both files. A plan with `error` when one cannot be read, or when a line is too long to be
// read whole (writing it back would cut it).
Plan planFor(Kind kind, const QString& path, const QString& copyPath);

enum class Choice { Ours, Theirs };

// The lines to write: ours, with the other copy's where this one is empty or where it was chosen
// (one choice per differing line, in their order; missing choices keep ours).
QStringList resolve(const Plan& plan, const std::vector<Choice>& choices);

struct Outcome {
    bool written = false; // the file holds the merged lines (or already held them)
    int fromTheirs = 0;   // lines taken from the other copy
    int keptOurs = 0;     // differing lines kept as this list holds them
    QString movedTo;      // where the other copy went (backup/), empty when it stayed
    std::optional<CommandError> error;
    QStringList warnings;
};

// Writes the merged lines in the file's own format (code page 932, CR LF, through a new file that
// replaces the old one only once written whole), unless they are the lines it holds already, and
// moves the other copy into the backup folder beside the file. Refused, with nothing written, when
// the file no longer holds what the plan read.
Outcome apply(const Plan& plan, const std::vector<Choice>& choices);

// "env001.zvl: 3 lines from the other copy, 2 kept from this list"
QString summary(const Plan& plan, const Outcome& outcome);

} // namespace line_merge
