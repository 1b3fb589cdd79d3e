#pragma once

#include <QString>
#include <QWidget>
#include <array>

class QRadioButton;

// The entry dialog: enters the file named in the file access dialog into one of the eight
// environment slots, listed by their group titles.
class FileEntry : public QWidget {
    Q_OBJECT
public:
    explicit FileEntry(QWidget* parent);
    // The eight options' captions: the slots' group titles (commands::option_captions).
    void setCaptions(const std::array<QString, 8>& captions);
    void showModeless();
    // 1..8, the slot of the selected option.
    int selectedSlot() const;

signals:
    // ENTRY for the slot of the selected option: the file named in the file access dialog.
    void entryRequested(int slot);
    // CANCEL: this dialog is hidden, and the environment dialog is to be hidden too.
    void cancelled();
    // Closed from the frame: the environment dialog leaves locked mode.
    void closedFromFrame();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Command1_Click();
    void Command2_Click();

    QRadioButton* m_option[8];
};
