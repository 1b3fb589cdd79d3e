#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

// The program's own settings (window sizes, options of the newer dialogs): an INI file in the
// working folder, beside env.dat. It is none of the data files: a missing or broken one means the
// defaults, and nothing that reads env.dat, an item entry file or a data file ever needs it.
inline constexpr char SettingsFileName[] = "zorval.ini";

std::unique_ptr<QSettings> openSettings();

// The language of the windows and messages: "en", the design's English, or "ja", Japanese. Kept
// as [ui] language; a missing or unknown value means English.
inline constexpr char EnglishLanguage[] = "en";
inline constexpr char JapaneseLanguage[] = "ja";
QString languageFromValue(const QString& value);
QString savedLanguage(const QSettings& settings);
void saveLanguage(QSettings& settings, const QString& language);

// The language of a run, and a --lang value that names none (empty when there is none).
struct RunLanguage {
    QString language;
    QString unknown;
};
// The language of this run: `--lang ja`, `--lang=ja` or `--lang en` among the command line's
// `arguments` (the program's name first) wins over the saved one for this run only. A value that
// names no language is told in `unknown`, and the saved language is used.
RunLanguage runLanguage(const QStringList& arguments, const QString& saved);
