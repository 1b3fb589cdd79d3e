/*
 * Runs the start-up steps in a fixed order and gathers what they report into one outcome; a
 * warning from one step does not stop the next.
 */
#include "commands/start_up.h"

#include "commands/data_file_open.h"
#include "commands/environment_table.h"

#include <QFileInfo>

namespace commands {

StartUpOutcome load_sequence(RunState& run, EnvTable& table)
{
    StartUpOutcome outcome;
    outcome.noProgramFiles = !QFileInfo::exists(QStringLiteral("env.dat"));
    // Stops at the first file found. The number is padded to three digits: k = 1 looks for
    // env001.zvl.
    for (int k = 1; k <= 8 && outcome.noProgramFiles; ++k)
        outcome.noProgramFiles =
            !QFileInfo::exists(QStringLiteral("env%1.zvl").arg(k, 3, 10, QLatin1Char('0')));
    // 1. load_env_file; a missing env.dat is not told.
    const ReloadOutcome env = reload_data(run, table);
    if (env.read)
        outcome.envWarning = env.warning;
    // 2. load_categories; 3. open_data_file; 4. edit_flags.
    outcome.categories = load_categories(run.item_file);
    run.shownCategoriesFile = run.item_file;
    outcome.openWarning = open_data_file(run);
    run.edit_flags = blank_flags;
    return outcome;
}

} // namespace commands
