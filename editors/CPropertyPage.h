// CPropertyPage: one page of a CPropSheet. It keeps its values in fields, moves them to and from its
// controls with DoDataExchange, and is initialised when it is first shown, as the framework's pages are:
// a page that was never shown transfers nothing, so its fields keep the values it was loaded with.
//
// Controls carry their control id as object name ("3044"); Control(id) finds them.
#pragma once

#include <QString>
#include <QWidget>

#include <map>

class CDataExchange;
class QAbstractButton;
class QButtonGroup;

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    CPropertyPage(int dialogId, const QString& caption, QWidget* parent = nullptr);

    int DialogId() const { return m_nDialogId; }
    // The tab title: the caption of the page's dialog.
    const QString& Caption() const { return m_strCaption; }

    // Fields to controls (false) or controls to fields with validation (true). False when a value was
    // refused; its control then has the focus.
    bool UpdateData(bool saveAndValidate = true);

    bool IsInitialised() const { return m_bInitialised; }

    // Sheet notifications. OnSetActive initialises the page the first time; OnKillActive validates and
    // saves, and a false result keeps the page active; OnApply runs on Apply and OK for every page
    // that was initialised, OnCancel on Cancel.
    virtual bool OnSetActive();
    virtual bool OnKillActive();
    virtual bool OnApply();
    virtual void OnCancel();

    // The page's changed state, which enables the sheet's Apply button.
    void SetModified(bool changed = true);
    bool IsModified() const { return m_bModified; }

    QWidget* Control(int id) const;
    // The buttons of a radio group, registered by its first id; null when there is none.
    QButtonGroup* RadioGroup(int firstId) const;

signals:
    void ModifiedChanged(bool changed);

protected:
    virtual void DoDataExchange(CDataExchange& dx) = 0;
    // Transfers the fields into the controls; pages add their own filling after it.
    virtual bool OnInitDialog();

    // Makes `buttons` one exclusive group whose index i is buttons[i].
    QButtonGroup* AddRadioGroup(int firstId, std::initializer_list<QAbstractButton*> buttons);

private:
    int m_nDialogId;
    QString m_strCaption;
    bool m_bInitialised = false;
    bool m_bModified = false;
    std::map<int, QButtonGroup*> m_radioGroups;
};
