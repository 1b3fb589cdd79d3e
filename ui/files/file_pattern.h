#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

// A file list pattern: "*" any run of characters, "?" one character, several patterns separated
// by ";". Matching ignores case, as the design's platform did, and a pattern ending in ".*" also
// matches a name without an extension, so "*.*" lists every file. An empty pattern lists every
// file as well.
class FilePattern {
public:
    explicit FilePattern(const QString& pattern = QStringLiteral("*.*"));
    bool matches(const QString& name) const;

private:
    std::vector<QRegularExpression> m_parts;
};

// Names in the order the lists show them: ignoring case first, then by exact spelling.
bool nameLess(const QString& a, const QString& b);
