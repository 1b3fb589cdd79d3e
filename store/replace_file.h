#pragma once

#include "store/file_identity.h"
#include "store/store_error.h"

#include <QFile>
#include <QString>

// A file written whole and put in place of the old one only once every byte is on the disk: the
// bytes go to a new file beside the target, which is flushed, renamed over the target and then
// made lasting by a flush of the folder, so that neither a failure nor a power cut can leave a
// half-written file or bring the old one back after the new one was reported written.
//
// The target is the file a symbolic link leads to (the link is kept). A target that exists and is
// not a regular file, after following links, is refused before anything is created: a device,
// a FIFO or a socket is never replaced by a file, nor is a folder. A new file gets the usual
// permissions (0666 less the umask), a replaced one keeps its own.
class ReplaceFile {
public:
    ReplaceFile() = default;
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // Creates the new file beside the target of `path`. False when the target is refused or the
    // new file cannot be made; then `reason` holds why in its `why`, `systemError` and `detail`.
    // With Links::Own a symbolic link named `path` is refused (at open() and again at commit())
    // instead of followed.
    bool open(const QString& path, StoreError* reason, Links links = Links::Follow);
    // Where the bytes go: unbuffered, so a short write (a full disk) shows at once.
    QIODevice* device() { return &m_file; }
    // Flushes the new file, renames it over the target and flushes the folder. On failure the new
    // file is removed and the target is as it was, and `reason` holds why as open() tells it.
    bool commit(StoreError* reason);
    // Removes the new file; the target is untouched. Also done by the destructor before commit.
    void cancel();

private:
    Links m_links = Links::Follow;
    QFile m_file;
    int m_fd = -1;
    QByteArray m_target; // native path of the file replaced
    QByteArray m_temp;   // native path of the new file while it is written
};
