#include "store/text_file.h"

#include "store/cp932.h"
#include "store/line_reader.h"
#include "store/replace_file.h"

#include <QFile>
#include <QFileInfo>

namespace {

void report(StoreError* error, StoreError::Kind kind, const QString& path, StoreError::File file,
            const QString& detail = {})
{
    if (!error)
        return;
    *error = StoreError::about(kind, path);
    error->file = file;
    error->detail = detail;
}

} // namespace

bool writeTextFile(const QString& path, const QStringList& lines, StoreError::File which,
                   StoreError* error, Links links)
{
    const auto fail = [&](const StoreError& reason) {
        report(error, StoreError::Kind::TextCannotWrite, path, which, reason.detail);
        if (error) {
            error->why = reason.why;
            error->systemError = reason.systemError;
        }
        return false;
    };
    if (path.isEmpty()) {
        report(error, StoreError::Kind::TextNoFileName, path, which);
        return false;
    }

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
    StoreError reason;
    if (!file.open(path, &reason, links))
        return fail(reason);
    // Unbuffered, so that a short write (a full disk) is seen here rather than lost in a flush;
    // the rest is written again to learn the system's reason.
    QIODevice* out = file.device();
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 put = out->write(bytes.constData() + done, bytes.size() - done);
        if (put <= 0) {
            reason.why = StoreError::Why::Detail;
            reason.detail = out->errorString();
            file.cancel();
            return fail(reason);
        }
        done += put;
    }
    if (!file.commit(&reason))
        return fail(reason);
    return true;
}

bool readTextFile(const QString& path, StoreError::File which, StoreError* error,
                  const std::function<void(LineItemReader&)>& read)
{
    const auto fail = [&](const QString& reason) {
        report(error, StoreError::Kind::TextCannotRead, path, which, reason);
        return false;
    };
    const QFileInfo info(path);
    if (info.isDir()) {
        report(error, StoreError::Kind::TextReadDirectory, path, which);
        return false;
    }
    // A FIFO would block the read for ever and a device such as /dev/zero never ends.
    if (info.exists() && !info.isFile()) {
        report(error, StoreError::Kind::TextReadNotRegular, path, which);
        return false;
    }
    // Unbuffered: the reader asks for large chunks itself.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    LineItemReader reader(&file);
    read(reader);
    if (!reader.ok())
        return fail(file.errorString());
    report(error, StoreError::Kind::None, path, which);
    if (reader.longLines() > 0 && error) {
        error->kind = StoreError::Kind::TextLongLines;
        error->slot = reader.firstLongLine();
        error->count = reader.longLines();
    }
    return true;
}
