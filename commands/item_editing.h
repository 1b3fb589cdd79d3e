#pragma once

#include "commands/command_error.h"
#include "store/env_file.h"
#include "store/item_file.h"
#include "store/run_state.h"

#include <optional>

// The category editor's commands: its loading (ITEM CHANGE, DATA RELOAD) and DATA SAVE.
namespace commands {

struct ItemEditorOutcome {
    ItemEntry entry; // what the editor's 25 boxes take (empty names when the file is unreadable)
    std::optional<CommandError> error; // the file could not be read, or a line was too long
};

// load_item_editor: select_env_slot with the table as the environment dialog holds it, then the
// current item entry file read. A file that cannot be read comes up as empty names, which DATA
// SAVE can then write as the environment's new item entry file. The main window then shows
// these names (shownCategoriesFile := item_file).
ItemEditorOutcome load_item_editor(RunState& run, const EnvTable& table);

// DATA SAVE: select_env_slot, then `shown` (the names the main window shows) written into the
// current item entry file. Before any SET DATA, RELOAD DATA can point item_file at another
// environment while the main window still shows this one's names: they are then refused.
std::optional<CommandError> save_item_file(RunState& run, const EnvTable& table,
                                           const ItemEntry& shown);

} // namespace commands
