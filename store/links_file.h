#pragma once

#include "store/store_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

// What a link check found for one entry, and the side file that remembers it across runs.

enum class LinkOutcome {
    NotChecked,  // never checked, or an address that is not http/https
    Ok,          // 2xx
    Moved,       // 2xx after one or more redirects; finalAddress says where
    Gone,        // 404 or 410
    Error,       // any other 4xx/5xx, or a redirect chain that does not end
    Unreachable, // name not found, refused, timed out, TLS failure...
};

struct LinkResult {
    LinkOutcome outcome = LinkOutcome::NotChecked;
    bool permanent = false; // Moved: every redirect of the chain was permanent (301, 308)
    int httpCode = 0;       // the last answer's status code, 0 when none came
    QString finalAddress;   // where the redirects ended (Moved, and Gone/Error after a redirect)
    QString reason;         // Unreachable and NotChecked: why; Error: the server's reason phrase;
                            // Moved: why the last redirect was not followed, empty when it was
    QDateTime checkedAt;    // UTC; invalid for an entry never checked

    bool operator==(const LinkResult&) const = default;
};

// The 384 stored bytes of a slot as the side file identifies them: a result stays attached to an
// entry only while the slot holds exactly these bytes.
QByteArray linkSlotHash(QByteArrayView slotBytes);

// The results of the data file's entries, by slot number, each with the hash of the slot's bytes
// when it was checked. The side file ("<data file>.links") holds them as lines of code page 932
// text:
//   FELDO ZORVAL LINKS 1
//   slot TAB hash TAB time TAB result TAB code TAB final address TAB reason
//   ...
//   END TAB count TAB SHA-256 of every byte before this line
// and is written whole (a temporary file in the same folder, flushed to the disk, renamed over
// the old one). A file that fails any check (header, a line, the count, the checksum) is ignored
// as a whole: every entry reads as not checked yet, and the next save replaces it.
class LinkResults {
public:
    struct Entry {
        QByteArray hash;
        LinkResult result;
    };

    static QString sidePath(const QString& dataPath);

    // Replaces the contents with the file at `path`. A missing file is no error (nothing checked
    // yet). A damaged or unreadable one leaves the results empty and returns false with
    // `error` saying why.
    bool load(const QString& path, StoreError* error);
    // Writes every result to `path`; on failure `error` says why and the old file is as it was.
    bool save(const QString& path, StoreError* error) const;

    void set(int slot, const QByteArray& hash, const LinkResult& result);
    // The result of slot `slot` while it still holds the bytes of `hash`; nullptr otherwise.
    const LinkResult* find(int slot, const QByteArray& hash) const;
    // Drops every result whose slot is not in `current` or holds other bytes now.
    void retainMatching(const QHash<int, QByteArray>& current);

    const QHash<int, Entry>& entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }
    void clear() { m_entries.clear(); }

    // The file's lines, END line included, and the bytes save() writes from them.
    QStringList lines() const;
    QByteArray serialize() const;
    // The side file is a cache of derived data; a file larger than this is taken as damaged.
    static constexpr qint64 MaxFileSize = qint64(256) << 20;

private:
    QHash<int, Entry> m_entries;
};
