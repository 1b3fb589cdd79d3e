#pragma once

class AppContext;

// The commands of the main window that walk and change the data file. Button and menu item of one
// command run the same function. A command that cannot read or write the data file changes
// nothing and tells why; rec_count and dsp_no move only after a write that succeeded.
namespace records {
void view_next(AppContext& app);
void view_back(AppContext& app);
// Shows slot n as VIEW NEXT shows the slot it finds: show_record, dsp_no := n, refresh_caption.
// A deleted slot shows the same way, its boxes unchecked. False, told, when it cannot be read.
bool show_slot(AppContext& app, int n);
void append(AppContext& app);
void update(AppContext& app);
// RECORD DELETE / DELETE: del_form in record mode, modeless; nothing is written yet.
void delete_request(AppContext& app);
// del_form's OK in record mode.
void delete_confirm(AppContext& app);
} // namespace records
