#pragma once

#include "commands/messages.h"
#include "commands/slot_write.h"
#include "store/bookmark_writer.h"
#include "store/env_file.h"
#include "store/env_ops.h"
#include "store/item_file.h"
#include "store/links_file.h"

#include <QString>
#include <QTest>
#include <optional>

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

// A store report passed where a store call takes its StoreError*, read as the sentence the user
// reads: empty when nothing was reported.
class Told {
public:
    operator StoreError*() { return &m_error; }
    QString text() const { return messages::text(m_error); }
    operator QString() const { return text(); }
    bool isEmpty() const { return text().isEmpty(); }
    bool contains(const QString& part) const { return text().contains(part); }
    bool startsWith(const QString& part) const { return text().startsWith(part); }
    bool endsWith(const QString& part) const { return text().endsWith(part); }
    QByteArray toLocal8Bit() const { return text().toLocal8Bit(); }
    void clear() { m_error = StoreError::about(StoreError::Kind::None, {}); }
    const StoreError& error() const { return m_error; }

private:
    StoreError m_error = StoreError::about(StoreError::Kind::None, {});
};

// A QString* message for a store call that takes a StoreError*: the sentence lands in `*out` at
// the end of the statement that made the call.
class Into {
public:
    explicit Into(QString* out) : m_out(out) {}
    Into(const Into&) = delete;
    Into& operator=(const Into&) = delete;
    ~Into()
    {
        if (m_out)
            *m_out = messages::text(m_error);
    }
    operator StoreError*() { return &m_error; }

private:
    QString* m_out;
    StoreError m_error = StoreError::about(StoreError::Kind::None, {});
};
inline Into into(QString* out)
{
    return Into(out);
}

// A command's write: true when it was done, else false with the sentence in `message`.
inline bool done(const std::optional<CommandError>& error, QString* message)
{
    if (!error)
        return true;
    if (message)
        *message = messages::text(*error);
    return false;
}

} // namespace reported

namespace QTest {
inline bool qCompare(const reported::Told& told, const QString& expected, const char* actual,
                     const char* wanted, const char* file, int line)
{
    return qCompare(told.text(), expected, actual, wanted, file, line);
}
} // namespace QTest
