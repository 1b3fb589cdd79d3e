#pragma once

#include "store/store_error.h"

#include <QString>
#include <array>

// The eight environment slots: slot k (1..8) pairs an item entry file with a data file.
struct EnvTable {
    std::array<QString, 8> item_name; // [k - 1] is slot k
    std::array<QString, 8> data_path;
    int selected_slot = 1;

    // "env001.zvl" to "env008.zvl", empty paths, slot 1 selected.
    static EnvTable initial();
};

inline const QString env_file_name = QStringLiteral("env.dat");

// What env.dat holds: line 1 "Current Environment Data File = " and the slot number, then the
// eight item names and the eight data paths.
struct EnvFileContents {
    int stored_slot = 0;           // 1..8, or 0 when line 1 names no valid slot
    int lines = 0;                 // lines present in the file, at most 17 counted
    std::array<QString, 16> names; // names[0..7] item names, names[8..15] data paths
};

// Reads env.dat (or `path`). Missing or unreadable: false with a message, `contents` untouched.
// Read: true, and `message` is empty or warns of a line too long to be read whole.
bool readEnvFile(const QString& path, EnvFileContents* contents, StoreError* error);

// Writes the 17 lines whole, CR LF each: the file on disk is either the old one or the new one.
bool writeEnvFile(const QString& path, int slot, const EnvTable& table, StoreError* error);

// The slot number of line 1: its last character, when it is a digit 1 to 8; otherwise 0.
int storedSlotFromLine(const QString& line);
