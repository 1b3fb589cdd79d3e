#pragma once

#include "commands/hand_off.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <functional>

class AppContext;

// The running program's side of the hand-off: a write from zorval-cli made through the same
// commands as the main window's buttons, into the data file this copy holds, and shown in main;
// a zorval: link filled into main's ADDRESS and HP NAME as a dropped link is. A link that comes
// before START waits until main is up.
class HandOffHandler : public QObject {
    Q_OBJECT
public:
    explicit HandOffHandler(AppContext& app, QObject* parent = nullptr);

    // Listens for the working folder `folder`; false, with `why`, when it cannot (another copy
    // listens there, or there is no private runtime folder).
    std::optional<CommandError> listen(const QString& folder);
    QString socketPath() const { return m_server.path(); }

    // A link this copy was started with, or one handed to it: shown now when main is up,
    // otherwise once it is.
    void takeLink(const QString& link);

    QJsonObject handle(const QJsonObject& request);

private:
    QJsonObject add(const QJsonObject& request);
    QJsonObject undo();
    QJsonObject import(const QJsonObject& request);
    void showLink(const QString& link);
    void showPendingLinks();
    // Whether main's boxes hold nothing typed that a shown slot would replace: they are empty, or
    // hold the slot shown as it is stored.
    bool entryUntouched() const;
    void showWritten(int slot, bool untouched, const QString& status);
    // A sentence of the answer, worded in the language of the process that asked (the request's
    // "lang"; without one, the program's own). What the program shows itself stays in its own.
    QString told(const std::function<QString()>& word) const;

    AppContext& m_app;
    handoff::Server m_server;
    QStringList m_pendingLinks;
    bool m_writing = false;
    QString m_askerLanguage; // of the request being handled
};
