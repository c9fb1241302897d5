// A driver's timestamp and raw-log settings, kept in the profile in a section named after the driver's
// file name ("[Balance.tbb]"), so the driver file itself stays as the Windows program wrote it:
//   Timestamps=1, TimestampFormat=time|iso|elapsed, TimestampColumn=1 (the worksheet's first column),
//   RawLog=1, RawLogFile=<pattern with YYYYMMDD for the date; empty: the default of CRawLog>.
//
// Errors: values that do not parse read as their defaults.
//
// Threads: the user-interface thread.
#pragma once

#include "pipeline/CLineStamper.h"

#include <QString>

class CSharedAppState;

struct ReceiveLogSettings {
    bool timestamps = false;
    StampFormat format = StampFormat::TimeOfDay;
    bool stampColumn = false;
    bool rawLog = false;
    QString rawLogFile; // empty: the default pattern

    bool operator==(const ReceiveLogSettings&) const = default;

    static ReceiveLogSettings Load(const CSharedAppState& app, const QString& section);
    void Save(CSharedAppState& app, const QString& section) const;
};
