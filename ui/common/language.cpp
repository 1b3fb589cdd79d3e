#include "ui/common/language.h"

#include "commands/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <map>
#include <memory>
#include <mutex>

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
QString installedFolder;

// The catalogues of a language a thread words its texts in for a while (WordingLanguage).
struct Catalogues {
    std::unique_ptr<QTranslator> own; // none: English, the program's own texts
    std::unique_ptr<QtCatalogue> qt;
};
thread_local const Catalogues* wording = nullptr;

// Consulted before the run's catalogues: silent unless the thread words in another language,
// then the only one that answers (English answers with the text itself).
class WordingSwitch : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        const Catalogues* chosen = wording;
        if (!chosen)
            return {};
        QString text;
        if (chosen->own)
            text = chosen->own->translate(context, sourceText, disambiguation, n);
        if (text.isEmpty() && chosen->qt)
            text = chosen->qt->translate(context, sourceText, disambiguation, n);
        return text.isEmpty() ? QString::fromUtf8(sourceText) : text;
    }
    bool isEmpty() const override { return false; }
};
std::unique_ptr<WordingSwitch> wordingSwitch;

// Installed last, so that it is asked first.
void installSwitch()
{
    if (wordingSwitch)
        QCoreApplication::removeTranslator(wordingSwitch.get());
    else
        wordingSwitch = std::make_unique<WordingSwitch>();
    QCoreApplication::installTranslator(wordingSwitch.get());
}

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

LanguageInstalled installLanguage(const QString& language, const QString& folder)
{
    LanguageInstalled done;
    removeCatalogues();
    installed = QString::fromLatin1(EnglishLanguage);
    installedFolder = folder;
    const QString code = languageFromValue(language);
    if (code == QLatin1String(EnglishLanguage)) {
        installSwitch();
        return done;
    }
    const QString file = QStringLiteral("zorval_%1.qm").arg(code);
    auto own = std::make_unique<QTranslator>();
    if (!own->load(file, folder)) {
        done.missing = QDir(folder).filePath(file);
        installSwitch();
        return done;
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
    installSwitch();
    installed = code;
    return done;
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

WordingLanguage::WordingLanguage(const QString& language) : m_previous(wording)
{
    // Loaded once a language, by the thread that words in it first, and kept for the run.
    static std::mutex guard;
    static std::map<QString, std::unique_ptr<Catalogues>> loaded;
    const QString code = languageFromValue(language);
    const std::lock_guard<std::mutex> lock(guard);
    std::unique_ptr<Catalogues>& catalogues = loaded[code];
    if (!catalogues) {
        catalogues = std::make_unique<Catalogues>();
        if (code != QLatin1String(EnglishLanguage)) {
            auto own = std::make_unique<QTranslator>();
            if (own->load(QStringLiteral("zorval_%1.qm").arg(code), installedFolder)) {
                catalogues->own = std::move(own);
                auto qt = std::make_unique<QtCatalogue>();
                if (qt->load(QStringLiteral("qtbase_%1").arg(code),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                    catalogues->qt = std::move(qt);
            }
        }
    }
    wording = catalogues.get();
}

WordingLanguage::~WordingLanguage()
{
    wording = static_cast<const Catalogues*>(m_previous);
}
