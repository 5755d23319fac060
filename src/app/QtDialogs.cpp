#include "app/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "app/QtText.h"
#include "convert/Translation.h"

namespace tavirel {

namespace {

std::optional<std::u16string> RunFileDialog(
    QWidget* parent, const FileDialogSettings& settings, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, ToQString(settings.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    // A typed name of a missing file is accepted by both dialogs; the save
    // command asks its own question before replacing a file.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(QtNameFilters(settings.filter).split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(ToQString(settings.defaultExtension));
    if (!settings.fileName.empty())
        dialog.selectFile(ToQString(settings.fileName));
    else if (!settings.folder.empty())
        dialog.setDirectory(ToQString(settings.folder));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return ToU16(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
}

}  // namespace

QWidget* QtDialogs::Parent() const
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return mainWindow_;
}

QString QtNameFilters(std::u16string_view filter)
{
    // Pairs of description and pattern, separated by '|'.
    const QStringList parts = ToQString(filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return filters.join(QStringLiteral(";;"));
}

std::optional<std::u16string> QtDialogs::OpenFile(const FileDialogSettings& settings)
{
    return RunFileDialog(Parent(), settings, QFileDialog::AcceptOpen);
}

std::optional<std::u16string> QtDialogs::SaveFile(const FileDialogSettings& settings)
{
    return RunFileDialog(Parent(), settings, QFileDialog::AcceptSave);
}

ConfirmAnswer QtDialogs::Confirm(std::u16string_view caption, std::u16string_view message)
{
    QMessageBox box(QMessageBox::Information, ToQString(caption), ToQString(message), QMessageBox::NoButton, Parent());
    // "&Oui" then "&Non" from left to right: every desktop's button layout
    // keeps action buttons in the order they were added, whereas GNOME's and
    // macOS's put a no button before a yes button.
    QPushButton* yes = box.addButton(ToQString(Tr(u"&Oui")), QMessageBox::ActionRole);
    QPushButton* no = box.addButton(ToQString(Tr(u"&Non")), QMessageBox::ActionRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // The title-bar close and Escape both give the escape button.
    if (box.clickedButton() == yes)
        return ConfirmAnswer::Yes;
    return box.clickedButton() == no ? ConfirmAnswer::No : ConfirmAnswer::Other;
}

void QtDialogs::ShowError(std::u16string_view message)
{
    QMessageBox box(QMessageBox::Critical, title_, ToQString(message), QMessageBox::Ok, Parent());
    box.exec();
}

void QtDialogs::ShowStyleNotFound(std::u16string_view message)
{
    QMessageBox box(QMessageBox::Critical, title_, ToQString(message), QMessageBox::Close, Parent());
    box.exec();
}

}  // namespace tavirel
