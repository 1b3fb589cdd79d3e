#pragma once

#include "store/data_file.h"
#include "store/safety_net.h"
#include "store/site_record.h"

#include <QString>
#include <QStringList>

// The state every window shares, one instance for the whole run.
struct RunState {
    int rec_count = 0; // slots in the open data file, deleted slots included
    int dsp_no = 0;    // slot shown in the main window, 0 for none
    qint16 env_no = 0; // slot chosen by SET DATA, 0 until then
    QString item_file; // current item entry file
    QString data_file; // current data file
    DataFile data_handle;
    SafetyNet safety; // the journal and the daily backup of data_handle
    QString edit_flags = blank_flags;
    // Not of the design: the item entry file whose names the main window shows, so that DATA SAVE
    // never writes one environment's names into another's file.
    QString shownCategoriesFile;
    // Warnings of writes and of the safety net's opening that had nobody to tell them, as the
    // command layer worded them, until a window takes them.
    QStringList untold;
};
