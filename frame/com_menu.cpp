#include "frame/com_menu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

ComMenu::ComMenu(QMainWindow* window) : QObject(window)
{
    QMenuBar* bar = window->menuBar();
    QMenu* datei = bar->addMenu("Datei");
    beenden1 = datei->addAction("Beenden");
    beenden1->setObjectName("beenden1");
    connect(beenden1, &QAction::triggered, this, &ComMenu::ExitChosen);

    QMenu* comMenu = bar->addMenu("COM");
    for (int n = 1; n <= 9; ++n) {
        QAction* a = comMenu->addAction(QString("COM%1:").arg(n));
        a->setObjectName(n == 1 ? QString("Com11") : QString("COM%1").arg(n * 10 + 1));
        a->setCheckable(true);
        // The mark shows the open port, not the last click.
        connect(a, &QAction::triggered, this, [this, n] {
            ShowChecked(Checked());
            emit PortChosen(n);
        });
        com[n - 1] = a;
    }

    QMenu* hilfe = bar->addMenu("Hilfe");
    ber1 = hilfe->addAction(QString::fromUtf8("über..."));
    ber1->setObjectName("ber1");
    connect(ber1, &QAction::triggered, this, &ComMenu::AboutChosen);
}

void ComMenu::ShowChecked(int port)
{
    for (int n = 1; n <= 9; ++n) com[n - 1]->setChecked(n == port);
    checked_ = port;
}

int ComMenu::Checked() const { return checked_; }
