// The instrument template (129): creates an instrument window (document, child frame, view).
#pragma once

#include "app/CDocTemplate.h"
#include "records/Types.h"

class CVantrixApp;

// File New and File Open: the window gets the application's driver path and connect request as they
// are at that moment.
CDocTemplate MakeInstrumentTemplate(CVantrixApp& app);

// Creates an instrument window in the frame for the driver at driverPath (empty: none); `connect` is the
// Connect Instrument request that the window keeps for itself (without it the window ends up
// disconnected). With a documentPath the window opens that text file. Null when the window could not be
// created; the application's connect request is then cleared.
CChildFrame* CreateInstrumentWindow(CVantrixApp& app, CMainFrame& frame, const CString& driverPath,
    bool connect, const QString& documentPath = {});
