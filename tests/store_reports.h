#pragma once

#include "commands/messages.h"
#include "store/bookmark_writer.h"
#include "store/env_file.h"
#include "store/env_ops.h"
#include "store/item_file.h"
#include "store/links_file.h"

#include <QString>

// The store's text file calls with their report as the user reads it: empty when nothing went
// wrong, else the sentence.
namespace reported {

template <typename Call> bool told(QString* message, Call call)
{
    StoreError error = StoreError::about(StoreError::Kind::None, {});
    const bool ok = call(&error);
    if (message)
        *message = messages::text(error);
    return ok;
}

inline bool readEnvFile(const QString& path, EnvFileContents* contents, QString* message)
{
    return told(message, [&](StoreError* e) { return ::readEnvFile(path, contents, e); });
}
inline bool writeEnvFile(const QString& path, int slot, const EnvTable& table, QString* message)
{
    return told(message, [&](StoreError* e) { return ::writeEnvFile(path, slot, table, e); });
}
inline bool readItemFile(const QString& path, ItemEntry* entry, QString* message)
{
    return told(message, [&](StoreError* e) { return ::readItemFile(path, entry, e); });
}
inline bool writeItemFile(const QString& path, const ItemEntry& entry, QString* message)
{
    return told(message, [&](StoreError* e) { return ::writeItemFile(path, entry, e); });
}
inline bool readGroupTitle(const QString& path, QString* title, QString* message)
{
    return told(message, [&](StoreError* e) { return ::readGroupTitle(path, title, e); });
}
inline bool load_env_file(RunState& run, EnvTable& table, QString* message)
{
    return told(message, [&](StoreError* e) { return ::load_env_file(run, table, e); });
}
inline bool save_env_file(RunState& run, const EnvTable& table, QString* message)
{
    return told(message, [&](StoreError* e) { return ::save_env_file(run, table, e); });
}
// The bookmark writer to a device tells the reason alone, to a file the whole sentence.
inline bool write(QIODevice* out, const QString& title, const DataFile& data, int recCount,
                  const bookmark::Options& options, QString* message, qsizetype* entries = nullptr)
{
    StoreError error = StoreError::about(StoreError::Kind::None, {});
    const bool ok = bookmark::write(out, title, data, recCount, options, &error, entries);
    if (message)
        *message = ok ? QString() : messages::writeReason(error);
    return ok;
}
inline bool write(QIODevice* out, const QString& title, const DataFile& data, int recCount,
                  QString* message)
{
    return write(out, title, data, recCount, bookmark::Options(), message);
}
inline bool writeFile(const QString& path, const QString& title, const DataFile& data, int recCount,
                      const bookmark::Options& options, QString* message,
                      qsizetype* entries = nullptr)
{
    return told(message, [&](StoreError* e) {
        return bookmark::writeFile(path, title, data, recCount, options, e, entries);
    });
}
inline bool writeFile(const QString& path, const QString& title, const DataFile& data, int recCount,
                      QString* message)
{
    return writeFile(path, title, data, recCount, bookmark::Options(), message);
}
inline bool save(const LinkResults& results, const QString& path, QString* message)
{
    return told(message, [&](StoreError* e) { return results.save(path, e); });
}

} // namespace reported
