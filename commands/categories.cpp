#include "commands/categories.h"

namespace commands {

CategoriesOutcome load_categories(const QString& path)
{
    CategoriesOutcome outcome;
    QString report;
    if (readItemFile(path, &outcome.entry, &report)) {
        if (!report.isEmpty())
            outcome.error = CommandError::store(report); // read, but a line was too long
        return outcome;
    }
    outcome.entry = ItemEntry{};
    outcome.entry.names.fill(blank_category);
    outcome.error = CommandError::store(report);
    return outcome;
}

} // namespace commands
