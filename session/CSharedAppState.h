// The application's values that the windows on a port share: the Connect Instrument request, the command
// file of "^$E", the profile values the windows read, the exit that nobody can be asked about with its
// recovery folder, and the device monitor. The driver path and the request a window is made for are
// handed to it when it is created (CreateInstrumentWindow); the window keeps its own.
#pragma once

#include "comm/CComm.h"
#include "comm/CCommandFile.h"
#include "records/Types.h"
#include "session/CDeviceMonitor.h"

#include <QString>

#include <memory>

class QPrinter;

class CSharedAppState {
public:
    virtual ~CSharedAppState() = default;

    // Full path of the instrument driver that Connect Instrument chose last (the profile's
    // "LastUsedDriver"); File New and File Open hand it to the window they create.
    CString m_strLastUsedDriver;
    // Set by Connect Instrument just before it creates a window; cleared when an instrument window fails
    // to be created or is destroyed. File New and File Open hand it to the window they create; a window
    // that is open keeps the request it was made with.
    BOOL m_bConnectRequested = FALSE;
    // The command file of "^$E"; its IsOpen() is the application's m_bCommandFileOpen.
    CCommandFile m_fileCommand;

    BOOL CommandFileOpen() const { return m_fileCommand.IsOpen(); }

    // Integer value of the profile (section, key), `fallback` when missing or empty.
    virtual int GetProfileInt(const char* section, const char* key, int fallback) const = 0;
    // Text value of the profile (section, key), `fallback` when missing or empty.
    virtual CString GetProfileString(const char* section, const char* key, const CString& fallback) const = 0;
    // The same for a section named in Unicode (a driver's file name), `fallback` only when missing.
    virtual QString GetProfileText(
        const QString& section, const QString& key, const QString& fallback) const = 0;
    // Writes a value of the profile and saves the profile.
    virtual void WriteProfileText(const QString& section, const QString& key, const QString& value) = 0;
    // The "COMn" -> device map of the profile's "Ports" section.
    virtual PortMap GetPortMap() const = 0;
    // The printer that Print Setup chose, shared by every window's Print and Print Preview.
    virtual QPrinter& SharedPrinter() = 0;
    // A document saved or opened under this path goes to the top of the File menus' recent files.
    virtual void AddToRecentFileList(const QString& path) = 0;

    // The exit runs and nobody can be asked (SIGTERM at a logout, a second Ctrl-C): no window's close
    // opens a dialog. What it would have asked about is kept in the recovery folder instead, which the
    // next start names; what nothing can keep takes the answer that loses nothing (a serial number not
    // sent, for instance).
    bool m_bUnattendedExit = false;
    // A path in the recovery folder for a file named `name`, stamped with the time of the exit; empty when
    // the folder cannot be made. Once the file is written there, KeepRecoveredFile has the next start
    // name it (and open it when it is a text or a workbook).
    virtual QString RecoveryFilePath(const QString& name) = 0;
    virtual void KeepRecoveredFile(const QString& path) = 0;

    // The program's one device monitor, which windows waiting for their device share; made on first use.
    CDeviceMonitor& DeviceMonitor()
    {
        if (!m_pDeviceMonitor)
            m_pDeviceMonitor = std::make_unique<CDeviceMonitor>();
        return *m_pDeviceMonitor;
    }

private:
    std::unique_ptr<CDeviceMonitor> m_pDeviceMonitor;
};
