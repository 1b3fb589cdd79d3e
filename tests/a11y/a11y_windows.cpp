// Opens every window of the program at once (MERGE among them) over a small working folder, on the
// desktop's real display, for the accessibility walk: prints READY once they are up and ends when
// its standard input closes.

#include "gui_fixture.h"
#include "ui/environment/envcont.h"
#include "ui/files/file_entry.h"
#include "ui/find/find_window.h"
#include "ui/links/link_check_window.h"
#include "ui/main/backup_progress.h"

#include <QApplication>
#include <QCheckBox>
#include <QSocketNotifier>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

using namespace fixture;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    WorkFolder folder;
    QStringList names{QStringLiteral("My Sites")};
    for (int k = 1; k <= 24; ++k)
        names << (k == 3 ? QStringLiteral("A category name far too long for its box")
                         : QStringLiteral("cat%1").arg(k));
    folder.write(QStringLiteral("env.dat"), envDat(1, {}, {QStringLiteral("sites.dat")}));
    folder.write(QStringLiteral("env001.zvl"), lines(names));
    folder.write(QStringLiteral("sites.dat"), patternFile("LDL"));
    // Conflict copies of the data file and of the category file: MERGE opens by itself at START,
    // with a conflict and a line to choose.
    folder.write(QStringLiteral("sites.sync-conflict-20261220-203000-ABCDEF7.dat"),
                 patternFile("LLL"));
    names[2] = QStringLiteral("Another name");
    folder.write(QStringLiteral("env001.sync-conflict-20261220-203000-ABCDEF7.zvl"), lines(names));

    Program program;
    // A second splash, left up beside the one START closes.
    QPointer<Opening> splash = new Opening(program.app);
    splash->show();
    if (!program.start())
        return 1;
    auto trigger = [&program](const char* action) { program.action(action)->trigger(); };
    trigger("niew_n");
    trigger("file_delete"); // del_form
    trigger("initenv");
    trigger("item_change");
    trigger("file_open");
    program.app.fileentry()->showModeless();
    trigger("bookmark");
    trigger("file_import");
    trigger("view_find");
    FindWindow* find = program.app.findIfCreated();
    find->findChild<QCheckBox*>(QStringLiteral("find_deleted"))->setChecked(true);
    program.app.linkcheck()->show();
    program.app.show_notice(QStringLiteral("              No Filename"));
    auto* backup = new BackupProgress(program.main);
    backup->setWindowModality(Qt::NonModal);
    backup->show();

    // READY once FIND lists the deleted slot too.
    auto* ready = new QTimer(&application);
    QObject::connect(ready, &QTimer::timeout, [&] {
        if (find->searchPending() || find->table()->model()->rowCount() != 3)
            return;
        ready->stop();
        std::puts("READY");
        std::fflush(stdout);
    });
    ready->start(50);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        // exit(), not quit(): quit() closes the windows first, and the splash's close is CANCEL.
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QCoreApplication::exit(0);
    });
    const int status = application.exec();
    delete splash;
    return status;
}
