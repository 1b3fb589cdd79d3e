#pragma once

#include "store/store_error.h"

#include <QString>
#include <array>

// An item entry file: the group title, then the names of categories 1 to 24, one line each.
struct ItemEntry {
    QString title;
    std::array<QString, 24> names; // [k - 1] is category k
};

// Missing or unreadable: false with a message. Fewer than 25 lines: absent values are empty.
// Read: true, and `message` is empty or warns of a line too long to be read whole.
bool readItemFile(const QString& path, ItemEntry* entry, StoreError* error);
// Writes the 25 lines whole, CR LF each: the file on disk is either the old one or the new one.
bool writeItemFile(const QString& path, const ItemEntry& entry, StoreError* error);
// The first line only.
bool readGroupTitle(const QString& path, QString* title, StoreError* error);
