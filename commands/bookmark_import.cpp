#include "commands/bookmark_import.h"

#include "commands/address_key.h"
#include "commands/messages.h"
#include "commands/open_site.h"
#include "store/cp932.h"
#include "store/site_record.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace bookmark_in {

namespace {

void setError(CommandError* error, const CommandError& what)
{
    if (error)
        *error = what;
}

// Code page 932 lead bytes: the byte after one of these belongs to the same character.
bool isLead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// `bytes` fitted to `width`: cut after the width-th byte, never between the two bytes of one
// character (the field then ends in a space), filled with spaces.
void putField(char* out, const QByteArray& bytes, int width)
{
    int used = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int size = int(bytes.size());
    while (used < width && used < size) {
        const int step = isLead(p[used]) && used + 1 < size ? 2 : 1;
        if (used + step > width)
            break;
        used += step;
    }
    std::memcpy(out, bytes.constData(), size_t(used));
    std::memset(out + used, ' ', size_t(width - used));
}

// Code page 932 bytes of `text`, and whether any character could not be held ('?' is never
// the second byte of a character, so the question marks can be counted).
QByteArray encodeChecked(const QString& text, bool* lost)
{
    QByteArray bytes = cp932::encode(text);
    if (bytes.count('?') != text.count(QLatin1Char('?')))
        *lost = true;
    return bytes;
}

// What the preview says of an address's scheme: why it is refused, or that it is kept though
// OPEN SITE does not open it. Empty for the schemes OPEN SITE opens and for none.
QString schemeNote(const Entry& entry)
{
    const QString scheme = addressScheme(cp932::decode(entry.address));
    if (isActiveScheme(scheme))
        return messages::importRefusedScheme(scheme);
    if (scheme == QLatin1String("place") || scheme == QLatin1String("about"))
        return messages::importKeptScheme(scheme);
    return {};
}

// The address keys of the list's live entries.
bool listKeys(const DataFile& list, QSet<QByteArray>* keys, CommandError* error)
{
    if (!list.isOpen())
        return true;
    const int count = list.slotCount();
    if (count < 0) {
        CommandError unreadable = CommandError::about(CommandError::Kind::ImportListUnreadable, {});
        unreadable.detail = list.path();
        setError(error, unreadable);
        return false;
    }
    constexpr int Block = DataFile::ScanBlockSlots;
    QByteArray buffer(qsizetype(Block) * slot::Size, Qt::Uninitialized);
    keys->reserve(count);
    for (int first = 1; first <= count; first += Block) {
        const int n = qMin(Block, count - first + 1);
        QString report;
        const qint64 got = list.readSlots(first, n, buffer.data(), &report);
        if (got < 0) {
            CommandError failed = CommandError::about(CommandError::Kind::ImportListStore, {});
            failed.detail = report;
            setError(error, failed);
            return false;
        }
        for (qint64 at = 0; at + slot::Size <= got; at += slot::Size) {
            const char* s = buffer.constData() + at;
            if (slot::bytesDeleted(s, slot::Size))
                continue;
            keys->insert(
                addressKey(QByteArrayView(s + slot::AddressOffset, SiteRecord::TextWidth)));
        }
    }
    return true;
}

} // namespace

int Plan::count(State state) const
{
    int n = 0;
    for (const Entry& e : entries)
        n += e.state == state;
    return n;
}

int Plan::namesCut() const
{
    int n = 0;
    for (const Entry& e : entries)
        n += e.nameCut;
    return n;
}

QString storedAddress(const QString& address)
{
    const QString read = browserAddress(address);
    QString out;
    out.reserve(read.size());
    for (const QChar c : read) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

bool unmappable(const Entry& entry, const Choices& choices)
{
    return entry.unmappable || (choices.folderInComment && entry.folderUnmappable);
}

bool planFromBytes(const QByteArray& bytes, const DataFile& list, Plan* plan, CommandError* error,
                   qsizetype pieceBytes)
{
    DecodedText text;
    if (!decode(bytes, &text, error))
        return false;
    QSet<QByteArray> keys;
    if (!listKeys(list, &keys, error))
        return false;

    Plan out;
    out.file = plan->file;
    out.encoding = text.encoding;
    QHash<QString, int> folderIndex;
    QHash<QString, int> tagIndex;
    QHash<QStringList, int> pathIndex;
    QHash<QByteArray, int> seen; // address key -> the first entry with it
    QStringList lastFolders;
    int lastPath = -1;
    std::vector<bool> folderLost; // by index into out.folders
    std::vector<bool> pathLost;   // by index into out.folderPaths

    const auto onLink = [&](Link&& link) {
        Entry e;
        bool lost = false;
        const QString address = storedAddress(link.address);
        e.address = encodeChecked(address, &lost);
        if (lost)
            e.rawAddress = address;
        bool nameLost = false;
        e.name = encodeChecked(link.title, &nameLost);
        if (nameLost)
            e.rawName = link.title;
        e.unmappable = lost || nameLost;
        e.nameCut = e.name.size() > SiteRecord::TextWidth;

        // Links come in runs of one folder: the last path is looked up once per run.
        if (link.folders != lastFolders || (lastPath < 0 && !link.folders.isEmpty())) {
            lastFolders = link.folders;
            if (link.folders.isEmpty()) {
                lastPath = -1;
            } else {
                auto found = pathIndex.constFind(link.folders);
                if (found != pathIndex.constEnd()) {
                    lastPath = *found;
                } else {
                    QList<int> path;
                    bool anyLost = false;
                    for (const QString& f : link.folders) {
                        auto at = folderIndex.constFind(f);
                        if (at == folderIndex.constEnd()) {
                            at = folderIndex.insert(f, int(out.folders.size()));
                            out.folders.append(f);
                            bool folderNameLost = false;
                            encodeChecked(f, &folderNameLost);
                            folderLost.push_back(folderNameLost);
                        }
                        path.append(*at);
                        anyLost = anyLost || folderLost[size_t(*at)];
                    }
                    lastPath = int(out.folderPaths.size());
                    out.folderPaths.append(path);
                    pathLost.push_back(anyLost);
                    pathIndex.insert(link.folders, lastPath);
                }
            }
        }
        e.folderPath = lastPath;
        e.folderUnmappable = lastPath >= 0 && pathLost[size_t(lastPath)];
        for (const QString& t : link.tags) {
            auto at = tagIndex.constFind(t);
            if (at == tagIndex.constEnd()) {
                at = tagIndex.insert(t, int(out.tags.size()));
                out.tags.append(t);
            }
            e.tags.append(*at);
        }

        if (address.isEmpty() || isActiveScheme(addressScheme(address))) {
            e.state = State::NotAnAddress;
        } else {
            const QByteArray key = addressKey(e.address);
            if (keys.contains(key))
                e.state = State::InList;
            else if (const auto first = seen.constFind(key); first != seen.constEnd()) {
                e.state = State::Repeated;
                e.sameAs = *first;
            } else if (e.address.size() > SiteRecord::TextWidth)
                e.state = State::LongAddress;
            // Most keys are the address itself: the set then shares its bytes.
            if (e.state != State::Repeated)
                seen.insert(key == e.address ? e.address : key, int(out.entries.size()));
        }
        out.entries.push_back(std::move(e));
    };
    if (!parse(text.utf8, onLink, error, pieceBytes))
        return false;
    *plan = std::move(out);
    return true;
}

bool readPlan(const QString& path, const DataFile& list, Plan* plan, CommandError* error,
              qsizetype pieceBytes)
{
    using Kind = CommandError::Kind;
    const auto fail = [&](Kind kind, const QString& detail = {}) {
        CommandError failed = CommandError::about(kind, path);
        failed.detail = detail;
        if (kind == Kind::ImportTooLarge)
            failed.count = int(MaxFileBytes >> 20);
        setError(error, failed);
        return false;
    };
    if (path.isEmpty())
        return fail(Kind::ImportNoFileName);
    const QFileInfo info(path);
    if (!info.exists())
        return fail(Kind::ImportMissing);
    if (!info.isFile())
        return fail(Kind::ImportNotRegular);
    if (info.size() > MaxFileBytes)
        return fail(Kind::ImportTooLarge);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Kind::ImportUnreadable, file.errorString());
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(Kind::ImportUnreadable, file.errorString());
    if (bytes.size() > MaxFileBytes)
        return fail(Kind::ImportTooLarge);
    file.close();
    plan->file = path;
    CommandError why;
    if (!planFromBytes(bytes, list, plan, &why, pieceBytes)) {
        why.path = path;
        setError(error, why);
        return false;
    }
    return true;
}

Choices defaultChoices(const Plan& plan, const std::array<QString, 24>& categoryNames)
{
    const auto categoryOf = [&](const QString& name) {
        const QString wanted = name.trimmed();
        for (int k = 1; k <= 24; ++k) {
            const QString category = categoryNames[size_t(k - 1)].trimmed();
            if (!category.isEmpty() && category == wanted)
                return k;
        }
        return 0;
    };
    Choices choices;
    for (const QString& f : plan.folders)
        choices.folderCategory.append(categoryOf(f));
    for (const QString& t : plan.tags)
        choices.tagCategory.append(categoryOf(t));
    return choices;
}

bool writes(const Entry& entry, const Choices& choices)
{
    if (unmappable(entry, choices) && !choices.acceptUnmappable)
        return false;
    switch (entry.state) {
    case State::New:
        return true;
    case State::InList:
    case State::Repeated:
        return choices.includeInList &&
               (entry.address.size() <= SiteRecord::TextWidth || choices.cutLongAddresses);
    case State::LongAddress:
        return choices.cutLongAddresses;
    case State::NotAnAddress:
        return false;
    }
    return false;
}

QString stateText(const Entry& entry, const Choices& choices)
{
    QString text;
    switch (entry.state) {
    case State::New:
        text = Messages::tr("NEW");
        break;
    case State::InList:
        text = Messages::tr("ALREADY IN THE LIST");
        break;
    case State::Repeated:
        text = Messages::tr("ALREADY EARLIER IN THIS FILE");
        break;
    case State::LongAddress:
        text = Messages::tr("ADDRESS LONGER THAN 120 BYTES");
        break;
    case State::NotAnAddress:
        text = entry.address.isEmpty() ? Messages::tr("NO ADDRESS") : schemeNote(entry);
        break;
    }
    if (entry.state != State::NotAnAddress) {
        if (const QString note = schemeNote(entry); !note.isEmpty())
            text += QStringLiteral(", ") + note;
    }
    if (entry.state == State::LongAddress && choices.cutLongAddresses)
        text += Messages::tr(", CUT");
    if (entry.unmappable)
        text += Messages::tr(", CHARACTERS SHIFT-JIS CANNOT HOLD");
    else if (unmappable(entry, choices))
        text += Messages::tr(", %1").arg(messages::importFolderUnmappable());
    if (entry.nameCut)
        text += Messages::tr(", NAME CUT TO 120 BYTES");
    text += writes(entry, choices) ? Messages::tr(": WRITTEN") : Messages::tr(": SKIPPED");
    return text;
}

QString folderPathText(const Plan& plan, const Entry& entry)
{
    if (entry.folderPath < 0)
        return {};
    QStringList names;
    for (int f : plan.folderPaths[entry.folderPath])
        names.append(plan.folders[f]);
    return names.join(QLatin1Char('/'));
}

int writtenCount(const Plan& plan, const Choices& choices)
{
    int n = 0;
    for (const Entry& e : plan.entries)
        n += writes(e, choices);
    return n;
}

messages::ImportTally tally(const Plan& plan, const Choices& choices)
{
    messages::ImportTally t;
    t.file = plan.file;
    t.encoding = plan.encoding;
    t.total = int(plan.entries.size());
    t.fresh = plan.count(State::New);
    t.inList = plan.count(State::InList) + plan.count(State::Repeated);
    t.longAddress = plan.count(State::LongAddress);
    t.notAnAddress = plan.count(State::NotAnAddress);
    for (const Entry& e : plan.entries)
        t.unmappable += unmappable(e, choices);
    t.namesCut = plan.namesCut();
    t.written = writtenCount(plan, choices);
    return t;
}

namespace {

// Makes the stored slot of each entry written, with the marks and comments of each folder path
// worked out once.
class SlotMaker {
public:
    SlotMaker(const Plan& plan, const Choices& choices) : m_plan(plan), m_choices(choices)
    {
        for (const QList<int>& path : plan.folderPaths) {
            QByteArray flags(SiteRecord::FlagsWidth, '.');
            QStringList names;
            for (int f : path) {
                const int k = f < choices.folderCategory.size() ? choices.folderCategory[f] : 0;
                if (k >= 1 && k <= 24)
                    flags[k - 1] = '@';
                names.append(plan.folders[f]);
            }
            m_pathFlags.append(flags);
            m_pathComments.append(choices.folderInComment
                                      ? cp932::encode(names.join(QLatin1Char('/')))
                                      : QByteArray());
        }
        for (size_t i = 0; i < plan.entries.size(); ++i) {
            const Entry& e = plan.entries[i];
            if (writes(e, choices)) {
                m_order.push_back(int(i));
            } else if (e.sameAs >= 0 && writes(plan.entries[size_t(e.sameAs)], choices)) {
                // A repeat that is not written: its categories go to the first one.
                const auto [at, added] = m_merged.try_emplace(e.sameAs);
                Flags& merged = at->second;
                if (added)
                    merged.fill('.');
                Flags own;
                flagsOf(e, own.data());
                for (size_t k = 0; k < own.size(); ++k) {
                    if (own[k] == '@')
                        merged[k] = '@';
                }
            }
        }
    }

    int count() const { return int(m_order.size()); }

    // The slots of the entries written first .. first + n - 1 (counted among those written).
    void fill(int first, int n, char* out) const
    {
        for (int i = first; i < first + n; ++i, out += slot::Size)
            make(m_order[size_t(i)], out);
    }

private:
    using Flags = std::array<char, SiteRecord::FlagsWidth>;

    // The entry's own marks: its folders' and its tags'.
    void flagsOf(const Entry& e, char* flags) const
    {
        std::memset(flags, '.', SiteRecord::FlagsWidth);
        if (e.folderPath >= 0)
            std::memcpy(flags, m_pathFlags[e.folderPath].constData(), SiteRecord::FlagsWidth);
        for (int t : e.tags) {
            const int k = t < m_choices.tagCategory.size() ? m_choices.tagCategory[t] : 0;
            if (k >= 1 && k <= 24)
                flags[k - 1] = '@';
        }
    }

    void make(int index, char* w) const
    {
        const Entry& e = m_plan.entries[size_t(index)];
        char flags[SiteRecord::FlagsWidth];
        flagsOf(e, flags);
        if (const auto merged = m_merged.find(index); merged != m_merged.end()) {
            for (size_t k = 0; k < merged->second.size(); ++k) {
                if (merged->second[k] == '@')
                    flags[k] = '@';
            }
        }
        std::memcpy(w + slot::FlagsOffset, flags, sizeof flags);
        putField(w + slot::AddressOffset, e.address, SiteRecord::TextWidth);
        putField(w + slot::NameOffset, e.name, SiteRecord::TextWidth);
        putField(w + slot::CommentOffset,
                 e.folderPath >= 0 ? m_pathComments[e.folderPath] : QByteArray(),
                 SiteRecord::TextWidth);
    }

    const Plan& m_plan;
    const Choices& m_choices;
    QList<QByteArray> m_pathFlags;
    QList<QByteArray> m_pathComments;
    std::vector<int> m_order;
    std::unordered_map<int, Flags> m_merged; // the categories of later repeats, by entry index
};

} // namespace

QByteArray buildSlots(const Plan& plan, const Choices& choices)
{
    const SlotMaker maker(plan, choices);
    QByteArray out(qsizetype(maker.count()) * slot::Size, Qt::Uninitialized);
    maker.fill(0, maker.count(), out.data());
    return out;
}

int write(RunState& run, const Plan& plan, const Choices& choices, SlotBatch* placed,
          CommandError* error, QStringList* warnings)
{
    // Made a block at a time as the batch is written: the slots are never held whole.
    const SlotMaker maker(plan, choices);
    if (maker.count() == 0) {
        if (placed)
            *placed = SlotBatch();
        return 0;
    }
    const auto fill = [&maker](int first, int n, char* out) { maker.fill(first, n, out); };
    QString report;
    if (!writeSlots(run, maker.count(), fill, placed, &report, warnings)) {
        setError(error, CommandError::store(report));
        return -1;
    }
    return maker.count();
}

} // namespace bookmark_in
