/*
 * Turns the environment table into captions for its eight slots and refreshes it from env.dat,
 * handing any store report back to the caller as a warning.
 */
#include "commands/environment_table.h"

#include "commands/messages.h"
#include "store/env_ops.h"
#include "store/item_file.h"

namespace commands {

QString placeholder_caption(int k)
{
    return Messages::tr("ENV%1 FILE").arg(k, 3, 10, QLatin1Char('0'));
}

std::array<QString, 8> option_captions(const EnvTable& table)
{
    std::array<QString, 8> captions;
    for (int k = 1; k <= 8; ++k) {
        QString title;
        if (!readGroupTitle(table.item_name[size_t(k - 1)], &title, nullptr))
            title = placeholder_caption(k);
        captions[size_t(k - 1)] = title;
    }
    return captions;
}

ReloadOutcome reload_data(RunState& run, EnvTable& table)
{
    ReloadOutcome outcome;
    StoreError report;
    outcome.read = load_env_file(run, table, &report);
    // Tested apart from `read`, because a successful read can still carry a report, such as a line
    // that was too long.
    if (report.kind != StoreError::Kind::None)
        outcome.warning = CommandError::of(report);
    return outcome;
}

} // namespace commands
