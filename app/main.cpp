#include "app/opening.h"
#include "commands/messages.h"
#include "ui/main/app_context.h"
#include "ui/main/ui_font.h"

#include <QApplication>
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

    AppContext app;
    auto* opening = new Opening(app);
    opening->show();
    if (app.ended())
        return 0;
    return QApplication::exec();
}
