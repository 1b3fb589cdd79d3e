#include "commands/settings.h"

#include <QDir>

std::unique_ptr<QSettings> openSettings()
{
    return std::make_unique<QSettings>(
        QDir::current().filePath(QString::fromLatin1(SettingsFileName)), QSettings::IniFormat);
}
