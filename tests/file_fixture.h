#pragma once

// Shared by the command and window tests: a temporary working folder and fixture files built from
// the formats' rules (ASCII only, so the expected bytes need no converter).

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <unistd.h>

namespace fixture {

// Lines ended by CR LF, as the program writes its text files.
inline QByteArray lines(const QStringList& values)
{
    QByteArray out;
    for (const QString& v : values)
        out += v.toLatin1() + "\r\n";
    return out;
}

inline QByteArray padded(const QByteArray& text, int width)
{
    return text.left(width) + QByteArray(qMax(0, width - int(text.size())), ' ');
}

// One 384-byte slot: 24 flag bytes, then address, name and comment of 120 bytes each.
inline QByteArray slotBytes(const QByteArray& flags, const QByteArray& address,
                            const QByteArray& name = {}, const QByteArray& comment = {})
{
    return padded(flags, 24) + padded(address, 120) + padded(name, 120) + padded(comment, 120);
}

inline QByteArray liveFlags(std::initializer_list<int> set = {})
{
    QByteArray flags(24, '.');
    for (int k : set)
        flags[k - 1] = '@';
    return flags;
}

inline const QByteArray deletedFlags(24, '?');

// A data file drawn as a pattern, one character a slot: 'L' live (its own category box set),
// 'D' deleted, 'q' a live slot whose first flag is '?'. Slot k's address is "http://slotK/".
inline QByteArray patternSlot(char kind, int k)
{
    const QByteArray address = "http://slot" + QByteArray::number(k) + "/";
    const QByteArray name = "Site " + QByteArray::number(k);
    if (kind == 'D')
        return slotBytes(deletedFlags, address, name, "gone");
    if (kind == 'q')
        return slotBytes("?" + QByteArray(23, '.'), address, name, "odd");
    return slotBytes(liveFlags({k}), address, name, "live");
}

inline QByteArray patternFile(const QByteArray& pattern)
{
    QByteArray out;
    for (int k = 1; k <= pattern.size(); ++k)
        out += patternSlot(pattern[k - 1], k);
    return out;
}

// `file` with slot n replaced, or added when n is one past its end.
inline QByteArray withSlot(QByteArray file, int n, const QByteArray& slot)
{
    const qsizetype at = qsizetype(n - 1) * 384;
    if (at >= file.size())
        return file + slot;
    return file.replace(at, 384, slot);
}

inline QByteArray envDat(int slot, const QStringList& items, const QStringList& paths)
{
    QStringList values{QStringLiteral("Current Environment Data File = %1").arg(slot)};
    for (int k = 0; k < 8; ++k)
        values << (k < items.size()
                       ? items[k]
                       : QStringLiteral("env%1.zvl").arg(k + 1, 3, 10, QLatin1Char('0')));
    for (int k = 0; k < 8; ++k)
        values << (k < paths.size() ? paths[k] : QString());
    return lines(values);
}

inline QByteArray itemFile(const QString& title, const QString& prefix = QStringLiteral("cat"))
{
    QStringList values{title};
    for (int k = 1; k <= 24; ++k)
        values << QStringLiteral("%1%2").arg(prefix).arg(k);
    return lines(values);
}

class WorkFolder {
public:
    WorkFolder() : m_old(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~WorkFolder() { QDir::setCurrent(m_old); }
    QString path(const QString& name = {}) const
    {
        return name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
    }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture %s", qPrintable(name));
    }
    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& name) const { return QFile::exists(path(name)); }

    // env.dat naming env001.zvl and `dataFile` for slot 1, and that item file.
    void writeStandard(const QString& dataFile = QStringLiteral("sites.dat"),
                       const QString& title = QStringLiteral("My Sites")) const
    {
        write(QStringLiteral("env.dat"), envDat(1, {}, {dataFile}));
        write(QStringLiteral("env001.zvl"), itemFile(title));
    }

private:
    QTemporaryDir m_dir;
    QString m_old;
};

// Empties the files this process holds open whose path holds `part`, a file with no name left
// among them (found through the process's descriptors); how many it emptied.
inline int emptyOpenFiles(const QByteArray& part)
{
    int emptied = 0;
    for (const QString& fd :
         QDir(QStringLiteral("/proc/self/fd"))
             .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096] = {};
        const QByteArray link = QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd);
        if (::readlink(link.constData(), target, sizeof target - 1) > 0 &&
            QByteArray(target).contains(part) && ::ftruncate(fd.toInt(), 0) == 0)
            ++emptied;
    }
    return emptied;
}

} // namespace fixture
