#pragma once

#include <QWidget>

class AppContext;
class QRadioButton;

// The entry dialog: enters the file named in the file access dialog into one of the eight
// environment slots, listed by their group titles.
class FileEntry : public QWidget {
    Q_OBJECT
public:
    FileEntry(AppContext& app, QWidget* parent);
    // Each option's caption := its slot's group title, read now; a title that cannot be read
    // leaves the placeholder "ENV00k FILE".
    void readCaptions();
    void showModeless();
    // 1..8, the slot of the selected option.
    int selectedSlot() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Command1_Click();
    void Command2_Click();

    AppContext& m_app;
    QRadioButton* m_option[8];
};
