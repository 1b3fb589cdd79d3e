/*
 * Reads an item entry file for the main window; on failure, whatever the read had put into the
 * entry is thrown away before the placeholder captions go in.
 */
#include "commands/categories.h"

namespace commands {

CategoriesOutcome load_categories(const QString& path)
{
    CategoriesOutcome outcome;
    StoreError report;
    if (readItemFile(path, &outcome.entry, &report)) {
        if (report.kind != StoreError::Kind::None)
            outcome.error = CommandError::of(report); // read, but a line was too long
        return outcome;
    }
    outcome.entry = ItemEntry{};
    outcome.entry.names.fill(blank_category);
    outcome.error = CommandError::of(report);
    return outcome;
}

} // namespace commands
