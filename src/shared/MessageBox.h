#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The pages' message box: modal, titled "NV Slicora", a single OK button, in
// the style of its parent.
void ShowPageMessageBox(QWidget* i_Parent, QMessageBox::Icon i_Icon, const QString& i_Text);
