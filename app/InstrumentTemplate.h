// The instrument template (129): creates an instrument window (document, child frame, view).
#pragma once

#include "app/CDocTemplate.h"

class CVantrixApp;

CDocTemplate MakeInstrumentTemplate(CVantrixApp& app);
