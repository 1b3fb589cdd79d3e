#pragma once

#include <QCoreApplication>

// The context of the store's sentences (why a file could not be read or written) in the
// translation catalogues: StoreText::tr(). File contents are never translated.
class StoreText {
    Q_DECLARE_TR_FUNCTIONS(StoreText)
};
