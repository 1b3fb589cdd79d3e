#pragma once

class AppContext;

// The commands of the main window that walk and change the data file. Button and menu item of one
// command run the same function. A command that cannot read or write the data file changes
// nothing and tells why; rec_count and dsp_no move only after a write that succeeded.
namespace records {
void view_next(AppContext& app);
void view_back(AppContext& app);
void append(AppContext& app);
void update(AppContext& app);
// RECORD DELETE / DELETE: del_form in record mode, modeless; nothing is written yet.
void delete_request(AppContext& app);
// del_form's OK in record mode.
void delete_confirm(AppContext& app);
// RECORD UNDO / RECORD REDO: the slot written back is shown, as VIEW NEXT shows one; with nothing
// to undo or redo, a beep.
void record_undo(AppContext& app);
void record_redo(AppContext& app);
// RESTORE of deleted slot n; true when it was written (and is shown).
bool restore(AppContext& app, int n);
} // namespace records
