// A combo box that tells when its list closes, whether or not the choice changed (the close-up of the
// list that the Script page reacts to).
#pragma once

#include <QComboBox>

class CCloseUpComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void hidePopup() override
    {
        QComboBox::hidePopup();
        emit CloseUp();
    }

signals:
    void CloseUp();
};
