/*
 * Carries names between env.dat, the environment table and the run state. Loading and saving go by
 * the table's selected slot, while select_env_slot() goes by env_no, which a load leaves alone and
 * a successful save sets.
 */
#include "store/env_ops.h"

bool load_env_file(RunState& run, EnvTable& table, StoreError* error)
{
    EnvFileContents contents;
    if (!readEnvFile(env_file_name, &contents, error))
        return false;
    // A short env.dat sets the names it holds; the others keep what the table had.
    for (int i = 0; i < 16; ++i) {
        // Name i stands on line i + 2, below the slot line: with 5 lines, i = 3 is taken and i = 4
        // ends the loop.
        if (contents.lines < i + 2)
            break;
        if (i < 8)
            table.item_name[i] = contents.names[i];
        else
            table.data_path[i - 8] = contents.names[i];
    }
    const int s = contents.stored_slot;
    if (s >= 1 && s <= 8) {
        table.selected_slot = s;
        run.item_file = table.item_name[s - 1];
        run.data_file = table.data_path[s - 1];
    }
    return true;
}

bool save_env_file(RunState& run, const EnvTable& table, StoreError* error)
{
    const int slot = table.selected_slot;
    if (!writeEnvFile(env_file_name, slot, table, error))
        return false;
    run.env_no = qint16(slot);
    return true;
}

void select_env_slot(RunState& run, const EnvTable& table)
{
    if (run.env_no < 1 || run.env_no > 8)
        return;
    run.item_file = table.item_name[run.env_no - 1];
    run.data_file = table.data_path[run.env_no - 1];
}
