#include "ui/common/language.h"

#include "commands/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {

// Qt's catalogue without the network's words: the link check keeps the reason a request failed,
// as Qt's network layer words it, in its results file, and a stored file must be the same in
// every language.
class QtCatalogue : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        static const char* const network[] = {
            "QAbstractSocket", "QDnsLookup",   "QFtp",         "QHostInfo",
            "QHttp",           "QLocalServer", "QLocalSocket", "QNativeSocketEngine",
            "QNetwork",        "QSocks",       "QSslSocket",   "QTcpServer"};
        const QByteArrayView name(context ? context : "");
        for (const char* prefix : network) {
            if (name.startsWith(prefix))
                return {};
        }
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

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
    auto qt = std::make_unique<QtCatalogue>();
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
