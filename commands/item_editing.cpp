/*
 * Loads and saves the names of the item entry file that the selected environment points to. Both
 * commands select the slot first and record in run.shownCategoriesFile which file the shown names
 * belong to, which the save checks before it overwrites anything.
 */
#include "commands/item_editing.h"

#include "store/env_ops.h"

namespace commands {

ItemEditorOutcome load_item_editor(RunState& run, const EnvTable& table)
{
    select_env_slot(run, table);
    ItemEditorOutcome outcome;
    StoreError report;
    if (!readItemFile(run.item_file, &outcome.entry, &report))
        outcome.entry = ItemEntry{};
    if (report.kind != StoreError::Kind::None)
        outcome.error = CommandError::of(report); // not read, or a line was too long
    run.shownCategoriesFile = run.item_file;
    return outcome;
}

std::optional<CommandError> save_item_file(RunState& run, const EnvTable& table,
                                           const ItemEntry& shown)
{
    select_env_slot(run, table);
    // The comparison applies only while env_no is 0; with another value the names go to whatever
    // file is current.
    if (run.env_no == 0 && run.item_file != run.shownCategoriesFile) {
        CommandError error;
        error.kind = CommandError::Kind::NamesFromAnotherFile;
        error.path = run.item_file;
        error.detail = run.shownCategoriesFile;
        return error;
    }
    StoreError report;
    if (!writeItemFile(run.item_file, shown, &report))
        return CommandError::of(report);
    run.shownCategoriesFile = run.item_file;
    return std::nullopt;
}

} // namespace commands
