#include "frame/hex_dialog.h"

#include "frame/first_steps.h"
#include "frame/german_texts.h"
#include "frame/tool_settings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

constexpr const char* kFolderKey = "hex-folder";

}  // namespace

void SetUpHexDialog(QFileDialog& dialog, const char* tool)
{
    UseHexFilters(dialog);
    const QString last = QString::fromStdString(ReadToolSetting(tool, kFolderKey));
    if (!last.isEmpty() && QFileInfo(last).isDir())
        dialog.setDirectory(last);
    else
        StartInExamples(dialog);
}

void PresetHexDialog(QFileDialog& dialog)
{
    UseHexFilters(dialog);
    dialog.selectFile("*.hex");
}

void RememberHexFolder(const char* tool, const QString& file)
{
    if (file.isEmpty()) return;
    const QString folder = QFileInfo(file).absolutePath();
    // Not kept is no loss worth a message: the next start opens in the examples.
    WriteToolSetting(tool, kFolderKey, QDir::toNativeSeparators(folder).toStdString());
}

QString RunHexDialog(QFileDialog& dialog, const char* tool)
{
    PresetHexDialog(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return {};
    RememberHexFolder(tool, files.first());
    return files.first();
}
