#include "ui/common/text_box.h"

#include "commands/messages.h"
#include "ui/common/palette_colours.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>

void setBoxValue(QLineEdit* box, const QString& value)
{
    box->setText(value);
    box->setCursorPosition(0);
    box->deselect();
}

namespace {

bool isLineControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x85 || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// CR LF is one line break and gives one space; every other control character gives one.
QString oneLine(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!isLineControl(c)) {
            out.append(c);
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        out.append(u' ');
    }
    return out;
}

} // namespace

TextBox::TextBox(QWidget* parent) : TextBox(QString(), parent) {}

TextBox::TextBox(const QString& text, QWidget* parent) : QLineEdit(text, parent), m_before(text)
{
    setCursorPosition(0);
    connect(this, &QLineEdit::textEdited, this, &TextBox::edited);
    // The box's own text, not the signal's: after a paste is cleaned, the paste's own change
    // signal still carries the text as pasted.
    connect(this, &QLineEdit::textChanged, this, [this] {
        m_before = this->text();
        refreshStorage();
    });
}

void TextBox::pasteOneLine()
{
    if (isReadOnly())
        return;
    const QString clip = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (!clip.isEmpty() || hasSelectedText())
        insert(oneLine(clip));
}

void TextBox::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Paste) {
        pasteOneLine();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TextBox::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste")) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &TextBox::pasteOneLine);
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// A drop, a middle-button paste or an input method's text: only what the edit brought in is
// looked at: the part between what it left unchanged at the
// start and at the end. Bytes read from a file and shown stay as they are.
void TextBox::edited()
{
    if (m_cleaning)
        return;
    const QString text = this->text();
    const QString& before = m_before;
    const qsizetype limit = qMin(before.size(), text.size());
    qsizetype head = 0;
    while (head < limit && before[head] == text[head])
        ++head;
    qsizetype tail = 0;
    while (tail < limit - head && before[before.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    const QString inserted = text.mid(head, text.size() - head - tail);
    const QString clean = oneLine(inserted);
    if (clean == inserted)
        return;
    m_cleaning = true;
    setSelection(int(head), int(inserted.size()));
    insert(clean);
    m_cleaning = false;
}

void TextBox::checkStorage(int width)
{
    m_width = width;
    refreshStorage();
}

void TextBox::refreshStorage()
{
    if (m_width < 0)
        return;
    const QString note = messages::storageNote(storability::check(text(), m_width));
    if (note == m_note)
        return;
    m_note = note;
    setToolTip(note);
    paintStorage();
}

// The warning is a warm tint of the palette the box would have without it, made afresh when the
// desktop's palette changes.
void TextBox::paintStorage()
{
    m_painting = true;
    setPalette(QPalette());
    if (!m_note.isEmpty()) {
        QPalette marked = palette();
        marked.setColor(QPalette::Base, palette_colours::warningBase(marked));
        setPalette(marked);
    }
    m_painting = false;
}

void TextBox::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_painting && !m_note.isEmpty())
        paintStorage();
}
