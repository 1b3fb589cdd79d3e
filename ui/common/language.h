#pragma once

#include <QString>

// The language the windows speak. English is the program's own text and needs no catalogue;
// Japanese installs the program's catalogue and Qt's own (the standard buttons, the file dialogs,
// a text box's context menu). Windows made after the install speak the new language.

// The folder the program's catalogues are in: share/zorval/translations beside an installed
// program, or translations/ beside the program in the build tree.
QString translationsFolder();

// What installing a language did: `missing` names the program's catalogue when it could not be
// loaded (the run then stays in English), and is empty when the language is installed.
struct LanguageInstalled {
    QString missing;
};
// Installs `language` ("en" or "ja") with the program's catalogue from `folder`. Qt's own
// catalogue is taken from Qt's translations folder where it is installed.
LanguageInstalled installLanguage(const QString& language, const QString& folder);

// The language last installed ("en" until one is).
QString currentLanguage();

// The name of a language as its speakers write it, as the LANGUAGE menu shows it.
QString languageName(const QString& language);

// While it lives, the texts the current thread translates come in `language` ("en" or "ja")
// instead of the run's, the rest of the program and its other threads untouched: the running
// program words its answer to zorval-cli in the language zorval-cli speaks. A language whose
// catalogue cannot be loaded (from the folder installLanguage() was given) speaks English.
class WordingLanguage {
public:
    explicit WordingLanguage(const QString& language);
    ~WordingLanguage();
    WordingLanguage(const WordingLanguage&) = delete;
    WordingLanguage& operator=(const WordingLanguage&) = delete;

private:
    const void* m_previous;
};
