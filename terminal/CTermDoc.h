// CTermDoc: the document of a terminal window. It holds nothing and reads and writes no file: the view
// loads and saves its driver itself. Its title names the window ("Terminal1", "Terminal2", ...).
#pragma once

#include "records/Types.h"

#include <QString>

class CTermDoc {
public:
    explicit CTermDoc(QString title)
        : m_strTitle(std::move(title))
    {
    }

    // The base work of a new document only; there is nothing of its own to set up.
    BOOL OnNewDocument() { return TRUE; }
    const QString& GetTitle() const { return m_strTitle; }

private:
    QString m_strTitle;
};
