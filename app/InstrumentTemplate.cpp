// Creating an instrument window from its template.
#include "app/InstrumentTemplate.h"

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "instrument/CVantrixView.h"
#include "instrument/Cp1252Text.h"
#include "res/Strings.h"

#include <QMessageBox>

namespace {

CChildFrame* CreateInstrumentWindow(
    CVantrixApp& app, CDocTemplate& self, CMainFrame& frame, const QString& path)
{
    auto* view = new CVantrixView(app, frame, self.NextUntitledTitle());
    if (!view->OnCreate()) {
        delete view;
        app.m_bConnectRequested = FALSE;
        return nullptr;
    }
    if (!path.isEmpty()) {
        QString error;
        if (!view->GetDocument().OnOpenDocument(path, error)) {
            QMessageBox::warning(&frame, Cp1252ToQString(LoadString(strid::kAppTitle)),
                QStringLiteral("%1 could not be opened.\n%2").arg(path, error));
            view->GetDocument().SetModifiedFlag(FALSE);
            delete view;
            return nullptr;
        }
    }
    auto* child = new CChildFrame(view, view);
    frame.AddChild(child);
    view->OnInitialUpdate();
    return child;
}

} // namespace

CDocTemplate MakeInstrumentTemplate(CVantrixApp& app)
{
    // The factory finds its template through the application, since templates are moved into the list.
    return CDocTemplate(
        CDocTemplate::kInstrument, [&app](CMainFrame& frame, const QString& path) -> CChildFrame* {
            for (CDocTemplate& t : app.Templates()) {
                if (t.ResourceId() == CDocTemplate::kInstrument)
                    return CreateInstrumentWindow(app, t, frame, path);
            }
            return nullptr;
        });
}
