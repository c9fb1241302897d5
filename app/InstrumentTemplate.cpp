// Creating an instrument window from its template.
#include "app/InstrumentTemplate.h"

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "instrument/CVantrixView.h"
#include "res/Strings.h"
#include "session/Cp1252Text.h"

#include <QMessageBox>

namespace {

// Null when no template with the instrument id is registered. The pointer goes into the
// application's vector, so a later AddDocTemplate can invalidate it; use it at once and don't
// store it.
CDocTemplate* FindInstrumentTemplate(CVantrixApp& app)
{
    // Found through the application, since templates are moved into its list.
    for (CDocTemplate& t : app.Templates()) {
        if (t.ResourceId() == CDocTemplate::kInstrument)
            return &t;
    }
    return nullptr;
}

} // namespace

CChildFrame* CreateInstrumentWindow(
    CVantrixApp& app, CMainFrame& frame, const CString& driverPath, bool connect, const QString& documentPath)
{
    CDocTemplate* self = FindInstrumentTemplate(app);
    if (!self)
        return nullptr;
    // No child frame holds the view yet, so each failure path below has to delete it.
    auto* view = new CVantrixView(app, frame, self->NextUntitledTitle(), driverPath, connect);
    if (!view->OnCreate()) {
        delete view;
        // The template's lambda reads this flag for each new window; left set, it would pass the
        // failed request on to the next one.
        app.m_bConnectRequested = FALSE;
        return nullptr;
    }
    if (!documentPath.isEmpty()) {
        QString error;
        if (!view->GetDocument().OnOpenDocument(documentPath, error)) {
            QMessageBox::warning(&frame, StringTableText(strid::kAppTitle),
                QStringLiteral("%1 could not be opened.\n%2").arg(documentPath, error));
            view->GetDocument().SetModifiedFlag(FALSE);
            delete view;
            return nullptr;
        }
    }
    auto* child = new CChildFrame(view, view);
    frame.AddChild(child);
    // Runs last, when any text is loaded and the main frame has the child.
    view->OnInitialUpdate();
    return child;
}

CDocTemplate MakeInstrumentTemplate(CVantrixApp& app)
{
    // `app` is captured by reference, so the template must not outlive it.
    return CDocTemplate(CDocTemplate::kInstrument, [&app](CMainFrame& frame, const QString& path) {
        return CreateInstrumentWindow(
            app, frame, app.m_strLastUsedDriver, app.m_bConnectRequested != FALSE, path);
    });
}
