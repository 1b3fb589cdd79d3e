#include "commands/messages.h"

#include <cstring>

namespace messages {

QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

QString reason(int systemError)
{
    return QString::fromLocal8Bit(std::strerror(systemError));
}

QString environmentNotChanged(const CommandError& error)
{
    return text(error) + QStringLiteral("\nThe environment was not changed.");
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
    case Kind::DataFileReplaced:
        return QStringLiteral("Data file %1 was removed or replaced by another program; nothing "
                              "was written. Use SET DATA to open it again.")
            .arg(quoted(error.path));
    case Kind::DataFileInUse:
        return QStringLiteral("Data file %1 is in use by another copy of FELDO ZORVAL")
            .arg(quoted(error.path));
    case Kind::DataFileNotWritable:
        return QStringLiteral("Data file %1 cannot be written: %2")
            .arg(quoted(error.path), reason(error.systemError));
    case Kind::CannotCreateDataFile:
        return QStringLiteral("Cannot create data file %1: %2")
            .arg(quoted(error.path), reason(error.systemError));
    case Kind::NotRegularDataFile:
        return QStringLiteral("Cannot use %1 as a data file: Not a regular file")
            .arg(quoted(error.path));
    case Kind::NoDataPathForSlot:
        return QStringLiteral("Cannot set environment %1: no data file is named for it under HP "
                              "DATA FILE")
            .arg(error.count);
    case Kind::CannotDelete:
        return QStringLiteral("Cannot delete %1: %2")
            .arg(quoted(error.path), reason(error.systemError));
    case Kind::DeletingOpenDataFile:
        return QStringLiteral("Cannot delete %1: it is the data file in use (%2).")
            .arg(quoted(error.path), error.detail);
    case Kind::Store:
        return error.detail;
    }
    return error.detail;
}

} // namespace messages
