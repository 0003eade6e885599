#include "frame/busy_window.h"

#include "serial/serial_line.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

struct Held {
    QPointer<QWidget> window;  // null once the window went away
    int depth;
    bool closeAsked;
};

std::vector<Held> held;

Held* Find(const QWidget* window)
{
    for (Held& h : held)
        if (h.window.data() == window) return &h;
    return nullptr;
}

// Input that starts actions: buttons, boxes, tabs, menus, keys, wheel.
bool StartsAction(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// One filter on the application; it drops input only for held windows.
class InputDrop : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Close && receiver->isWidgetType()) {
            if (Held* h = Find(static_cast<QWidget*>(receiver))) {
                h->closeAsked = true;  // carried out when the sequence ends
                event->ignore();
                return true;
            }
            return false;
        }
        if (!StartsAction(type)) return false;
        // A widget, or a menu entry's shortcut: the window it belongs to.
        for (QObject* o = receiver; o; o = o->parent())
            if (o->isWidgetType()) return Find(static_cast<QWidget*>(o)->window()) != nullptr;
        return false;
    }
};

// While a window is held, the serial line unit offers this pass between its
// line operations: paints, timers (the "Virtuelles Board" window's refresh),
// the window system's liveness ping and the input of windows that are not
// held (the board window's jumper and boxes act at once) are handled; the
// held windows' input reaches the filter and is dropped, their close is
// kept for the sequence's end.
void EventPass() { QCoreApplication::processEvents(); }
bool passInstalled = false;  // by this file, not by another user of the unit

void Forget(const QWidget* window)
{
    held.erase(std::remove_if(held.begin(), held.end(),
                              [window](const Held& h) { return h.window.data() == window; }),
               held.end());
    if (held.empty() && passInstalled) {
        SetEventPass(nullptr);
        passInstalled = false;
    }
}

}  // namespace

BusyWindow::BusyWindow(QWidget* window) : window_(window)
{
    if (!window) return;
    if (Held* h = Find(window)) {
        ++h->depth;
        return;
    }
    held.push_back({window, 1, false});
    if (!HasEventPass()) {
        SetEventPass(EventPass);
        passInstalled = true;
    }
    // Installed once, for the program's life; it only looks at input.
    static InputDrop* filter = nullptr;
    if (!filter && QCoreApplication::instance()) {
        filter = new InputDrop;
        filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

BusyWindow::~BusyWindow()
{
    if (!window_) {
        Forget(nullptr);  // the window went away during the sequence
        return;
    }
    Held* h = Find(window_);
    if (!h || --h->depth > 0) return;
    // What the user did meanwhile still waits in the queue: let it reach
    // the filter now, while the window is held, so that it is dropped.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (!window_) {
        Forget(nullptr);
        return;
    }
    h = Find(window_);
    const bool closeAsked = h && h->closeAsked;
    Forget(window_);
    if (closeAsked) window_->close();
}

bool BusyWindow::IsBusy(const QWidget* window) { return Find(window) != nullptr; }
