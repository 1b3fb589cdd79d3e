#pragma once

#include <QComboBox>

// A drop-down list whose items hold the user's text (category names): the chosen item is shown
// from its first character and, where it is wider than the box, shortened with "…" and whole in
// the box's tooltip. The open list shows every item whole.
class UserTextCombo : public QComboBox {
    Q_OBJECT
public:
    explicit UserTextCombo(QWidget* parent = nullptr);

    // The chosen item as the closed box shows it.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateTip();
    int textRoom() const;
};
