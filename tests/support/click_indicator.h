#pragma once
// A click on the indicator of a check box or option button. A click at the
// widget's centre toggles it only where the caption, drawn in whatever face the
// machine has, happens to reach that far; the indicator is the same everywhere.
#include <QAbstractButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace testsupport {

inline void clickIndicator(QAbstractButton* button) {
    QStyleOptionButton opt;
    opt.initFrom(button);
    const bool option = qobject_cast<QRadioButton*>(button) != nullptr;
    const QRect box = button->style()->subElementRect(
        option ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &opt, button);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, box.center());
}

}  // namespace testsupport
