#pragma once

#include "store/env_file.h"

#include <QWidget>

class AppContext;

class EnvCont : public QWidget {
    Q_OBJECT
public:
    EnvCont(AppContext& app, QWidget* parent);
    EnvTable table() const { return m_table; }
    void setTable(const EnvTable& table) { m_table = table; }
    // ENVIRONMENT SET
    void initenv();
    // Locked mode: only OK; the slots cannot be edited or switched.
    void setLockedMode(bool locked);
    bool isLockedMode() const;

private:
    EnvTable m_table = EnvTable::initial();

private:
    AppContext& m_app;
};
