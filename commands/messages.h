#pragma once

#include "commands/command_error.h"

#include <QString>

// Every sentence the program shows about a failure is composed here from the error data, so the
// wording stays consistent and could be translated in one place.
namespace messages {

QString text(const CommandError& error);
// SET DATA's refusal: the reason, then that the environment was not changed.
QString environmentNotChanged(const CommandError& error);
// The system's words for an errno value.
QString reason(int systemError);

// A path as the messages show it: in double quotes.
QString quoted(const QString& path);

} // namespace messages
