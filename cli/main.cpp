#include "cli/cli.h"

#include <QCoreApplication>
#include <csignal>

int main(int argc, char** argv)
{
    // Past a file size limit a write must fail with EFBIG and be rolled back, not kill the
    // process halfway through a slot.
    std::signal(SIGXFSZ, SIG_IGN);
    // A reader that goes away (zorval-cli find ... | head) ends the output, not the process in
    // the middle of a write.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zorval-cli"));
    return cli::run(QCoreApplication::arguments());
}
