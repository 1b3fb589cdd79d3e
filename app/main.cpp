#include "app/opening.h"
#include "ui/main/app_context.h"
#include "ui/main/ui_font.h"

#include <QApplication>
#include <csignal>

int main(int argc, char** argv)
{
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
