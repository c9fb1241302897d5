// The terminal template (130): creates a terminal window (document, terminal frame, view).
#pragma once

#include "app/CDocTemplate.h"
#include "records/Types.h"

class CMainFrame;
class CTerminalFrame;
class CVantrixApp;

// File New: the window gets the application's terminal driver path as it is at that moment.
CDocTemplate MakeTerminalTemplate(CVantrixApp& app);

// Creates a terminal window in the frame for the terminal driver at driverPath (empty: none). The window
// opens even when the driver cannot be read or its port cannot be opened (pane 0 says why); null only
// when the window itself could not be made.
CTerminalFrame* CreateTerminalWindow(CVantrixApp& app, CMainFrame& frame, const CString& driverPath);
