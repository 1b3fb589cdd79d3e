#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <unistd.h>

// The readers take a path, so each input is written to one file of this process's own.
inline QString fuzzFile(const char* name, const QByteArray& bytes)
{
    static const QString dir = [] {
        const QString path =
            QDir::tempPath() + QStringLiteral("/zorval-fuzz-%1").arg(qint64(::getpid()));
        QDir().mkpath(path);
        return path;
    }();
    const QString path = dir + QLatin1Char('/') + QLatin1String(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

inline QByteArray fuzzFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}
