#pragma once

#include "commands/command_error.h"
#include "store/item_file.h"

#include <QString>
#include <optional>

namespace commands {

// A category box's caption until an item entry file is read.
inline const QString blank_category = QStringLiteral("**********");

struct CategoriesOutcome {
    ItemEntry entry;                   // what the main window shows
    std::optional<CommandError> error; // the file could not be read, or a line was too long
};

// load_categories: the group title and the 24 category names of the item entry file `path`. A
// file that cannot be read gives an empty title and "**********" for every caption.
CategoriesOutcome load_categories(const QString& path);

} // namespace commands
