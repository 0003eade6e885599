#include "frame/com_menu.h"

#include "frame/com_entries.h"
#include "frame/labels.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// A device's description must not turn into a keyboard mnemonic.
QString MenuText(const std::string& text)
{
    return QString::fromUtf8(text.c_str()).replace('&', "&&");
}

}  // namespace

ComMenu::ComMenu(QMainWindow* window) : QObject(window)
{
    QMenuBar* bar = window->menuBar();
    QMenu* datei = bar->addMenu("Datei");
    beispieleKopieren = datei->addAction(QString::fromUtf8("Beispiele kopieren\u2026"));
    beispieleKopieren->setObjectName("beispieleKopieren");
    connect(beispieleKopieren, &QAction::triggered, this, &ComMenu::ExamplesChosen);
    datei->addSeparator();
    beenden1 = datei->addAction("Beenden");
    beenden1->setObjectName("beenden1");
    connect(beenden1, &QAction::triggered, this, &ComMenu::ExitChosen);

    comMenu = bar->addMenu(label::kComMenu);
    for (int n = 1; n <= 9; ++n) {
        QAction* a = comMenu->addAction(QString("COM%1:").arg(n));
        a->setObjectName(n == 1 ? QString("Com11") : QString("COM%1").arg(n * 10 + 1));
        a->setCheckable(true);
        // The mark shows the open port, not the last click.
        connect(a, &QAction::triggered, this, [this, n] {
            for (int k = 1; k <= 9; ++k) com[k - 1]->setChecked(k == checked_);
            emit PortChosen(n);
        });
        com[n - 1] = a;
    }
    // An adapter plugged in while the tool runs shows up the next time.
    connect(comMenu, &QMenu::aboutToShow, this, &ComMenu::Refresh);

    QMenu* hilfe = bar->addMenu(label::kHelpMenu);
    ersteSchritte = hilfe->addAction(label::kFirstSteps);
    ersteSchritte->setObjectName("ersteSchritte");
    connect(ersteSchritte, &QAction::triggered, this, &ComMenu::GuideChosen);
    eigeneProgramme = hilfe->addAction("Eigene Programme");
    eigeneProgramme->setObjectName("eigeneProgramme");
    connect(eigeneProgramme, &QAction::triggered, this, &ComMenu::OwnProgramsChosen);
    ber1 = hilfe->addAction(QString::fromUtf8("über..."));
    ber1->setObjectName("ber1");
    connect(ber1, &QAction::triggered, this, &ComMenu::AboutChosen);
    Refresh();
}

void ComMenu::Refresh()
{
    const ComAssignment ports = ListComPorts();
    for (int n = 1; n <= 9; ++n) {
        const ComEntry& e = ports.entries[n - 1];
        QAction* a = com[n - 1];
        const bool enabled = ComEntryEnabled(e);
        if (n == checked_ && !enabled && !checkedText_.isEmpty()) {
            a->setText(MenuText(MissingEntryText(checkedText_.toStdString())));
        } else {
            a->setText(MenuText(ComEntryText(e)));
        }
        a->setEnabled(enabled);
    }
}

void ComMenu::ShowChecked(int port)
{
    for (int n = 1; n <= 9; ++n) com[n - 1]->setChecked(n == port);
    checked_ = port;
    checkedText_.clear();
    Refresh();
    // Kept for the time the device goes while it is open.
    if (port >= 1 && port <= 9 && com[port - 1]->isEnabled())
        checkedText_ = com[port - 1]->text().replace("&&", "&");
}

int ComMenu::Checked() const { return checked_; }
