#pragma once

#include <QString>
#include <QStringList>

// What a window tells the user besides its own controls: the system beep, a warning box, the
// notice dialog Message. The composition provides it; window tests can count what was told.
class Feedback {
public:
    virtual ~Feedback() = default;

    // The system beep; the program's only signal at either end of the list.
    virtual void beep() = 0;
    // A failure of the file system, told in a modeless warning box that names the file and the
    // reason.
    virtual void warn(const QString& text) = 0;
    // The notice dialog Message with `text`.
    virtual void show_notice(const QString& text) = 0;

    void warnAll(const QStringList& texts)
    {
        for (const QString& text : texts)
            warn(text);
    }
};
