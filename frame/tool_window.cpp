#include "frame/tool_window.h"

#include <QMessageBox>
#include <QWidget>

QIcon ToolIcon(const char* tool)
{
    const QString name(tool);
    if (name != "korvaisp" && name != "korvatest") return {};
    QIcon icon;
    for (int size : {16, 32, 64}) icon.addFile(QString(":/korvano/icons/%1-%2.png").arg(name).arg(size));
    return icon;
}

QString ToolVersion() { return KORVANO_VERSION; }

void ShowToolMessage(QWidget* window, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, window->windowTitle(), text, QMessageBox::Ok, window);
    // The title bar's icon comes from the window; where the system draws none
    // on a dialog (Windows), the box shows it beside the text.
    box.setWindowIcon(window->windowIcon());
    box.setIconPixmap(window->windowIcon().pixmap(48, 48));
    box.exec();
}

bool AskToolQuestion(QWidget* window, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, window->windowTitle(), text, QMessageBox::Yes | QMessageBox::No, window);
    box.setDefaultButton(QMessageBox::No);
    box.setWindowIcon(window->windowIcon());
    box.setIconPixmap(window->windowIcon().pixmap(48, 48));
    return box.exec() == QMessageBox::Yes;
}
