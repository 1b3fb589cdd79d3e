#pragma once

#include "store/env_file.h"
#include "store/run_state.h"

// The environment operations over the run state and the table as the environment dialog holds it.
// They never show anything: a failure comes back as false and a message for the window to tell.

// Reads env.dat into all 16 names of `table`; when line 1 names slot s (1..8), s becomes the
// selected slot and item_file/data_file take slot s's names. env_no is never touched. A missing
// env.dat leaves everything as it is and returns false with a message. Read: true, and `message`
// is empty or warns of a line too long to be read whole.
bool load_env_file(RunState& run, EnvTable& table, StoreError* error);

// env_no := the selected slot and env.dat written anew with it and the 16 names; when the write
// fails, env.dat and env_no stay as they were.
bool save_env_file(RunState& run, const EnvTable& table, StoreError* error);

// When env_no is 1..8: item_file/data_file := slot env_no's names as the table holds them now.
void select_env_slot(RunState& run, const EnvTable& table);
