#include "ui/common/language.h"

#include "commands/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {

std::unique_ptr<QTranslator> ownCatalogue;
std::unique_ptr<QTranslator> qtCatalogue;
QString installed = QString::fromLatin1(EnglishLanguage);

void removeCatalogues()
{
    if (ownCatalogue)
        QCoreApplication::removeTranslator(ownCatalogue.get());
    if (qtCatalogue)
        QCoreApplication::removeTranslator(qtCatalogue.get());
    ownCatalogue.reset();
    qtCatalogue.reset();
}

} // namespace

QString translationsFolder()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    const QString shared = bin.filePath(QStringLiteral("../share/zorval/translations"));
    if (QFileInfo(shared).isDir())
        return QDir::cleanPath(shared);
    return bin.filePath(QStringLiteral("translations"));
}

bool installLanguage(const QString& language, const QString& folder, QString* missing)
{
    removeCatalogues();
    installed = QString::fromLatin1(EnglishLanguage);
    const QString code = languageFromValue(language);
    if (code == QLatin1String(EnglishLanguage))
        return true;
    const QString file = QStringLiteral("zorval_%1.qm").arg(code);
    auto own = std::make_unique<QTranslator>();
    if (!own->load(file, folder)) {
        if (missing)
            *missing = QDir(folder).filePath(file);
        return false;
    }
    QCoreApplication::installTranslator(own.get());
    ownCatalogue = std::move(own);
    // Without Qt's catalogue the standard buttons stay English; the program's texts still change.
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(QStringLiteral("qtbase_%1").arg(code),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        qtCatalogue = std::move(qt);
    }
    installed = code;
    return true;
}

QString currentLanguage()
{
    return installed;
}

QString languageName(const QString& language)
{
    return languageFromValue(language) == QLatin1String(JapaneseLanguage)
               ? QStringLiteral("日本語")
               : QStringLiteral("English");
}
