#pragma once

#include <QString>

// Why a command did nothing, as data: what went wrong and with which file. The sentence the user
// reads is composed from it in one place (commands/messages.h).
struct CommandError {
    enum class Kind {
        NoDataFileNamed,  // the environment names no data file
        DataFileNotOpen,  // `path`: its opening failed (told then)
        DataFileCut,      // `path` holds `count` slots instead of `expected`
        DataFileReadOnly, // `path` is open read-only
        Store,            // a read or write of the store failed; `detail` is its report
        NoSuchSlot,       // `path` holds `count` slots, and slot `expected` was asked for
        NoAddress,        // OPEN SITE: the entry has no address
        SchemeRefused,    // OPEN SITE: `path` is an address of the scheme `detail`
        AddressInvalid,   // OPEN SITE: `path` names no site
        OpenFailed,       // OPEN SITE: the desktop could not open the address `path`
    };

    Kind kind = Kind::Store;
    QString path;
    int count = 0;
    int expected = 0;
    QString detail;

    static CommandError store(const QString& report)
    {
        CommandError error;
        error.kind = Kind::Store;
        error.detail = report;
        return error;
    }
};
