// CDataExchange: one transfer between a page's fields and its controls, in either direction, with the
// framework's validation of whole numbers.
//
// Controls are found by their object name, the control id. A transfer that saves (controls to fields)
// stops at the first value that fails its check: the message naming the range is shown, the control
// gets the focus with its text selected, and every later exchange of the same transfer does nothing,
// so fields after the failing one keep their values.
#pragma once

#include "records/Types.h"

#include <QString>

class CPropertyPage;
class QWidget;

class CDataExchange {
public:
    CDataExchange(CPropertyPage& page, bool saveAndValidate)
        : m_page(page)
        , m_bSaveAndValidate(saveAndValidate)
    {
    }

    bool SaveAndValidate() const { return m_bSaveAndValidate; }
    bool Failed() const { return m_bFailed; }

    // Edit (or the edit part of a combo box) with a text; label with a text.
    void Text(int id, CString& value);
    // Edit with a whole number from min to max; anything else fails with "Please enter an integer
    // between min and max.".
    void Int(int id, std::int32_t& value, int min, int max);
    void Check(int id, BOOL& value);
    // The radio group whose first button is `firstId`: index of the checked button, -1 for none.
    void Radio(int firstId, int& index);
    // Combo box or list: index of the current item, -1 for none.
    void CBIndex(int id, int& index);
    void LBIndex(int id, int& index);
    // List: text of the current item (empty for none); loading selects the first item with that text.
    void LBString(int id, CString& value);

    // The standard text of a failed whole-number check.
    static QString IntRangeMessage(int min, int max);

private:
    QWidget* Control(int id) const;
    void Fail(QWidget* control, const QString& message);

    CPropertyPage& m_page;
    bool m_bSaveAndValidate;
    bool m_bFailed = false;
};
