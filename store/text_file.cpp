#include "store/text_file.h"

#include "store/cp932.h"
#include "store/line_reader.h"
#include "store/replace_file.h"
#include "store/store_text.h"

#include <QFile>
#include <QFileInfo>

bool writeTextFile(const QString& path, const QStringList& lines, const QString& what,
                   QString* message, Links links)
{
    const auto fail = [&](const QString& reason) {
        if (message)
            *message = StoreText::tr("Cannot write %1 \"%2\": %3").arg(what, path, reason);
        return false;
    };
    if (path.isEmpty())
        return fail(StoreText::tr("No file name is given"));

    QByteArray bytes;
    for (const QString& line : lines) {
        // A line break inside a value would move every later value to another line's place.
        QString value = line;
        value.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        bytes += cp932::encode(value);
        bytes += "\r\n";
    }

    // The new text goes to a new file beside the old one, which is replaced only once every byte
    // is on the disk; any failure leaves the old file as it was. A target that is not a regular
    // file is refused before anything is made.
    ReplaceFile file;
    QString reason;
    if (!file.open(path, &reason, links))
        return fail(reason);
    // Unbuffered, so that a short write (a full disk) is seen here rather than lost in a flush;
    // the rest is written again to learn the system's reason.
    QIODevice* out = file.device();
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 put = out->write(bytes.constData() + done, bytes.size() - done);
        if (put <= 0) {
            const QString why = out->errorString();
            file.cancel();
            return fail(why);
        }
        done += put;
    }
    if (!file.commit(&reason))
        return fail(reason);
    return true;
}

bool readTextFile(const QString& path, const QString& what, QString* message,
                  const std::function<void(LineItemReader&)>& read)
{
    const auto fail = [&](const QString& reason) {
        if (message)
            *message = StoreText::tr("Cannot read %1 \"%2\": %3").arg(what, path, reason);
        return false;
    };
    const QFileInfo info(path);
    if (info.isDir())
        return fail(StoreText::tr("Is a directory"));
    // A FIFO would block the read for ever and a device such as /dev/zero never ends.
    if (info.exists() && !info.isFile())
        return fail(StoreText::tr("Not a regular file"));
    // Unbuffered: the reader asks for large chunks itself.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    LineItemReader reader(&file);
    read(reader);
    if (!reader.ok())
        return fail(file.errorString());
    if (message)
        message->clear();
    if (reader.longLines() > 0 && message) {
        *message = StoreText::tr("Line %1 of %2 \"%3\" is too long: only its first %4 bytes were "
                                 "read")
                       .arg(reader.firstLongLine())
                       .arg(what, path)
                       .arg(LineItemReader::MaxLineBytes);
        if (reader.longLines() > 1)
            *message +=
                StoreText::tr(", and the same for %1 more lines").arg(reader.longLines() - 1);
    }
    return true;
}
