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
    case Kind::NoSuchSlot:
        return QStringLiteral("Data file %1 has no slot %2: it holds %3 slots; nothing is shown")
            .arg(quoted(error.path))
            .arg(error.expected)
            .arg(error.count);
    case Kind::NoAddress:
        return QStringLiteral("The entry has no address to open");
    case Kind::SchemeRefused:
        return QStringLiteral("OPEN SITE does not open %1 addresses (%2); only http, https, ftp "
                              "and file addresses are opened")
            .arg(quoted(error.detail + QLatin1Char(':')), quoted(error.path));
    case Kind::AddressInvalid:
        return QStringLiteral("The address %1 names no site to open").arg(quoted(error.path));
    case Kind::OpenFailed:
        return QStringLiteral("The desktop could not open %1 in a browser").arg(quoted(error.path));
    }
    return error.detail;
}

} // namespace messages
