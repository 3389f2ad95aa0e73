/*
 * Shows a message and returns once the user has closed it.
 */
#include "shared/MessageBox.h"

void ShowPageMessageBox(QWidget* i_Parent, QMessageBox::Icon i_Icon, const QString& i_Text)
{
    // Given NoButton, QMessageBox adds OK itself.
    QMessageBox box(i_Icon, QStringLiteral("NV Slicora"), i_Text, QMessageBox::NoButton, i_Parent,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.exec();
}
