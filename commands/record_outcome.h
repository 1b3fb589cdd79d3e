#pragma once

#include "commands/command_error.h"
#include "store/site_record.h"

#include <QString>
#include <array>
#include <optional>

// What the user has entered in the main window: the 24 category boxes and the three texts.
struct EntryFields {
    std::array<bool, 24> checked{}; // [k - 1] is box k
    QString address;
    QString hp_name;
    QString comment;
};

// What a record command did, for the main window to present in this order: a warning (and then
// nothing else happened), the beep, the record shown, the caption rebuilt, the entry cleared, the
// delete question closed. The run state has already moved.
struct RecordOutcome {
    std::optional<CommandError> error;
    bool beep = false;
    std::optional<SiteRecord> shown; // show_record with it
    bool refreshCaption = false;
    bool emptyTexts = false; // Text1..Text3 emptied before clear_entry (the record deletion)
    bool clearEntry = false;
    bool closeDeleteQuestion = false; // del_form hidden, whatever its mode
    int written = 0;                  // the slot written, 0 for none
    bool manyWritten = false;         // slots written as a whole (an import undone or redone)
    QString status;                   // what main's status line says afterwards; empty: nothing

    static RecordOutcome failed(const CommandError& e)
    {
        RecordOutcome outcome;
        outcome.error = e;
        return outcome;
    }
};
