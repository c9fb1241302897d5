// The Control Codes list that the Function Keys and Script pages offer for insertion: "<" + name + ">"
// for each code in code order.
#pragma once

#include <QString>

class QListWidget;
class QWidget;

// Codes 0 to `last` (31 without <SPC>, 32 with it).
void FillControlCodes(QListWidget* list, int last);
// The text of the selected item, empty when none is selected.
QString SelectedItemText(const QListWidget* list);
