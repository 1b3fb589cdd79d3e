#include "app/hand_off_handler.h"

#include "app/app_context.h"
#include "commands/append_record.h"
#include "commands/bookmark_import.h"
#include "commands/messages.h"
#include "commands/record_access.h"
#include "commands/storability.h"
#include "commands/undo.h"
#include "commands/zorval_link.h"
#include "ui/common/language.h"
#include "ui/common/text_box.h"
#include "ui/main/main_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QScopeGuard>
#include <QThread>

namespace {

class HandOffText {
    Q_DECLARE_TR_FUNCTIONS(HandOffText)
};

QJsonObject answer(int status, const QString& message = {}, int slot = 0)
{
    QJsonObject object;
    object.insert(QStringLiteral("status"), status);
    if (!message.isEmpty())
        object.insert(QStringLiteral("message"), message);
    if (slot > 0)
        object.insert(QStringLiteral("slot"), slot);
    return object;
}

QString rightTrimmed(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.left(end);
}

} // namespace

HandOffHandler::HandOffHandler(AppContext& app, QObject* parent)
    : QObject(parent), m_app(app),
      m_server([this](const QJsonObject& request) { return handle(request); })
{
    connect(&m_app, &AppContext::started, this, &HandOffHandler::showPendingLinks);
}

std::optional<CommandError> HandOffHandler::listen(const QString& folder)
{
    // A request is taken from the program's own event loop only: one that comes while a command
    // waits in a loop of its own (for the day's backup, in a dialog) waits until that is over, so
    // that no write of ours lands in the middle of one of the program's.
    const int level = QThread::currentThread()->loopLevel();
    m_server.setReady(
        [this, level] { return !m_writing && QThread::currentThread()->loopLevel() <= level + 1; });
    return m_server.listen(folder);
}

void HandOffHandler::takeLink(const QString& link)
{
    if (m_app.main()) {
        showLink(link);
    } else {
        m_pendingLinks << link;
    }
}

void HandOffHandler::showPendingLinks()
{
    const QStringList links = std::exchange(m_pendingLinks, {});
    for (const QString& link : links)
        showLink(link);
}

void HandOffHandler::showLink(const QString& link)
{
    MainWindow* main = m_app.main();
    DroppedLink read;
    const zorval_link::Refusal refusal = zorval_link::read(link, &read);
    if (refusal != zorval_link::Refusal::None) {
        m_app.warn(zorval_link::refusalText(refusal));
        return;
    }
    // A new entry, as a link dropped onto main makes one: the boxes as after APPEND, then the
    // link.
    main->clear_entry();
    setBoxValue(main->text(1), read.address);
    setBoxValue(main->text(2), read.title);
    main->show();
    main->raise();
    main->activateWindow();
    main->text(2)->setFocus();
    const storability::Result result = storability::check(read.address, SiteRecord::TextWidth);
    main->say(result.fine() ? HandOffText::tr("A link from the browser: APPEND stores the entry")
                            : messages::droppedNotStoredWhole(messages::storageNote(result)));
}

QString HandOffHandler::told(const std::function<QString()>& word) const
{
    if (m_askerLanguage.isEmpty())
        return word();
    const WordingLanguage wording(m_askerLanguage);
    return word();
}

QJsonObject HandOffHandler::handle(const QJsonObject& request)
{
    m_askerLanguage = request.value(QStringLiteral("lang")).toString();
    const QString op = request.value(QStringLiteral("op")).toString();
    if (op == QLatin1String("link")) {
        const QString link = request.value(QStringLiteral("link")).toString();
        DroppedLink read;
        const zorval_link::Refusal refusal = zorval_link::read(link, &read);
        takeLink(link);
        return refusal == zorval_link::Refusal::None
                   ? answer(0)
                   : answer(2, told([&] { return zorval_link::refusalText(refusal); }));
    }
    if (op != QLatin1String("add") && op != QLatin1String("undo") && op != QLatin1String("import"))
        return answer(
            2, told([&] {
                return HandOffText::tr("FELDO ZORVAL does not know the request %1").arg(op);
            }));
    // A write goes only into the very file it was meant for, and only when this copy may write it.
    const QString data = request.value(QStringLiteral("data")).toString();
    if (!m_app.main() || !m_app.run.data_handle.isFile(data))
        return answer(3, told([&] {
                          return HandOffText::tr("FELDO ZORVAL in this folder does not have data "
                                                 "file %1 open; nothing was written")
                              .arg(messages::quoted(data));
                      }));
    if (const auto error = commands::dataFileUnwritable(m_app.run))
        return answer(3, told([&] { return messages::text(*error); }));
    // One write at a time: a request that comes while one waits (for the day's backup) is refused
    // whole rather than made in the middle of the other.
    if (m_writing)
        return answer(3, told([] {
                          return HandOffText::tr("FELDO ZORVAL is busy with another write; "
                                                 "nothing was written");
                      }));
    m_writing = true;
    const auto done = qScopeGuard([this] { m_writing = false; });
    if (op == QLatin1String("add"))
        return add(request);
    if (op == QLatin1String("undo"))
        return undo();
    return import(request);
}

bool HandOffHandler::entryUntouched() const
{
    MainWindow* main = m_app.main();
    const EntryFields fields = main->entryFields();
    const bool noneTicked =
        std::none_of(fields.checked.begin(), fields.checked.end(), [](bool b) { return b; });
    // As clear_entry leaves them (ADDRESS holds "http://"), or emptied.
    const QString address = fields.address.trimmed();
    if (noneTicked && (address.isEmpty() || address == QLatin1String("http://")) &&
        fields.hp_name.trimmed().isEmpty() && fields.comment.trimmed().isEmpty())
        return true;
    if (m_app.run.dsp_no < 1)
        return false;
    SiteRecord shown;
    if (!m_app.run.data_handle.read(m_app.run.dsp_no, &shown, nullptr))
        return false;
    for (int k = 1; k <= 24; ++k) {
        const bool ticked = shown.flags.size() >= k && shown.flags[k - 1] == QLatin1Char('@');
        if (ticked != fields.checked[std::size_t(k - 1)])
            return false;
    }
    return rightTrimmed(shown.address) == rightTrimmed(fields.address) &&
           rightTrimmed(shown.hp_name) == rightTrimmed(fields.hp_name) &&
           rightTrimmed(shown.comment) == rightTrimmed(fields.comment);
}

void HandOffHandler::showWritten(int slot, bool untouched, const QString& status)
{
    // Presented as main presents its own commands: the caption, the status line, the windows
    // that follow the list. What the user has typed into main stays; with nothing typed the slot
    // written is shown, as a chosen slot is.
    RecordOutcome outcome;
    outcome.refreshCaption = true;
    outcome.written = slot;
    outcome.status = status;
    SiteRecord record;
    if (untouched && m_app.run.data_handle.read(slot, &record, nullptr)) {
        outcome.shown = record;
        m_app.run.dsp_no = slot;
    }
    m_app.main()->present(outcome);
}

QJsonObject HandOffHandler::add(const QJsonObject& request)
{
    EntryFields entry;
    entry.address = request.value(QStringLiteral("url")).toString();
    entry.hp_name = request.value(QStringLiteral("name")).toString();
    entry.comment = request.value(QStringLiteral("comment")).toString();
    for (const QJsonValue k : request.value(QStringLiteral("categories")).toArray()) {
        const int n = k.toInt();
        if (n < 1 || n > 24)
            return answer(2,
                          told([n] { return HandOffText::tr("There is no category %1").arg(n); }));
        entry.checked[std::size_t(n - 1)] = true;
    }
    const bool untouched = entryUntouched();
    // The boxes are the user's: the entry is built from the request alone, edit_flags put back.
    const QString editFlags = m_app.run.edit_flags;
    const RecordOutcome outcome = m_app.list.append(entry);
    m_app.run.edit_flags = editFlags;
    if (outcome.error) {
        m_app.warn(messages::text(*outcome.error));
        return answer(3, told([&] { return messages::text(*outcome.error); }));
    }
    showWritten(outcome.written, untouched,
                messages::slotWritten(QStringLiteral("zorval-cli add"), outcome.written));
    return answer(0, {}, outcome.written);
}

QJsonObject HandOffHandler::undo()
{
    const bool untouched = entryUntouched();
    const int shown = m_app.run.dsp_no;
    const RecordOutcome outcome = m_app.list.undo();
    if (outcome.error) {
        m_app.warn(messages::text(*outcome.error));
        return answer(3, told([&] { return messages::text(*outcome.error); }));
    }
    if (outcome.beep)
        return answer(1, told([] { return messages::nothingToUndo(); }));
    if (outcome.written == 0) {
        // An import taken back: the list changed as a whole, as RECORD UNDO shows it.
        RecordOutcome whole = outcome;
        whole.clearEntry = untouched;
        if (!untouched)
            m_app.run.dsp_no = qMin(shown, m_app.run.rec_count);
        m_app.main()->present(whole);
        QJsonObject result = answer(0);
        result.insert(QStringLiteral("done"), told([] {
                          return messages::importWrittenBack(QStringLiteral("RECORD UNDO"));
                      }));
        return result;
    }
    // The slot taken back is shown only where nothing typed is in the way.
    if (!untouched)
        m_app.run.dsp_no = shown;
    showWritten(outcome.written, untouched, outcome.status);
    return answer(0, {}, outcome.written);
}

QJsonObject HandOffHandler::import(const QJsonObject& request)
{
    const QString file = request.value(QStringLiteral("file")).toString();
    const bookmark_in::PlanRead read = bookmark_in::readPlan(file, m_app.run.data_handle);
    if (read.error)
        return answer(3, told([&] { return messages::text(*read.error); }));
    const bookmark_in::Plan& plan = read.plan;
    const bookmark_in::Choices choices = bookmark_in::defaultChoices(plan, m_app.categoryNames());
    const bookmark_in::Written written = m_app.list.writeBatch(
        [&](RunState& run) { return bookmark_in::write(run, plan, choices); });
    for (const QString& warning : written.warnings)
        m_app.warn(warning);
    if (written.error) {
        m_app.warn(messages::text(*written.error));
        return answer(3, told([&] { return messages::text(*written.error); }));
    }
    RecordOutcome shown;
    shown.refreshCaption = true;
    shown.manyWritten = written.count > 0;
    shown.status = messages::importWritten(written.count, plan.file);
    m_app.main()->present(shown);
    return answer(written.count > 0 ? 0 : 1,
                  told([&] { return messages::importWritten(written.count, plan.file); }));
}
