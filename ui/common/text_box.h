#pragma once

#include <QLineEdit>

// Puts a value into a box as the program does: the whole value, trailing spaces included, shown
// from its first character (cursor at 0, nothing selected), as a desktop shows a value it sets.
void setBoxValue(QLineEdit* box, const QString& value);

// The program's single-line text box. A line break or other control character that a paste, a
// drop or an input method brings in becomes one space, since one line can show neither; values
// the program sets are taken as they are. With a storage check on, the box takes a warm background
// (from its palette) and says in its tooltip when its value will not be stored as shown.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);
    TextBox(const QString& text, QWidget* parent);

    // `width`: the bytes of the fixed field the value goes into; 0 for a line of a text file,
    // which has no length limit.
    void checkStorage(int width);
    // The tooltip's text while the value will not be stored as shown; empty when it will.
    const QString& storageNote() const { return m_note; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The clipboard's text made one line, inserted as one edit that undo takes back whole.
    void pasteOneLine();
    void edited();
    void refreshStorage();
    void paintStorage();

    QString m_before;
    QString m_note;
    int m_width = -1;
    bool m_cleaning = false;
    bool m_painting = false;
};
