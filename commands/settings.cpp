/*
 * Opens the INI settings and works out the language of the windows from the saved value and the
 * command line. Every language value is checked against the two known codes, so what comes out is
 * "en" or "ja".
 */
#include "commands/settings.h"

#include <QDir>

std::unique_ptr<QSettings> openSettings()
{
    // The path is built from the current folder at the time of the call.
    return std::make_unique<QSettings>(
        QDir::current().filePath(QString::fromLatin1(SettingsFileName)), QSettings::IniFormat);
}

namespace {

const QString languageKey = QStringLiteral("ui/language");

bool isLanguage(const QString& value)
{
    return value == QLatin1String(EnglishLanguage) || value == QLatin1String(JapaneseLanguage);
}

} // namespace

QString languageFromValue(const QString& value)
{
    // " JA " becomes "ja"; an empty or unknown value gives "en".
    const QString code = value.trimmed().toLower();
    return isLanguage(code) ? code : QString::fromLatin1(EnglishLanguage);
}

QString savedLanguage(const QSettings& settings)
{
    return languageFromValue(settings.value(languageKey).toString());
}

void saveLanguage(QSettings& settings, const QString& language)
{
    settings.setValue(languageKey, languageFromValue(language));
    settings.sync();
}

RunLanguage runLanguage(const QStringList& arguments, const QString& saved)
{
    RunLanguage run;
    run.language = languageFromValue(saved);
    const QString option = QStringLiteral("--lang");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString value;
        // The value is consumed with its option. A "--lang" at the very end has no value and is
        // skipped.
        if (arguments[i] == option && i + 1 < arguments.size())
            value = arguments[++i];
        else if (arguments[i].startsWith(option + QLatin1Char('=')))
            value = arguments[i].mid(option.size() + 1);
        else
            continue;
        const QString code = value.trimmed().toLower();
        if (isLanguage(code))
            run.language = code;
        else
            run.unknown = value;
    }
    return run;
}
