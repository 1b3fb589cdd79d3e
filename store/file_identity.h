#pragma once

#include <QString>
#include <optional>

// Which file a path names: its device and inode, so two spellings of one file compare equal. The
// one "same file?" test of the program (the data file's write check, SET DATA, file deletion).
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

enum class Links {
    Follow, // the file a symbolic link points to
    Own,    // the directory entry itself (what an unlink removes)
};

// Nothing when the path names no file (or cannot be examined). Asks the system for the inode
// only: after a write's fdatasync a full stat waits on the file system.
std::optional<FileIdentity> fileIdentity(const QString& path, Links links = Links::Follow);
