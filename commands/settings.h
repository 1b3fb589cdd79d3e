#pragma once

#include <QSettings>
#include <QString>
#include <memory>

// The program's own settings (window sizes, options of the newer dialogs): an INI file in the
// working folder, beside env.dat. It is none of the data files: a missing or broken one means the
// defaults, and nothing that reads env.dat, an item entry file or a data file ever needs it.
inline constexpr char SettingsFileName[] = "zorval.ini";

std::unique_ptr<QSettings> openSettings();
