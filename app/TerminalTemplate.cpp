// Creating a terminal window from its template.
#include "app/TerminalTemplate.h"

#include "app/CMainFrame.h"
#include "app/CTerminalFrame.h"
#include "app/CVantrixApp.h"
#include "terminal/CTermView.h"

namespace {

CDocTemplate* FindTerminalTemplate(CVantrixApp& app)
{
    for (CDocTemplate& t : app.Templates()) {
        if (t.ResourceId() == CDocTemplate::kTerminal)
            return &t;
    }
    return nullptr;
}

} // namespace

CTerminalFrame* CreateTerminalWindow(CVantrixApp& app, CMainFrame& frame, const CString& driverPath)
{
    CDocTemplate* self = FindTerminalTemplate(app);
    if (!self)
        return nullptr;
    auto* view = new CTermView(app, frame, self->NextUntitledTitle(), driverPath);
    auto* child = new CTerminalFrame(view, view);
    // The view is created inside its frame: ApplySettings sizes and places the frame in the workspace.
    frame.AddChild(child);
    if (!view->OnCreate()) {
        child->close();
        return nullptr;
    }
    // The driver read names the window.
    child->UpdateTitle();
    return child;
}

CDocTemplate MakeTerminalTemplate(CVantrixApp& app)
{
    return CDocTemplate(CDocTemplate::kTerminal, [&app](CMainFrame& frame, const QString&) -> CChildFrame* {
        return CreateTerminalWindow(app, frame, app.m_strLastTerminalDriver);
    });
}
