/*
 * Runs one command of the command-line tool: it reads the arguments, opens a session on a working
 * folder, carries out the command and turns the outcome into an exit status. Arguments are checked
 * against a table before any folder or file is touched, and the session then settles the folder,
 * language, output format, environment and category names in that order. Reading commands go to
 * the data file directly or through the session's list, while writing commands open it through
 * that list first. When a running program already holds the file, add, undo and import are handed
 * to it as a JSON request, whereas merge and check-links are refused. Results go out through
 * writeOutput or a writer object and messages through writeError, and helpers that print a problem
 * also return its status, so a failing step ends with a single return.
 */
#include "cli/cli.h"

#include "cli/cli_output.h"
#include "commands/append_record.h"
#include "commands/bookmark_export.h"
#include "commands/bookmark_import.h"
#include "commands/categories.h"
#include "commands/data_file_open.h"
#include "commands/duplicates.h"
#include "commands/find_search.h"
#include "commands/hand_off.h"
#include "commands/link_run.h"
#include "commands/merge.h"
#include "commands/messages.h"
#include "commands/settings.h"
#include "commands/site_list.h"
#include "commands/storability.h"
#include "commands/undo.h"
#include "store/env_ops.h"
#include "ui/common/language.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace cli {

namespace {

constexpr char Name[] = "zorval-cli";

// How long a write handed to the running program may take: its first write of a day copies the
// whole data file into the day's backup first.
constexpr int HandOffTimeoutMs = 10 * 60 * 1000;

// Translated anew on each call, so the text follows the language in force at that moment. run()
// parses before openSession() installs a language, so a usage error found while parsing is worded
// earlier than that choice.
QString usageText()
{
    return CliText::tr(
        "Usage: zorval-cli [--dir DIR] [--env K] COMMAND ...\n"
        "  find QUERY [--field address|name|comment]... [--category NAME[=yes|no]]...\n"
        "       [--deleted] [--no-kana] [--format tsv|json]\n"
        "  show SLOT [--deleted] [--format tsv|json]\n"
        "  duplicates [--format tsv|json]\n"
        "  export FILE [--utf8] [--grouped] [--skip-deleted]\n"
        "  import FILE [--dry-run]\n"
        "  add URL [--name TEXT] [--comment TEXT] [--category NAME]...\n"
        "  undo\n"
        "  merge FILE [--keep-both]\n"
        "  check-links [--only-unchecked] [--yes] [--format tsv|json]\n"
        "Exit status: 0 done, 1 nothing found, 2 usage, 3 a file problem.\n");
}

// Puts the program's name before the text, so a message can be told apart in a script's mixed
// output.
void tell(const QString& text)
{
    writeError(QString::fromLatin1(Name) + QStringLiteral(": ") + text + QLatin1Char('\n'));
}

// Prints the reason first and the whole usage text after it. It returns the status so that callers
// can write `return usage(...)`.
int usage(const QString& text)
{
    tell(text);
    writeError(usageText());
    return Usage;
}

int fileProblem(const QString& text)
{
    tell(text);
    return FileProblem;
}

// Done when the output was written whole, else a file problem saying why.
int printed(const std::optional<OutputFailure>& failed)
{
    // A writer's finish() gives no value when all went well, so an empty optional stands for
    // success here.
    return failed ? fileProblem(text(*failed)) : Done;
}

// The command line: the command, its words and its options, each option as often as given.
struct Line {
    QString command;
    QStringList words;
    // A multi-hash, because --field and --category may be repeated; the options that may not are
    // counted at the end of parse().
    QMultiHash<QString, QString> values;
    // A set, so giving a flag twice is the same as giving it once.
    QSet<QString> flags;

    // Gives an empty string both for an option left out and for one given an empty value; ask
    // has() where the two must differ.
    QString value(const QString& name) const { return values.value(name); }
    // The order matters to callers: in find() a later condition on the same category replaces an
    // earlier one.
    QStringList all(const QString& name) const
    {
        QStringList list = values.values(name);
        std::reverse(list.begin(), list.end()); // QMultiHash gives the last given first
        return list;
    }
    // Covers both kinds of option, so callers need not know whether a name takes a value.
    bool has(const QString& name) const { return flags.contains(name) || values.contains(name); }
};

// One command's form. An option in neither list is refused for that command, unless it is a global
// one, --help or --version.
struct Grammar {
    const char* command;
    int words; // how many words the command takes
    QStringList valueOptions;
    QStringList flagOptions;
};

const QList<Grammar>& grammar()
{
    // Built once and kept for the life of the process, since parse() holds a pointer to one of its
    // rows. A command added here also needs its branch in run().
    static const QList<Grammar> table = {
        {"find",
         1,
         {QStringLiteral("--field"), QStringLiteral("--category"), QStringLiteral("--format")},
         {QStringLiteral("--deleted"), QStringLiteral("--no-kana")}},
        {"show", 1, {QStringLiteral("--format")}, {QStringLiteral("--deleted")}},
        {"duplicates", 0, {QStringLiteral("--format")}, {}},
        {"export",
         1,
         {},
         {QStringLiteral("--utf8"), QStringLiteral("--grouped"), QStringLiteral("--skip-deleted")}},
        {"import", 1, {}, {QStringLiteral("--dry-run")}},
        {"add",
         1,
         {QStringLiteral("--name"), QStringLiteral("--comment"), QStringLiteral("--category")},
         {}},
        {"undo", 0, {}, {}},
        {"merge", 1, {}, {QStringLiteral("--keep-both")}},
        {"check-links",
         0,
         {QStringLiteral("--format")},
         {QStringLiteral("--only-unchecked"), QStringLiteral("--yes")}},
    };
    return table;
}

// The command line read, or the usage error that says why it is not one of the grammar's.
struct Parsed {
    // Only partly filled when `error` is set, so the error has to be looked at first.
    Line line;
    std::optional<QString> error;
};

// Reads the arguments after the program's name. The global options (--dir, --env, --lang) may
// stand anywhere.
Parsed parse(const QStringList& arguments)
{
    // One pass from left to right: the first plain word names the command and picks its row in the
    // table, and what follows is judged by that row. Checks that need the whole line, such as the
    // number of words, come after the loop.
    Parsed parsed;
    Line& line = parsed.line;
    // Records the error and returns a copy of the result, so each refusal in the loop is a single
    // return.
    const auto refused = [&parsed](const QString& error) {
        parsed.error = error;
        return parsed;
    };
    const QStringList global = {QStringLiteral("--dir"), QStringLiteral("--env"),
                                QStringLiteral("--lang")};
    // Null until the command's word has been read. A command's own option placed before it is
    // therefore refused: `--format json find x` stops at --format, while `find x --format json` is
    // accepted.
    const Grammar* form = nullptr;
    bool optionsEnd = false;
    // Starts at 1 because entry 0 is the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Only the first "--" ends the options; a later one is an ordinary word. After it, `add --
        // --odd` takes "--odd" as the address.
        if (!optionsEnd && argument == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        // An argument with a single dash, such as "-x", counts as a word, because options here
        // begin with two.
        if (optionsEnd || !argument.startsWith(QLatin1String("--")) ||
            argument == QLatin1String("-")) {
            if (!form) {
                // The comparison is exact, so "Find" is no command. The pointer stays good after
                // the loop because the rows live in the static table.
                for (const Grammar& g : grammar()) {
                    if (argument == QLatin1String(g.command))
                        form = &g;
                }
                if (!form)
                    return refused(CliText::tr("%1 is no command").arg(argument));
                line.command = argument;
            } else {
                // Surplus words are collected without complaint here; their number is compared
                // with the table once the line is complete.
                line.words << argument;
            }
            continue;
        }
        // Splits at the first "=", so the value may hold more of them: `--category=Work=no` gives
        // the option --category and the value "Work=no", which find() splits again.
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? argument : argument.left(equals);
        const bool takesValue =
            global.contains(name) || (form && form->valueOptions.contains(name));
        if (takesValue) {
            QString value;
            if (equals >= 0) {
                value = argument.mid(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // Takes the next argument whatever it looks like, so `--name --deleted` sets the
                // name to "--deleted". Moving the index on keeps that argument from being read
                // again as an option.
                value = arguments[++i];
            } else
                return refused(CliText::tr("%1 needs a value").arg(name));
            // Adds beside earlier values instead of replacing them, which is what lets repeats be
            // kept or counted later.
            line.values.insert(name, value);
        } else if (form && form->flagOptions.contains(name) && equals < 0) {
            // A flag with a value attached, such as `--deleted=yes`, does not get here and is
            // refused below.
            line.flags.insert(name);
        } else if ((name == QLatin1String("--help") || name == QLatin1String("--version")) &&
                   equals < 0) {
            line.flags.insert(name);
        } else
            return refused(CliText::tr("%1 is no option of %2")
                               .arg(name, form ? line.command : QString::fromLatin1(Name)));
    }
    // Returns before the checks on the command and its words, so `--help` works alone or after an
    // incomplete command. An unknown option elsewhere on the line has already been refused by
    // then.
    if (line.flags.contains(QStringLiteral("--help")) ||
        line.flags.contains(QStringLiteral("--version")))
        return parsed;
    if (!form)
        return refused(CliText::tr("no command given"));
    // From here on a command may call words.first() without testing for an empty list, if its row
    // asks for a word.
    if (line.words.size() != form->words)
        return refused(
            CliText::tr("%1 takes %n word(s) after it", nullptr, form->words).arg(line.command));
    for (const QString& single :
         {QStringLiteral("--dir"), QStringLiteral("--env"), QStringLiteral("--format"),
          QStringLiteral("--name"), QStringLiteral("--comment"), QStringLiteral("--lang")}) {
        // Without this check value() would quietly use the last one given. --field and --category
        // are left out of the list because their repeats add up.
        if (line.values.count(single) > 1)
            return refused(CliText::tr("%1 is given more than once").arg(single));
    }
    return parsed;
}

// The working folder, its environment and the data file the command works on.
struct Session {
    // Absolute, and taken after the change of folder; handOff() passes it on to reach the running
    // program.
    QString folder;
    SiteList list; // the open list: every write goes through it
    // Refers into `list`, so it must be declared after it, and a copied Session would still point
    // at the list of the original. Pass sessions by reference or pointer.
    RunState& run = list.run();
    EnvTable table = EnvTable::initial();
    // The title and category names from the item file of the chosen environment, which name
    // lookup, export and the writers share.
    ItemEntry names;
    Format format = Format::Tsv;

    // Resolves a relative name against the process's current folder, so it gives the right path
    // only after openSession() has entered --dir.
    QString dataPath() const { return QFileInfo(run.data_file).absoluteFilePath(); }
};

// Enters the folder, reads env.dat and the environment's category names. Returns an exit status
// when the command cannot go on.
std::optional<int> openSession(const Line& line, Session* session)
{
    // Comes first because the process's current folder decides what relative file names mean in
    // all later steps.
    if (line.values.contains(QStringLiteral("--dir"))) {
        const QString dir = line.value(QStringLiteral("--dir"));
        if (!QFileInfo(dir).isDir() || !QDir::setCurrent(dir))
            return fileProblem(CliText::tr("Cannot work in the folder %1: it is not a folder "
                                           "that can be entered")
                                   .arg(messages::quoted(dir)));
    }
    session->folder = QDir::currentPath();

    // The language saved with TOOLS LANGUAGE in this folder, or the one --lang names.
    QStringList languageArguments{QString::fromLatin1(Name)};
    // The list is shaped like a command line, with the program's name as its first entry, and
    // carries nothing but the language option.
    if (line.values.contains(QStringLiteral("--lang")))
        languageArguments << QStringLiteral("--lang") << line.value(QStringLiteral("--lang"));
    const RunLanguage language = runLanguage(languageArguments, savedLanguage(*openSettings()));
    // Installed before the check below, so that even the complaint about an unknown language
    // appears in the language that was settled on.
    installLanguage(language.language, translationsFolder());
    if (!language.unknown.isEmpty())
        return usage(CliText::tr("--lang %1 names no language of the program (en, ja)")
                         .arg(language.unknown));

    // Left out, the format stays Tsv. A wrong value is refused here, before the environment or the
    // data file is read, and the comparison is exact, so "JSON" is refused.
    const QString format = line.value(QStringLiteral("--format"));
    if (format == QLatin1String("json"))
        session->format = Format::Json;
    else if (!format.isEmpty() && format != QLatin1String("tsv"))
        return usage(CliText::tr("--format takes tsv or json, not %1").arg(format));

    StoreError report;
    // The report can carry a message even when the read succeeds. Failure ends the command with
    // it, while success only tells it and goes on.
    const bool envRead = load_env_file(session->run, session->table, &report);
    const QString message =
        report.kind != StoreError::Kind::None ? messages::text(report) : QString();
    if (!envRead)
        return fileProblem(message);
    if (!message.isEmpty())
        tell(message);
    // Replaces the selected environment for this run. Text that is no number leaves `ok` false,
    // and 0 and 9 fall outside the range, so each of them is a usage error.
    if (line.values.contains(QStringLiteral("--env"))) {
        bool ok = false;
        const int k = line.value(QStringLiteral("--env")).toInt(&ok);
        if (!ok || k < 1 || k > 8)
            return usage(CliText::tr("--env takes an environment from 1 to 8"));
        // The table and the run state both hold the selection and are set together, before
        // select_env_slot() is called with the two of them.
        session->table.selected_slot = k;
        session->run.env_no = qint16(k);
        select_env_slot(session->run, session->table);
    }
    // Checked after --env, since that option can change which data file is named. A name made of
    // spaces alone counts as none.
    if (session->run.data_file.trimmed().isEmpty()) {
        CommandError error;
        error.kind = CommandError::Kind::NoDataFileNamed;
        return fileProblem(messages::text(error));
    }
    // Read last, so that the names belong to the environment that --env may just have selected.
    session->names = commands::load_categories(session->run.item_file).entry;
    return std::nullopt;
}

// A data file that must be there to be read: a missing one is never made by reading it.
std::optional<int> mustExist(const Session& session)
{
    // Looks at the path without opening it, so that opening for a read or a write does not come
    // upon a missing file in the commands that need an existing one.
    const QFileInfo info(session.run.data_file);
    if (!info.exists())
        return fileProblem(CliText::tr("Data file %1 does not exist")
                               .arg(messages::quoted(session.run.data_file)));
    if (!info.isFile())
        return fileProblem(CliText::tr("Data file %1 is not a regular file")
                               .arg(messages::quoted(session.run.data_file)));
    return std::nullopt;
}

// A category named on the command line: its number K (1..24), or the usage error that says why
// there is none.
struct Category {
    // Stays 0 when there is an error. Callers use k - 1 as an index, so they must look at `error`
    // first.
    int k = 0;
    std::optional<QString> error;
};

// Category K for NAME: its number, or the name the item entry file gives it (spaces at either end
// aside; ASCII case when no name matches exactly). An error for none or more than one.
Category categoryNumber(const Session& session, const QString& name)
{
    // A number from 1 to 24 wins over a category that has the same digits as its name. Any other
    // number, such as 30, is still tried as a name.
    bool isNumber = false;
    const int number = name.toInt(&isNumber);
    if (isNumber && number >= 1 && number <= 24)
        return {number, std::nullopt};
    // The second pass runs only when the first found nothing. With categories "Work" and "work",
    // asking for "work" finds one in the exact pass, while "WORK" matches both in the second and
    // is refused as unclear.
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        QList<int> found;
        for (int k = 1; k <= 24; ++k) {
            // Categories are counted from 1 and the array from 0, hence k - 1.
            if (session.names.names[std::size_t(k - 1)].trimmed().compare(name.trimmed(), cs) == 0)
                found << k;
        }
        if (found.size() == 1)
            return {found.first(), std::nullopt};
        if (found.size() > 1)
            return {0, CliText::tr("%1 names more than one category; give its number").arg(name)};
    }
    return {0, CliText::tr("%1 names no category of %2")
                   .arg(name, messages::quoted(session.run.item_file))};
}

int find(const Line& line, Session& session)
{
    FindQuery query;
    query.text = line.words.first();
    const QStringList fields = line.all(QStringLiteral("--field"));
    // Without --field the query keeps its own defaults. With it, all three places are switched off
    // first, so only those named are searched.
    if (!fields.isEmpty()) {
        query.inAddress = query.inName = query.inComment = false;
        for (const QString& field : fields) {
            if (field == QLatin1String("address"))
                query.inAddress = true;
            else if (field == QLatin1String("name"))
                query.inName = true;
            else if (field == QLatin1String("comment"))
                query.inComment = true;
            else
                return usage(
                    CliText::tr("--field takes address, name or comment, not %1").arg(field));
        }
    }
    query.kanaAsOne = !line.has(QStringLiteral("--no-kana"));
    query.includeDeleted = line.has(QStringLiteral("--deleted"));
    for (const QString& condition : line.all(QStringLiteral("--category"))) {
        QString name = condition;
        Tick tick = Tick::Ticked;
        // Splits at the last "=", and only when "yes" or "no" follows, so that names may contain
        // the sign. "a=b=no" asks for category "a=b" not ticked, while "a=b" is the whole name and
        // asks for it ticked.
        const qsizetype equals = condition.lastIndexOf(QLatin1Char('='));
        if (equals >= 0) {
            const QString said = condition.mid(equals + 1);
            if (said == QLatin1String("yes") || said == QLatin1String("no")) {
                tick = said == QLatin1String("yes") ? Tick::Ticked : Tick::NotTicked;
                name = condition.left(equals);
            }
        }
        const Category category = categoryNumber(session, name);
        if (category.error)
            return usage(*category.error);
        // One condition is held for each category, so `--category 3=yes --category 3=no` ends as
        // not ticked.
        query.categories[std::size_t(category.k - 1)] = tick;
    }
    // Comes after the options are checked, so a mistyped option is reported as a usage error even
    // when the data file is missing.
    if (const auto exit = mustExist(session))
        return *exit;
    const FindOutcome outcome = findSlots(session.run.data_file, 0, 0, query);
    // The outcome may lack an error to word; the path is then the least that can be told.
    if (outcome.status != FindOutcome::Status::Done)
        return fileProblem(outcome.error ? messages::text(*outcome.error) : session.run.data_file);
    if (outcome.hits.empty())
        return NothingFound;
    // The search yields slot numbers only, so each hit is read again from the file for its record.
    SlotReader reader(session.run.data_file);
    EntryWriter out(session.format, session.names);
    for (const int n : outcome.hits) {
        const SlotRead got = reader.read(n);
        // One unreadable slot ends the command as a file problem, even after other entries have
        // gone to the writer.
        if (got.error)
            return fileProblem(text(*got.error));
        out.entry(n, got.record);
    }
    return printed(out.finish());
}

int show(const Line& line, Session& session)
{
    bool ok = false;
    const int n = line.words.first().toInt(&ok);
    // Also catches numbers too large for an int, because toInt() then leaves `ok` false.
    if (!ok || n < 1)
        return usage(CliText::tr("SLOT is a slot number from 1"));
    if (const auto exit = mustExist(session))
        return *exit;
    SlotReader reader(session.run.data_file);
    const SlotCount counted = reader.slotCount();
    if (counted.error)
        return fileProblem(text(*counted.error));
    const int count = counted.count;
    // A slot past the end is told with both numbers but counts as nothing found, not as a file
    // problem. Slot n equal to the count is the last valid one.
    if (n > count) {
        CommandError error;
        error.kind = CommandError::Kind::NoSuchSlot;
        error.path = session.run.data_file;
        error.count = count;
        error.expected = n;
        tell(messages::text(error));
        return NothingFound;
    }
    const SlotRead got = reader.read(n);
    if (got.error)
        return fileProblem(text(*got.error));
    const SiteRecord& record = got.record;
    // A deleted entry is still in its slot, so this says how to see it instead of claiming that
    // the slot is empty.
    if (is_deleted(record) && !line.has(QStringLiteral("--deleted"))) {
        tell(CliText::tr("Slot %1 holds a deleted entry (--deleted shows it)").arg(n));
        return NothingFound;
    }
    EntryWriter out(session.format, session.names);
    out.entry(n, record);
    return printed(out.finish());
}

int duplicates(Session& session)
{
    if (const auto exit = mustExist(session))
        return *exit;
    const DuplicateOutcome outcome = findDuplicates(session.run.data_file, 0, 0);
    if (outcome.status != DuplicateOutcome::Status::Done)
        return fileProblem(outcome.error ? messages::text(*outcome.error) : session.run.data_file);
    if (outcome.members.empty())
        return NothingFound;
    SlotReader reader(session.run.data_file);
    EntryWriter out(session.format, session.names);
    // `members` is one flat list over all groups, and groupOf() takes the position in that list,
    // not the slot number.
    for (std::size_t i = 0; i < outcome.members.size(); ++i) {
        const SlotRead got = reader.read(outcome.members[i]);
        if (got.error)
            return fileProblem(text(*got.error));
        out.entry(outcome.members[i], got.record, outcome.groupOf(i));
    }
    return printed(out.finish());
}

// Opens the data file for a command that reads it through the store, read-only when the program
// holds it.
std::optional<int> openForReading(Session& session)
{
    if (const auto exit = mustExist(session))
        return *exit;
    const std::optional<CommandError> error = session.list.open_data_file();
    // Whether the file is open decides, not the error: a file held by the program can be open
    // read-only and still serve a reader. The error is used only to word a failure.
    if (!session.run.data_handle.isOpen())
        return fileProblem(error ? messages::text(*error) : session.run.data_file);
    return std::nullopt;
}

int exportBookmarks(const Line& line, Session& session)
{
    if (const auto exit = openForReading(session))
        return *exit;
    bookmark::Options options;
    options.utf8 = line.has(QStringLiteral("--utf8"));
    options.groupByCategory = line.has(QStringLiteral("--grouped"));
    options.leaveOutDeleted = line.has(QStringLiteral("--skip-deleted"));
    // The export gets the category names and title already loaded for the session.
    options.categoryNames = session.names.names;
    const QString file = line.words.first();
    if (const auto error = commands::make_bookmark(file, session.names.title, session.run, options))
        return fileProblem(messages::text(*error));
    return Done;
}

// Prints slot n as the file holds it now (after a write).
int printSlot(const Session& session, int n)
{
    // Uses a fresh reader instead of the record just sent, so what is printed is what was stored,
    // including any change made in storing it, and it serves equally when another process did the
    // write.
    SlotReader reader(session.run.data_file);
    const SlotRead got = reader.read(n);
    if (got.error)
        return fileProblem(text(*got.error));
    EntryWriter out(session.format, session.names);
    out.entry(n, got.record);
    return printed(out.finish());
}

void tellWarnings(const QStringList& warnings)
{
    for (const QString& warning : warnings)
        tell(warning);
}

// The write of a command while the program holds the data file: handed to it, which performs it
// and shows it. Its answer gives the exit status; `slot` the slot written.
int handOff(Session& session, QJsonObject request, int* slot)
{
    // The path is absolute because the receiving program need not have the same current folder.
    // The request was taken by value, so these additions stay out of the caller's object.
    request.insert(QStringLiteral("data"), session.dataPath());
    // The program words its answer in this command's language, not its own.
    request.insert(QStringLiteral("lang"), currentLanguage());
    const handoff::Sent handed = handoff::send(session.folder, request, HandOffTimeoutMs);
    const handoff::SendResult sent = handed.result;
    const QJsonObject& answer = handed.answer;
    const QString why = handed.error ? messages::text(*handed.error) : QString();
    // Kept apart from the other failures: the request was taken, so the write may have happened
    // and the message must not say that nothing was written.
    if (sent == handoff::SendResult::NoAnswer)
        return fileProblem(CliText::tr("Data file %1 is in use by FELDO ZORVAL, which took the "
                                       "write but did not answer (%2); see the program for "
                                       "whether it was made")
                               .arg(messages::quoted(session.run.data_file), why));
    if (sent != handoff::SendResult::Answered)
        return fileProblem(CliText::tr("Data file %1 is in use by another copy of FELDO ZORVAL, "
                                       "and the write could not be handed to it (%2); nothing "
                                       "was written")
                               .arg(messages::quoted(session.run.data_file), why));
    for (const QJsonValue warning : answer.value(QStringLiteral("warnings")).toArray())
        tell(warning.toString());
    const QString message = answer.value(QStringLiteral("message")).toString();
    // An answer without a numeric status counts as a file problem, not as success.
    const int status = answer.value(QStringLiteral("status")).toInt(FileProblem);
    if (!message.isEmpty())
        tell(message);
    *slot = answer.value(QStringLiteral("slot")).toInt();
    // Printed only on success. A caller that got a slot number prints the entry itself.
    if (status == Done && answer.contains(QStringLiteral("done")))
        writeOutput(answer.value(QStringLiteral("done")).toString() + QLatin1Char('\n'));
    // Passes on only the statuses a handed-over write may end with; any other number from the
    // answer becomes a file problem.
    return status == Done || status == NothingFound || status == Usage ? status : FileProblem;
}

// Opens the data file for a write. The program holding it is no failure: `held` says so.
std::optional<int> openForWriting(Session& session, bool* held)
{
    // The error is not acted on at once, because a file held by the program has to be told apart
    // from a real failure. Being read-only is not enough for that: the cause must be InUse, and
    // with any other cause the error below decides.
    const std::optional<CommandError> error = session.list.open_data_file();
    *held = session.run.data_handle.isOpen() && session.run.data_handle.isReadOnly() &&
            session.run.data_handle.readOnlyCause() == DataFile::ReadOnlyCause::InUse;
    if (*held)
        return std::nullopt;
    // Reached only when this process is to write itself. Warnings are told before the error, so
    // they are not lost when opening fails.
    tellWarnings(takeWarnings(session.run));
    if (error)
        return fileProblem(messages::text(*error));
    return std::nullopt;
}

int add(const Line& line, Session& session)
{
    EntryFields entry;
    entry.address = line.words.first();
    entry.hp_name = line.value(QStringLiteral("--name"));
    entry.comment = line.value(QStringLiteral("--comment"));
    QJsonArray categories;
    // Each category is kept in two forms: `checked` counts from 0 for a write made here, and the
    // JSON array holds the numbers from 1 for a write handed over. Category 5 sets checked[4] and
    // appends 5.
    for (const QString& name : line.all(QStringLiteral("--category"))) {
        const Category category = categoryNumber(session, name);
        if (category.error)
            return usage(*category.error);
        entry.checked[std::size_t(category.k - 1)] = true;
        categories.append(category.k);
    }
    // The entry is stored as APPEND stores it; what will not be stored as given is told first.
    for (const QString* text : {&entry.address, &entry.hp_name, &entry.comment}) {
        // These are notes only; the entry is still added.
        const storability::Result result = storability::check(*text, SiteRecord::TextWidth);
        if (!result.fine())
            tell(messages::storageNote(result));
    }
    // Unlike undo and merge, add does not insist that the data file exists. It refuses only a path
    // that is there and is something else, such as a folder.
    const QFileInfo info(session.run.data_file);
    if (info.exists() && !info.isFile())
        return fileProblem(CliText::tr("Data file %1 is not a regular file")
                               .arg(messages::quoted(session.run.data_file)));
    bool held = false;
    if (const auto exit = openForWriting(session, &held))
        return *exit;
    int slot = 0;
    if (held) {
        // The list opened here is closed before the program holding the file is asked to write.
        session.list.close();
        QJsonObject request;
        request.insert(QStringLiteral("op"), QStringLiteral("add"));
        request.insert(QStringLiteral("url"), entry.address);
        request.insert(QStringLiteral("name"), entry.hp_name);
        request.insert(QStringLiteral("comment"), entry.comment);
        request.insert(QStringLiteral("categories"), categories);
        const int status = handOff(session, request, &slot);
        // Without a slot number in the answer there is no entry to show, so the status is returned
        // as it is.
        return status == Done && slot > 0 ? printSlot(session, slot) : status;
    }
    const RecordOutcome outcome = session.list.append(entry);
    tellWarnings(session.list.takeWarnings());
    // Closed before printSlot() reads the file through a reader of its own.
    session.list.close();
    if (outcome.error)
        return fileProblem(messages::text(*outcome.error));
    return printSlot(session, outcome.written);
}

int undo(Session& session)
{
    if (const auto exit = mustExist(session))
        return *exit;
    bool held = false;
    if (const auto exit = openForWriting(session, &held))
        return *exit;
    int slot = 0;
    if (held) {
        session.list.close();
        QJsonObject request;
        request.insert(QStringLiteral("op"), QStringLiteral("undo"));
        const int status = handOff(session, request, &slot);
        return status == Done && slot > 0 ? printSlot(session, slot) : status;
    }
    const RecordOutcome outcome = session.list.undo();
    tellWarnings(session.list.takeWarnings());
    session.list.close();
    if (outcome.error)
        return fileProblem(messages::text(*outcome.error));
    // Asked before `written` is looked at, since a 0 there is taken below to mean that a whole
    // import was undone.
    if (outcome.beep) {
        tell(messages::nothingToUndo());
        return NothingFound;
    }
    if (outcome.written == 0) {
        // A whole import taken back.
        writeOutput(outcome.status + QLatin1Char('\n'));
        return Done;
    }
    return printSlot(session, outcome.written);
}

// MERGE of another copy of the list into it, as Enter in the program's MERGE does it; with
// conflicts only when --keep-both says to keep both of each, else they are listed and nothing is
// written.
int mergeCopy(const Line& line, Session& session)
{
    // Made absolute so that the path means the same file wherever it is used later.
    const QString copy = QFileInfo(line.words.first()).absoluteFilePath();
    if (const auto exit = mustExist(session))
        return *exit;
    bool held = false;
    if (const auto exit = openForWriting(session, &held))
        return *exit;
    // This write has no request to hand over, so a held file ends the command with an explanation.
    if (held) {
        session.list.close();
        return fileProblem(messages::mergeWhileHeld(session.run.data_file));
    }
    // Works out the plan first; the conflicts are settled before anything is applied.
    const merge::Plan plan = merge::planFor(session.run, copy);
    if (plan.error)
        return fileProblem(messages::text(*plan.error));
    if (!plan.conflicts.empty() && !line.has(QStringLiteral("--keep-both"))) {
        QString listed;
        for (const merge::Conflict& conflict : plan.conflicts) {
            const SiteRecord ours = slot::decode(conflict.ours.constData(), conflict.ours.size());
            const SiteRecord theirs =
                slot::decode(conflict.theirs.constData(), conflict.theirs.size());
            // The two addresses are filled in by one call on purpose. With separate calls, an
            // address containing "%2F" could have its "%2" taken for the next place to fill.
            listed += QStringLiteral("%1\t%2\t%3\n")
                          .arg(conflict.slot)
                          .arg(ours.address.trimmed(), theirs.address.trimmed());
        }
        writeOutput(listed);
        tell(messages::mergeConflictsNotWritten(int(plan.conflicts.size())));
        return NothingFound;
    }
    // Applying the plan goes through the session's list as one batch, which passes its own run
    // state to the function.
    const merge::Outcome outcome =
        session.list.writeBatch([&](RunState& run) { return merge::apply(run, plan, {}, copy); });
    tellWarnings(outcome.warnings);
    if (!outcome.written)
        return fileProblem(outcome.error ? messages::text(*outcome.error) : QString());
    writeOutput(merge::summary(outcome) + QLatin1Char('\n'));
    return Done;
}

int import(const Line& line, Session& session)
{
    // Absolute because the path may be sent to the running program, whose current folder can
    // differ.
    const QString file = QFileInfo(line.words.first()).absoluteFilePath();
    const bool dryRun = line.has(QStringLiteral("--dry-run"));
    const QFileInfo info(session.run.data_file);
    if (info.exists() && !info.isFile())
        return fileProblem(CliText::tr("Data file %1 is not a regular file")
                               .arg(messages::quoted(session.run.data_file)));
    bool held = false;
    // A dry run only reads, so it needs an existing data file but works while the program holds
    // it. A real import may start without a data file, and learns through `held` whether to hand
    // the write over.
    if (dryRun) {
        if (const auto exit = openForReading(session))
            return *exit;
    } else if (const auto exit = openForWriting(session, &held)) {
        return *exit;
    }
    // The plan is made against the open data file even when that is read-only, so an import with
    // nothing to write ends here without troubling the program.
    const bookmark_in::PlanRead read = bookmark_in::readPlan(file, session.run.data_handle);
    if (read.error)
        return fileProblem(messages::text(*read.error));
    const bookmark_in::Plan& plan = read.plan;
    const bookmark_in::Choices choices = bookmark_in::defaultChoices(plan, session.names.names);
    const int toWrite = bookmark_in::writtenCount(plan, choices);
    if (dryRun || toWrite == 0) {
        writeOutput(messages::importSummary(bookmark_in::tally(plan, choices)) + QLatin1Char('\n'));
        // A dry run that would write something is Done; with nothing to write, both kinds of
        // import report NothingFound.
        return toWrite > 0 ? Done : NothingFound;
    }
    if (held) {
        session.list.close();
        QJsonObject request;
        request.insert(QStringLiteral("op"), QStringLiteral("import"));
        // Only the file's path is sent, not the plan or choices worked out above. The slot in the
        // answer is not used, as an import is not a single entry.
        request.insert(QStringLiteral("file"), file);
        int slot = 0;
        return handOff(session, request, &slot);
    }
    const bookmark_in::Written written = session.list.writeBatch(
        [&](RunState& run) { return bookmark_in::write(run, plan, choices); });
    tellWarnings(written.warnings);
    session.list.close();
    if (written.error)
        return fileProblem(messages::text(*written.error));
    writeOutput(messages::importWritten(written.count, plan.file) + QLatin1Char('\n'));
    return written.count > 0 ? Done : NothingFound;
}

// Whether the user agrees to contact `addresses` sites: --yes, or "y" typed at the question on
// a terminal. Without a terminal and without --yes, nothing is contacted.
bool agreed(const Line& line, int addresses)
{
    if (line.has(QStringLiteral("--yes")))
        return true;
    // Asks only when standard input is a terminal, so a script gets a message and a refusal
    // instead of waiting for an answer.
    if (!::isatty(STDIN_FILENO)) {
        tell(CliText::tr("CHECK LINKS would contact %n site(s); give --yes to agree", nullptr,
                         addresses));
        return false;
    }
    writeError(messages::linkCheckQuestion(addresses) + QStringLiteral(" [y/N] "));
    char answer[16] = {};
    // End of input counts as no. Only the first character is looked at, so "yes" agrees, while a
    // bare Enter or a leading space does not.
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    return answer[0] == 'y' || answer[0] == 'Y';
}

int checkLinks(const Line& line, Session& session)
{
    if (const auto exit = openForReading(session))
        return *exit;
    // Reading a held file would be possible, but this command also saves its results, so it is
    // refused here although export accepts the same state.
    if (session.run.data_handle.isReadOnly() &&
        session.run.data_handle.readOnlyCause() == DataFile::ReadOnlyCause::InUse)
        return fileProblem(CliText::tr("Data file %1 is in use by FELDO ZORVAL; check its links "
                                       "there with CHECK LINKS")
                               .arg(messages::quoted(session.run.data_file)));
    const int count = session.run.rec_count;
    LinkRun& run = session.list.linkRun();
    // The first call passes no list of slots, so that the earlier results can be looked up for the
    // whole file.
    const LinkPrepared prepared = run.prepare(session.run.data_handle, count, {});
    if (prepared.error)
        return fileProblem(messages::text(*prepared.error));
    if (prepared.sideNote)
        tell(messages::text(*prepared.sideNote));
    if (line.has(QStringLiteral("--only-unchecked"))) {
        QList<int> unchecked;
        for (const LinkTarget& target : run.entries()) {
            if (!run.resultOf(target.slot))
                unchecked << target.slot;
        }
        // Must return here: preparing with an empty list would be the same call as the first one
        // and would bring back all the entries.
        if (unchecked.isEmpty())
            return NothingFound;
        if (const std::optional<CommandError> unread =
                run.prepare(session.run.data_handle, count, unchecked).error)
            return fileProblem(messages::text(*unread));
    }
    auto settings = openSettings();
    run.setRecheckDays(linkRecheckDays(*settings));
    const LinkPlan plan = run.plan(false);
    // With only addresses that cannot be checked, the run still goes on and asks nothing, since no
    // site would be contacted.
    if (plan.contact.isEmpty() && plan.notCheckable.isEmpty())
        return NothingFound;
    if (!plan.contact.isEmpty() && !agreed(line, int(plan.contact.size())))
        return NothingFound;

    QSet<int> checked;
    // Notes the slots that got a result in this run, so that results kept from earlier runs are
    // left out of the output.
    QObject::connect(&run, &LinkRun::resultChanged, [&checked](int slot) { checked.insert(slot); });
    QEventLoop loop;
    std::optional<CommandError> saveError;
    // Connected before start(), so that a run which finishes inside that call still delivers its
    // save error.
    QObject::connect(&run, &LinkRun::finished, &loop,
                     [&](bool, const std::optional<CommandError>& error) {
                         saveError = error;
                         loop.quit();
                     });
    run.start(false, LinkCheckOptions::fromSettings(*settings));
    // If the run finished during start(), the quit came before the loop began and had no effect,
    // so entering the loop then would wait without end.
    if (run.isRunning())
        loop.exec();
    LinkWriter out(session.format);
    // Goes through the entries in their own order, so the output does not depend on which site
    // answered first.
    for (const LinkTarget& target : run.entries()) {
        if (!checked.contains(target.slot))
            continue;
        // The slot and the hash must both match for a result to be printed.
        if (const LinkResult* result = run.results().find(target.slot, target.hash))
            out.result(target, *result);
    }
    // A failure to save the results decides the exit status ahead of the state of the output.
    if (saveError)
        return fileProblem(messages::text(*saveError));
    return printed(out.finish());
}

} // namespace

int run(const QStringList& arguments)
{
    const Parsed parsed = parse(arguments);
    if (parsed.error)
        return usage(*parsed.error);
    const Line& line = parsed.line;
    // Help and version are answered before a session is opened, so they work in a folder with no
    // environment or data file.
    if (line.has(QStringLiteral("--help"))) {
        writeOutput(usageText());
        return Done;
    }
    if (line.has(QStringLiteral("--version"))) {
        writeOutput(QStringLiteral("zorval-cli " ZORVAL_VERSION "\n"));
        return Done;
    }
    Session session;
    if (const auto exit = openSession(line, &session))
        return *exit;
    const QString& c = line.command;
    // Stays in force only if no branch below matches. parse() lets through just the commands in
    // the table, so table and branches must be kept in step.
    int status = Usage;
    if (c == QLatin1String("find"))
        status = find(line, session);
    else if (c == QLatin1String("show"))
        status = show(line, session);
    else if (c == QLatin1String("duplicates"))
        status = duplicates(session);
    else if (c == QLatin1String("export"))
        status = exportBookmarks(line, session);
    else if (c == QLatin1String("import"))
        status = import(line, session);
    else if (c == QLatin1String("add"))
        status = add(line, session);
    else if (c == QLatin1String("undo"))
        status = undo(session);
    else if (c == QLatin1String("merge"))
        status = mergeCopy(line, session);
    else if (c == QLatin1String("check-links"))
        status = checkLinks(line, session);
    // Some commands have closed the list already and others did not open it, so close() has to
    // bear both cases.
    session.list.close();
    return status;
}

} // namespace cli
