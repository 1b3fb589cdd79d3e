#include "app/app_context.h"
#include "app/hand_off_handler.h"
#include "app/opening.h"
#include "commands/hand_off.h"
#include "commands/messages.h"
#include "commands/settings.h"
#include "commands/zorval_link.h"
#include "ui/common/language.h"
#include "ui/main/ui_font.h"

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // --help and --version answer on the terminal and end: no display is needed for them.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(messages::commandLineHelp(QString::fromLocal8Bit(argv[0])).toLocal8Bit(),
                       stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(messages::versionLine().toLocal8Bit(), stdout);
            return 0;
        }
    }
    // Past a file size limit (ulimit -f) a write must fail with EFBIG, to be rolled back and told,
    // rather than kill the program halfway through a slot.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorval"));
    // Dialogs may stay on screen after main has gone; the program ends only through quit().
    QApplication::setQuitOnLastWindowClosed(false);
    setUpUiLook();

    // The language saved with TOOLS LANGUAGE, or the one --lang names for this run.
    const RunLanguage run =
        runLanguage(QCoreApplication::arguments(), savedLanguage(*openSettings()));
    if (!run.unknown.isEmpty())
        std::fprintf(stderr, "zorval: --lang %s names no language of the program (en, ja)\n",
                     qPrintable(run.unknown));
    const LanguageInstalled installed = installLanguage(run.language, translationsFolder());
    if (!installed.missing.isEmpty())
        std::fprintf(stderr, "zorval: cannot load %s; the program speaks English\n",
                     qPrintable(installed.missing));

    // Started with a zorval: link (by the browser, through the desktop): the copy already running
    // in this folder shows it; with none, this copy shows it once main is up.
    QString link;
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        if (zorval_link::isLink(argument))
            link = argument;
    }
    if (!link.isEmpty()) {
        QJsonObject request;
        request.insert(QStringLiteral("op"), QStringLiteral("link"));
        request.insert(QStringLiteral("link"), link);
        const handoff::Sent sent = handoff::send(QDir::currentPath(), request, 5000);
        if (sent.result == handoff::SendResult::Answered)
            return sent.answer.value(QStringLiteral("status")).toInt();
        if (sent.result != handoff::SendResult::NoProgram)
            std::fprintf(stderr, "zorval: the link could not be handed to the running copy (%s)\n",
                         qPrintable(messages::text(*sent.error)));
    }

    AppContext app;
    // Writes from zorval-cli and links from the browser, while this copy runs.
    HandOffHandler handOff(app);
    if (const std::optional<CommandError> unheard = handOff.listen(QDir::currentPath()))
        std::fprintf(stderr, "zorval: %s; zorval-cli and zorval: links cannot reach this copy\n",
                     qPrintable(messages::text(*unheard)));
    if (!link.isEmpty())
        handOff.takeLink(link);
    auto* opening = new Opening(app);
    opening->show();
    if (app.ended())
        return 0;
    return QApplication::exec();
}
