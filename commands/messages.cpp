#include "commands/messages.h"

namespace messages {

QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

QString text(const CommandError& error)
{
    using Kind = CommandError::Kind;
    switch (error.kind) {
    case Kind::NoDataFileNamed:
        return QStringLiteral("No data file is named for this environment; nothing was read or "
                              "written. Choose one with ENVIRONMENT SET.");
    case Kind::DataFileNotOpen:
        return QStringLiteral("Data file %1 is not open; nothing was read or written")
            .arg(quoted(error.path));
    case Kind::DataFileCut:
        return QStringLiteral("Data file %1 now holds %2 slots instead of %3: another program has "
                              "changed it; nothing was read or written. Use SET DATA to open it "
                              "again.")
            .arg(quoted(error.path))
            .arg(error.count)
            .arg(error.expected);
    case Kind::DataFileReadOnly:
        return QStringLiteral("Data file %1 is open read-only; nothing was written")
            .arg(quoted(error.path));
    case Kind::Store:
        return error.detail;
    }
    return error.detail;
}

} // namespace messages
