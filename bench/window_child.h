#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QString>
#include <array>

namespace bench {

// The process of its own in which a benchmark drives the program's windows: the offscreen
// platform, an application named `name`, the working folder `folder`.
class WindowChild {
public:
    WindowChild(const char* name, const QString& folder)
        : m_offscreen(qputenv("QT_QPA_PLATFORM", "offscreen")),
          m_name(name), m_argv{m_name.data(), nullptr}, m_app(m_argc, m_argv.data())
    {
        QDir::setCurrent(folder);
    }

private:
    bool m_offscreen; // set before the application starts
    QByteArray m_name;
    int m_argc = 1;
    std::array<char*, 2> m_argv;
    QApplication m_app;
};

} // namespace bench
