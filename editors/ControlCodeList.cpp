// Filling and reading the Control Codes list.
#include "editors/ControlCodeList.h"

#include "records/CControlCode.h"

#include <QListWidget>

// Fills the list so that row number equals code, and reads back the chosen entry.
void FillControlCodes(QListWidget* list, int last)
{
    list->clear();
    for (int code = 0; code <= last; ++code)
        list->addItem(
            QStringLiteral("<%1>").arg(QString::fromLatin1(CControlCode::GetCodeName(code).c_str())));
}

QString SelectedItemText(const QListWidget* list)
{
    // Qt can have a current item that is not selected, so both are checked.
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}
