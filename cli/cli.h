#pragma once

#include <QCoreApplication>
#include <QStringList>

// zorval-cli: the list from a shell or a script, over the same commands as the windows. Output is
// UTF-8 on standard output, messages on standard error; the exit status is one of Exit.
class CliText {
    Q_DECLARE_TR_FUNCTIONS(CliText)
};

namespace cli {

enum Exit : int {
    Done = 0,
    NothingFound = 1,
    Usage = 2,
    FileProblem = 3,
};

// Runs the command line `arguments` (the program's name first) in the current folder.
int run(const QStringList& arguments);

} // namespace cli
