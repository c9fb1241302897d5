// Document templates and their document strings.
#include "app/CDocTemplate.h"

#include "res/Strings.h"
#include "session/Cp1252Text.h"

#include <QStringList>

// Takes the names of a kind of window from the string resource of its id and leaves creating the
// window to the factory.
CDocTemplate::CDocTemplate(unsigned resourceId, Factory factory)
    : m_nResourceId(resourceId)
    , m_factory(std::move(factory))
{
}

QString DocStringField(const CString& docString, int index)
{
    // Empty fields are kept, so later ones hold their positions: in "A\n\nC", index 2 is still
    // "C".
    const QStringList fields = Cp1252ToQString(docString).split(QLatin1Char('\n'));
    return index < fields.size() ? fields[index] : QString();
}

QString CDocTemplate::DocString(int index) const
{
    return DocStringField(LoadString(m_nResourceId), index);
}

CChildFrame* CDocTemplate::OpenDocumentFile(CMainFrame& frame, const QString& path) const
{
    if (!m_factory)
        return nullptr;
    return m_factory(frame, path);
}

QString CDocTemplate::NextUntitledTitle()
{
    return DocString(1) + QString::number(++m_nUntitledCount);
}
