#include "app/opening.h"
#include "ui/main/app_context.h"
#include "ui/main/ui_font.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorval"));
    // Dialogs may stay on screen after main has gone; the program ends only through quit().
    QApplication::setQuitOnLastWindowClosed(false);
    registerFontSubstitutes();

    AppContext app;
    auto* opening = new Opening(app);
    opening->show();
    if (app.ended())
        return 0;
    return QApplication::exec();
}
