#pragma once


#include <QWidget>

class AppContext;

class ItemEditor : public QWidget {
    Q_OBJECT
public:
    ItemEditor(AppContext& app, QWidget* parent);
    // ITEM CHANGE
    void item_change();

private:
    AppContext& m_app;
};
