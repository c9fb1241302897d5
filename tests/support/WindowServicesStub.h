// The application's shared values and the main frame's services for a view tested on its own, without a
// main frame: an empty profile and port map, a printer of its own, panes that keep their texts.
#pragma once

#include "session/CSharedAppState.h"
#include "session/IFrameServices.h"

#include <QPrinter>

#include <map>

namespace vtest {

class AppStateStub : public CSharedAppState {
public:
    int GetProfileInt(const char*, const char*, int fallback) const override { return fallback; }
    CString GetProfileString(const char*, const char*, const CString& fallback) const override
    {
        return fallback;
    }
    QString GetProfileText(const QString&, const QString&, const QString& fallback) const override
    {
        return fallback;
    }
    void WriteProfileText(const QString&, const QString&, const QString&) override { }
    PortMap GetPortMap() const override { return {}; }
    QPrinter& SharedPrinter() override { return m_printer; }
    void AddToRecentFileList(const QString&) override { }
    QString RecoveryFilePath(const QString&) override { return {}; }
    void KeepRecoveredFile(const QString&) override { }

private:
    QPrinter m_printer;
};

class FrameServicesStub : public IFrameServices {
public:
    BOOL SetFunctionKeyText(unsigned, const CString&) override { return TRUE; }
    int GetFunctionKeyText(unsigned, CString& text) const override
    {
        text.clear();
        return 0;
    }
    void ShowFunctionKeyBar(BOOL) override { }
    void SetPaneText(int pane, const QString& text) override { m_panes[pane] = text; }
    QString GetPaneText(int pane) const override
    {
        auto it = m_panes.find(pane);
        return it == m_panes.end() ? QString() : it->second;
    }
    void PostReceivedCount(std::intptr_t) override { }
    void ShowProgress(int) override { }
    void HideProgress() override { }
    void SetConnectMenuText(unsigned, const QString&) override { }
    QWidget* FrameWidget() override { return nullptr; }

private:
    std::map<int, QString> m_panes;
};

} // namespace vtest
