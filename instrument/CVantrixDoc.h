// CVantrixDoc: the document of an instrument window. It holds nothing but its name, its path and the
// modified state of the view's text, which it saves and opens as plain text.
#pragma once

#include "records/Types.h"

#include <QString>

class CCommView;

class CVantrixDoc {
public:
    // `title` is the untitled name ("Vantri1").
    CVantrixDoc(CCommView& view, QString title);

    const QString& GetTitle() const { return m_strTitle; }
    const QString& GetPathName() const { return m_strPathName; }

    // Saves the text to path and takes its name; false with the reason.
    bool OnSaveDocument(const QString& path, QString& error);
    // Replaces the text with the file's; false with the reason.
    bool OnOpenDocument(const QString& path, QString& error);

    bool IsModified() const;
    // Received text marks the document modified unless a window feeding a worksheet keeps clearing the
    // flag; the clear takes effect after the text is shown.
    void SetModifiedFlag(BOOL modified);

private:
    void TakePath(const QString& path);

    CCommView& m_view;
    QString m_strTitle;
    QString m_strPathName;
};
