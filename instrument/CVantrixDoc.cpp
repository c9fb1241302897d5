// The instrument document: name, path and the plain-text file of the window.
#include "instrument/CVantrixDoc.h"

#include "instrument/CCommView.h"

#include <QFileInfo>
#include <QTextDocument>

// Keeps the window's title and path in step with the file last saved or opened; the view does the
// reading and writing.
CVantrixDoc::CVantrixDoc(CCommView& view, QString title)
    : m_view(view)
    , m_strTitle(std::move(title))
{
}

void CVantrixDoc::TakePath(const QString& path)
{
    // Made absolute, so a later save without a dialog reaches the same file even if the working
    // directory changes.
    m_strPathName = QFileInfo(path).absoluteFilePath();
    m_strTitle = QFileInfo(path).fileName();
}

bool CVantrixDoc::OnSaveDocument(const QString& path, QString& error)
{
    // On failure the old title and path stay.
    if (!m_view.SaveText(path, error))
        return false;
    TakePath(path);
    m_view.document()->setModified(false);
    return true;
}

bool CVantrixDoc::OnOpenDocument(const QString& path, QString& error)
{
    if (!m_view.LoadText(path, error))
        return false;
    TakePath(path);
    m_view.document()->setModified(false);
    return true;
}

bool CVantrixDoc::IsModified() const
{
    // Flushed first, so received text still waiting to be shown counts as a change.
    m_view.FlushDisplay();
    return m_view.document()->isModified();
}

void CVantrixDoc::SetModifiedFlag(BOOL modified)
{
    m_view.SetModifiedAfterFlush(modified != FALSE);
}
